// The blit engine's operation table and selection, and the surface's drawing
// entry points (Blt, BltAt, FillRect) that lead into it.
#include "graphics/blit_engine.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "graphics/blit_common.h"

using namespace gsblit;

// Turns a drawing call on a surface into one pixel operation. Blt fills in missing rectangles,
// GsSelectBlitOp maps a non-zero flag word to a number, and Run calls the table entry in that
// slot. BltAt only builds a destination rectangle and goes on to Blt, while FillRect skips the
// selection and calls its operation directly. The slot order must match the numbers the selection
// returns: moving an entry would make flags run a different operation.
const CGsBlitEngine::Operation CGsBlitEngine::kOperations[kOperationCount] = {
    &CGsBlitEngine::Copy,                 // 0
    &CGsBlitEngine::Copy8,                // 1
    &CGsBlitEngine::Lighten,              // 2
    &CGsBlitEngine::Darken,               // 3
    &CGsBlitEngine::Blend,                // 4
    &CGsBlitEngine::CrossFade,            // 5
    &CGsBlitEngine::AlphaBlend,           // 6
    &CGsBlitEngine::Composite,            // 7
    &CGsBlitEngine::AlphaComposite,       // 8
    &CGsBlitEngine::RuleTransition,       // 9
    &CGsBlitEngine::RuleTransitionMode,   // 10
    &CGsBlitEngine::RuleTransitionLimit,  // 11
    &CGsBlitEngine::MaskMerge,            // 12
    &CGsBlitEngine::BoxBlur,              // 13
    &CGsBlitEngine::Refract,              // 14
    &CGsBlitEngine::RefractBlend,         // 15
    &CGsBlitEngine::RefractCopy,          // 16
    &CGsBlitEngine::GsNotSupported,       // 17
    &CGsBlitEngine::TexturedSpans,        // 18
    &CGsBlitEngine::Mosaic,               // 19
    &CGsBlitEngine::BlendInverted,        // 20
    &CGsBlitEngine::Displace,             // 21
    &CGsBlitEngine::FillSolid,            // 22
    &CGsBlitEngine::FillSolid8,           // 23
    &CGsBlitEngine::FillColour,           // 24
    &CGsBlitEngine::ColourMask,           // 25
    &CGsBlitEngine::FillColourComposite,  // 26
    &CGsBlitEngine::ColourMaskComposite,  // 27
    &CGsBlitEngine::MaskedFill,           // 28
    &CGsBlitEngine::ColourBlurredMask,    // 29
};

int CGsBlitEngine::Run(int n, CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                       const GsBlitParam* param) {
    if (n < 0 || n >= kOperationCount) return 0;
    return (this->*kOperations[n])(dst, dstRect, src, srcRect, param);
}

// The first matching test wins, so the order of the tests is the priority between flags. For
// example 0x1021 holds blur, source alpha and mode 1 and gives 13; the blur then reads the other
// two bits itself.
int GsSelectBlitOp(uint32_t f) {
    if ((f & kGsBlitColour) == kGsBlitColour) {
        // Composite and source alpha together have their own operation, so this must come before
        // the tests of either bit alone.
        if ((f & 0x30) == 0x30) return 27;
        if (f & kGsBlitBlur) return 29;
        if (f & kGsBlitSourceAlpha) return 25;
        if (f & kGsBlitComposite) return 26;
        if (f & kGsBlitMaskMerge) return 28;
        return 24;
    }
    if (f & kGsBlitTintWhite) return 2;
    if (f & kGsBlitTintBlack) return 3;
    if (f & kGsBlitRule) return 9;
    if (f & kGsBlitRuleMode) return 10;
    if (f & kGsBlitRuleLimit) return 11;
    if (f & kGsBlitBlur) return 13;
    if (f & kGsBlitMosaic) return 19;
    if (f & kGsBlitRefract) return 14;
    if (f & kGsBlitDisplace) return 21;
    if (f & kGsBlitUnsupported) return 17;
    if (f & kGsBlitTexturedSpans) return 18;
    if ((f & 0x30) == 0x30) return 8;
    if (f & kGsBlitInvert) return 20;
    if (f & kGsBlitSourceAlpha) return 6;
    if (f & kGsBlitComposite) return 7;
    if (f & kGsBlitMaskMerge) return 12;
    if (f & kGsBlitModeMask) return 4;
    if (f & kGsBlitCrossFade) return 5;
    // Reached when only modifier bits are set, such as a mirror flag: 0x200 is a plain copy with
    // swapped source edges.
    return 0;
}

int CGsBlitEngine::GsNotSupported(CGsSurface*, const RECT*, CGsSurface*, const RECT*, const GsBlitParam*) { return 0; }

CGsBlitEngine* GsGetBlitEngine() {
    // Built on the first call and shared by the surfaces that have no engine of their own.
    static CGsBlitEngine engine;
    return &engine;
}

int CGsSurface::Blt(const RECT* dstRect, CGsSurface* src, const RECT* srcRect, const GsBlitParam* param) {
    RECT d;
    if (dstRect)
        d = *dstRect;
    else
        GetRect(&d);
    RECT s;
    if (src) {
        if (srcRect)
            s = *srcRect;
        else
            src->GetRect(&s);
    } else {
        // Without a source the surface is drawn onto itself, and srcRect is ignored in favour of
        // the destination rectangle.
        src = this;
        s = d;
    }
    CGsBlitEngine* engine = m_engine ? m_engine : GsGetBlitEngine();
    if (!param || param->flags == 0) return engine->Copy(this, &d, src, &s, param);
    const uint32_t f = uint32_t(param->flags);
    // Mirroring is passed on as a reversed source rectangle: left 10 and right 50 become 50 and
    // 10. Only the local copy changes, not the caller's rectangle.
    if (f & kGsBlitMirrorX) std::swap(s.left, s.right);
    if (f & kGsBlitMirrorY) std::swap(s.top, s.bottom);
    return engine->Run(GsSelectBlitOp(f), this, &d, src, &s, param);
}

int CGsSurface::BltAt(int x, int y, CGsSurface* src, const RECT* srcRect, const GsBlitParam* param) {
    RECT s;
    if (srcRect) {
        s = *srcRect;
    } else {
        if (!src) return 0;
        src->GetRect(&s);
    }
    // The 64-bit differences cannot overflow. A reversed source keeps its size: x = 10 with left
    // 60 and right 20 gives w = -40 and a right edge of 50.
    const int64_t w = int64_t(s.right) - s.left, h = int64_t(s.bottom) - s.top;
    const auto edge = [](int64_t v) { return LONG(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    const RECT d{x, y, edge(x + (w < 0 ? -w : w)), edge(y + (h < 0 ? -h : h))};
    return Blt(&d, src, &s, param);
}

int CGsSurface::FillRect(const RECT* rect, uint32_t color) {
    RECT r;
    if (rect)
        r = *rect;
    else
        GetRect(&r);
    // Only the colour is set; the other parameters keep their defaults.
    GsBlitParam p;
    p.colour = color;
    CGsBlitEngine* engine = m_engine ? m_engine : GsGetBlitEngine();
    return engine->FillSolid(this, &r, nullptr, nullptr, &p);
}
