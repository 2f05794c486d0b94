// Text drawn into surfaces: the string is rendered by GDI into an 8-bit
// coverage mask on the pixel environment's scratch surface (with the 4x
// anti-aliasing, at four times the size and reduced), optionally spread into
// an edge glow, kept in the rendered-string cache, and blitted onto the
// surface with the caller's parameters.
#include <algorithm>
#include <cstring>

#include "graphics/blit_param.h"
#include "graphics/blit_tables.h"
#include "graphics/pixel_env.h"
#include "graphics/surface.h"
#include "graphics/text_mask.h"

namespace {

// Largest mask the text code renders, in bytes (the 4x drawing of a string
// counts 16 bytes per pixel of its extent). Text sizes come from scripts.
constexpr int64_t kMaxTextMaskBytes = int64_t(64) << 20;

int64_t RoundUp4(int64_t v) { return (v + 3) & ~int64_t(3); }

// Renders the string into the 8-bit DIB-section surface `into` (already at
// least (A ? 4w : w) x (A ? 4h : h)): white on black, or with anti-aliasing
// 0x0F0F0F at four times the size, reduced in place to w x h coverage.
int RenderInto(CGsSurface* into, CGsFont* font, int antialias, const char* text, int w, int h) {
    HDC dc = into->GetDC();
    HFONT f = font->GetFont(antialias ? 1 : 0);
    if (!dc || !f) return 0;
    HGDIOBJ old = SelectObject(dc, f);
    SetBkColor(dc, 0);
    SetBkMode(dc, OPAQUE);
    SetTextColor(dc, antialias ? 0x0F0F0F : 0xFFFFFF);
    const BOOL ok = TextOutA(dc, 0, 0, text, int(std::strlen(text)));
    SelectObject(dc, old);
    if (!ok) return 0;
    if (antialias) GsShrinkTextMask(into->GetBits(), into->GetPitch(), w, h);
    return 1;
}

}  // namespace

int CGsSurface::MeasureText(const char* text, RECT* out) {
    if (!text || !out) return 0;
    CGsSurface* scratch = CGsPixelEnv::GetInstance()->scratch;
    HDC dc = scratch ? scratch->GetDC() : nullptr;
    if (!dc) return 0;
    HFONT font = m_font->GetFont(m_textAntialias ? 1 : 0);
    if (!font) return 0;
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size;
    TEXTMETRICA tm{};
    const BOOL ok = GetTextExtentPoint32A(dc, text, int(std::strlen(text)), &size) && GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    if (!ok) return 0;
    if (m_textAntialias) {
        size.cx = (size.cx + 3) / 4;
        size.cy = (size.cy + 3) / 4;
    }
    const LONG overhang = tm.tmItalic ? (size.cx < 9 ? size.cx / 2 + 1 : size.cx / 4) : 0;
    *out = RECT{0, 0, size.cx + overhang, size.cy};
    return 1;
}

int CGsSurface::DrawText(int x, int y, const char* text, const GsBlitParam* param, SIZE* sizeOut) {
    RECT extent;
    if (!MeasureText(text, &extent)) return 0;
    const int w = extent.right, h = extent.bottom;
    if (w <= 0 || h <= 0) return 1;
    const int e = std::max(m_font->edgeWidth, 0);
    const int a = m_textAntialias ? 4 : 1;
    const int64_t W = int64_t(w) + 2 * int64_t(e), H = int64_t(h) + 2 * int64_t(e);
    if (RoundUp4(int64_t(a) * w) * a * h > kMaxTextMaskBytes || W * H > kMaxTextMaskBytes) return 0;

    CGsPixelEnv* env = CGsPixelEnv::GetInstance();
    CGsSurface* mask = env->GetScratchSurface(int(RoundUp4(int64_t(a) * w)), a * h);
    if (!mask) return 0;
    CGsSurface glow(1);
    if (!env->FindText(int(W), int(H), e, text, &m_font->logFont, mask)) {
        if (!RenderInto(mask, m_font, m_textAntialias, text, w, h)) return 0;
        if (e > 0) {
            if (!glow.Create(int(W), int(H), 8)) return 0;
            GsSpreadMask(glow.GetBits(), glow.GetPitch(), int(H), mask->GetBits(), mask->GetPitch(), w, h, e,
                         m_font->edgeStrength);
            mask = &glow;
        }
        env->StoreText(int(W), int(H), e, text, &m_font->logFont, mask);
    }
    const RECT src{0, 0, LONG(W), LONG(H)};
    const RECT dst{x, y, LONG(std::min<int64_t>(x + W, INT32_MAX)), LONG(std::min<int64_t>(y + H, INT32_MAX))};
    Blt(&dst, mask, &src, param);
    if (sizeOut) *sizeOut = SIZE{LONG(W), LONG(H)};
    return 1;
}

int CGsSurface::DrawTextDefault(int x, int y, const char* text, SIZE* sizeOut) {
    GsBlitParam p;
    p.flags = 0xF1;
    p.colour = m_font->textColor;
    return DrawText(x, y, text, &p, sizeOut);
}

int CGsSurface::RenderTextMask(const char* text, CGsSurface* mask, SIZE* sizeOut) {
    RECT extent;
    if (!mask || !MeasureText(text, &extent)) return 0;
    const int w = extent.right, h = extent.bottom;
    if (w <= 0 || h <= 0) return 1;
    const int a = m_textAntialias ? 4 : 1;
    if (RoundUp4(int64_t(a) * w) * a * h > kMaxTextMaskBytes) return 0;
    if (!mask->Create(int(RoundUp4(int64_t(a) * w)), a * h, 8) || !mask->GetDC()) return 0;
    if (!RenderInto(mask, m_font, m_textAntialias, text, w, h)) return 0;
    if (sizeOut) *sizeOut = SIZE{w, h};
    return 1;
}
