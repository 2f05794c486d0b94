// The surface sprite: drawing a picture with blit parameters, and the wash.
#include "layers/surface_sprite.h"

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
