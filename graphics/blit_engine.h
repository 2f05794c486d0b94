// CGsBlitEngine: the 30 pixel operations behind CGsSurface::Blt.
//
// Every operation takes the destination surface and rectangle, the source
// surface and rectangle and the parameter block, and returns 1 when it ran or
// found nothing to draw, 0 when it refuses the sizes or pixel depths.  Each
// operation keeps its inner loop in one place (the row functions of
// graphics/blit_rows.h) so that processor-specific variants can sit beside it.
#pragma once

#include <cstdint>

#include "graphics/blit_param.h"
#include "graphics/surface.h"
#include "win32/types.h"

class CGsBlitEngine {
public:
    using Operation = int (CGsBlitEngine::*)(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                                             const GsBlitParam* param);

    /* 0 */ int Copy(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                     const GsBlitParam* param);
    /* 1 */ int Copy8(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                      const GsBlitParam* param);
    // Tint of the source toward white (not the lighten blend mode).
    /* 2 */ int Lighten(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                        const GsBlitParam* param);
    // Tint of the source toward black (not the darken blend mode).
    /* 3 */ int Darken(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                       const GsBlitParam* param);
    /* 4 */ int Blend(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                      const GsBlitParam* param);
    /* 5 */ int CrossFade(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                          const GsBlitParam* param);
    /* 6 */ int AlphaBlend(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                           const GsBlitParam* param);
    /* 7 */ int Composite(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                          const GsBlitParam* param);
    /* 8 */ int AlphaComposite(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                               const GsBlitParam* param);
    /* 9 */ int RuleTransition(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                               const GsBlitParam* param);
    /* 10 */ int RuleTransitionMode(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                                    const GsBlitParam* param);
    /* 11 */ int RuleTransitionLimit(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                                     const GsBlitParam* param);
    /* 12 */ int MaskMerge(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                           const GsBlitParam* param);
    /* 13 */ int BoxBlur(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                         const GsBlitParam* param);
    /* 14 */ int Refract(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                         const GsBlitParam* param);
    /* 15 */ int RefractBlend(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                              const GsBlitParam* param);
    /* 16 */ int RefractCopy(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                             const GsBlitParam* param);
    /* 17 */ int GsNotSupported(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                                const GsBlitParam* param);
    /* 18 */ int TexturedSpans(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                               const GsBlitParam* param);
    /* 19 */ int Mosaic(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                        const GsBlitParam* param);
    /* 20 */ int BlendInverted(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                               const GsBlitParam* param);
    /* 21 */ int Displace(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                          const GsBlitParam* param);
    /* 22 */ int FillSolid(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                           const GsBlitParam* param);
    /* 23 */ int FillSolid8(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                            const GsBlitParam* param);
    /* 24 */ int FillColour(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                            const GsBlitParam* param);
    /* 25 */ int ColourMask(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                            const GsBlitParam* param);
    /* 26 */ int FillColourComposite(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                                     const GsBlitParam* param);
    /* 27 */ int ColourMaskComposite(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                                     const GsBlitParam* param);
    /* 28 */ int MaskedFill(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                            const GsBlitParam* param);
    /* 29 */ int ColourBlurredMask(CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
                                   const GsBlitParam* param);

    // Operation 0 for each row of `srcRect` at its own place: row i goes to
    // (x[i], top + i). The pixels and the clipping are those of one Copy per
    // row; the plain rows are copied with the next row's source fetched ahead.
    int CopyRows(CGsSurface* dst, const int32_t* x, int top, CGsSurface* src, const RECT* srcRect,
                 const GsBlitParam* param);

    static constexpr int kOperationCount = 30;
    // The operations in their slot order.
    static const Operation kOperations[kOperationCount];

    // Runs operation n (0..29); any other n returns 0.
    int Run(int n, CGsSurface* dst, const RECT* dstRect, CGsSurface* src, const RECT* srcRect,
            const GsBlitParam* param);
};

// The operation (0..29) that a non-zero flag word selects.
int GsSelectBlitOp(uint32_t flags);

// Clipping of the stretch path: bounds = the source's whole rectangle; the
// bilinear flag stays on only for sources wider and taller than 1 pixel that
// are not shrunk to half size or less, and then the source rectangle and the
// bounds lose their last column and row.  Returns what ClipStretchBlt returns.
int GsClipStretchSetup(CGsSurface* src, RECT* srcRect, RECT* dstRect, CGsSurface* dst, GsStretchStep* step,
                       int* bilinear);

// Bilinear sample of the 2x2 block at p (pitch in bytes); the fractions are
// 32-bit sub-pixel positions whose top 8 bits weight the neighbours.
uint32_t GsBilinearPixel(const uint8_t* p, int pitch, uint32_t xFraction, uint32_t yFraction);
