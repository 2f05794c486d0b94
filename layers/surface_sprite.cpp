// The surface sprite: drawing a picture with blit parameters, and the wash.
#include "layers/surface_sprite.h"

#include <algorithm>
#include <climits>

#include "graphics/blit_engine.h"
#include "graphics/surface.h"

CGsSurfaceSprite::CGsSurfaceSprite(CGsSprite* parent, CGsSurface* surface) : CGsSprite(parent) {
    m_surface = surface;
    SetSourceRect(nullptr, 1);
    SetRect(nullptr);
}

CGsSurfaceSprite::~CGsSurfaceSprite() = default;

int CGsSurfaceSprite::SetRect(const RECT* rect) {
    RECT whole;
    if (!rect && m_surface) {
        m_surface->GetRect(&whole);
        rect = &whole;
    }
    return CGsSprite::SetRect(rect);
}

int CGsSurfaceSprite::Draw(CGsSurface* target, const RECT*) {
    // The whole rectangle: the target's origin and clip place and cut it.
    // Without a surface the target is its own source (the colour
    // operations draw their colour over what lies beneath).
    if (m_surface)
        target->Blt(&m_rect, m_surface, &m_source, &m_param);
    else
        target->Blt(&m_rect, nullptr, nullptr, &m_param);
    return 1;
}

uint32_t CGsSurfaceSprite::WashColour() const {
    if (m_washAlpha > 0) return (static_cast<uint32_t>(m_washAlpha) << 24) | m_colourA;
    return ((0u - static_cast<uint32_t>(m_washAlpha)) << 24) | m_colourB;
}

bool CGsSurfaceSprite::CoversOpaquely(const RECT& area, POINT parentOrigin, int64_t margin) const {
    if (!m_visible || !m_surface || !m_surface->GetBits()) return false;
    if (m_surface->GetBitCount() != 32 && m_surface->GetBitCount() != 8) return false;
    // Blt copies for flags 0 and for flags that select no other operation;
    // a mirror is left out.
    const uint32_t flags = static_cast<uint32_t>(m_param.flags);
    if (flags && (GsSelectBlitOp(flags) != 0 || (flags & (kGsBlitMirrorX | kGsBlitMirrorY)))) return false;
    const int64_t width = int64_t(m_rect.right) - m_rect.left, height = int64_t(m_rect.bottom) - m_rect.top;
    if (m_source.left < 0 || m_source.top < 0 || m_source.right > m_surface->GetWidth() ||
        m_source.bottom > m_surface->GetHeight() || int64_t(m_source.right) - m_source.left != width ||
        int64_t(m_source.bottom) - m_source.top != height || width <= 0 || height <= 0)
        return false;
    // The origin as the tree places it (held to 32 bits).
    const auto fit = [](int64_t v) { return std::clamp<int64_t>(v, INT32_MIN, INT32_MAX); };
    const int64_t x = fit(int64_t(parentOrigin.x) + m_offsetX + m_x);
    const int64_t y = fit(int64_t(parentOrigin.y) + m_offsetY + m_y);
    return x + margin <= area.left && x + width - margin >= area.right && y <= area.top && y + height >= area.bottom &&
           area.left < area.right && area.top < area.bottom;
}

void CGsSurfaceSprite::DrawOverlay(CGsSurface* target, const RECT* rect) {
    if (m_washAlpha == 0) return;
    GsBlitParam fill;
    fill.flags = 0xC1;  // colour operation: fill with the colour at its alpha
    fill.colour = WashColour();
    target->Blt(rect, nullptr, nullptr, &fill);
}

void CGsSurfaceSprite::SetSourceRect(const RECT* rect, int redraw) {
    if (rect)
        m_source = *rect;
    else if (m_surface)
        m_surface->GetRect(&m_source);
    else
        m_source = RECT{0, 0, 0, 0};
    if (redraw) Invalidate(nullptr);
}

void CGsSurfaceSprite::GetSourceRect(RECT* out) {
    if (out) *out = m_source;
}

CGsSurface* CGsSurfaceSprite::SetSurface(CGsSurface* surface, const RECT* sourceRect) {
    CGsSurface* previous = m_surface;
    m_surface = surface;
    SetSourceRect(sourceRect, 1);
    return previous;
}

void CGsSurfaceSprite::SetBlitParam(const GsBlitParam* param, int redraw) {
    m_param = param ? *param : GsBlitParam{};
    if (redraw) Invalidate(nullptr);
}
