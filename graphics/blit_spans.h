// The span handlers of the textured-span operation (op 18): one per kind
// and mode, each drawing n destination pixels from a 16.16 source position
// that advances by (stepX, stepY) per pixel.  Internal to graphics/.
#pragma once

#include <cstdint>

namespace gsblit {

// The source of a span: its pixels and pitch in bytes.  Every sample of a
// span handed to a handler lies inside the source.
struct SpanSource {
    const uint8_t* bits;
    int64_t pitch;
};

// w is the weight (GsOpacityFactors word) of the blend handlers and the
// opacity (0..255) of the per-pixel alpha handlers; the copies ignore it.
using SpanHandler = void (*)(uint32_t* d, int n, const SpanSource& s, int32_t sx, int32_t sy, int32_t stepX,
                             int32_t stepY, uint32_t w);

// The handlers of one form, by kind; modes 0 normal, 1 add, 2 subtract,
// 3 multiply.
struct SpanHandlers {
    SpanHandler rowBlend[4];
    SpanHandler affineBlend[4];
    SpanHandler rowAlpha[4];
    SpanHandler affineAlpha[4];
    SpanHandler scaledRowCopy;
    SpanHandler affineCopy;
};

// The plain forms.
extern const SpanHandlers kPlainSpanHandlers;

}  // namespace gsblit
