// The vector forms of the blit loops and the choice among the forms.
//
// Each call picks a form from CGsPixelEnv: with use-MMX set, the vector form
// of a loop that has one (AVX2 when the processor and operating system
// support it, else SSE2); otherwise the plain loop.  A copy or fill with an
// SSE form takes it first when use-SSE is set.  The vector forms give the
// MMX semantics exactly, including their three differences from the plain
// loops: the channel product of multiply and screen, bilinear sampling
// without the transparent-neighbour rule, and the rounding of the
// per-pixel-alpha normal blend over pixel pairs.  Internal to graphics/.
#pragma once

#include <cstdint>

namespace gsblit {

// The weights of a rule blend by rule value: words[v] = w * 0x10001 with w
// the GsOpacityFactors word of value v.  Every value below low weighs
// words[0] and every value from high on words[255] (0..256 both).
struct RuleWords {
    uint32_t words[256];
    int low, high;
};

// Row kernels of one instruction set.  blend and alpha are indexed by blend
// mode 0..7 (0 and 1 normal; w a GsOpacityFactors word for blend, the
// opacity 0..255 for alpha).
struct VectorForm {
    void (*blend[8])(uint32_t* d, const uint32_t* s, int n, uint32_t w);
    // Per-pixel alpha of the same-size blend: normal with the pair rounding.
    void (*alpha[8])(uint32_t* d, const uint32_t* s, int n, uint32_t opacity);
    // Per-pixel alpha normal blend with the plain rounding.
    void (*alphaNormal)(uint32_t* d, const uint32_t* s, int n, uint32_t opacity);
    // The normal rule blend: d toward s by the table's word of values[x],
    // or of the alpha of s[x] where values is null.
    void (*rule)(uint32_t* d, const uint32_t* s, const uint8_t* values, const RuleWords& table, int n);
    // out = a + floor((b - a) * w / 256) on all four channels, w 0..255:
    // one w, or per pixel from weights (w in every byte of the word).
    void (*lerpConstant)(uint32_t* out, const uint32_t* a, const uint32_t* b, int n, uint32_t w);
    void (*lerpWeights)(uint32_t* out, const uint32_t* a, const uint32_t* b, const uint32_t* weights, int n);
    // The same with a = row[columns[x]] and b = row[columns[x] + 1].
    void (*lerpAcross)(uint32_t* out, const uint32_t* row, const int32_t* columns, const uint32_t* weights, int n);
    void (*fill)(uint32_t* d, int n, uint32_t colour);
    // Alpha-over composite: the colours d + floor((s - d) * w / 256) and a
    // new alpha byte, both per pixel from words[x]: w (0..256) in the low
    // 16 bits, the alpha in the top byte.
    void (*composite)(uint32_t* d, const uint32_t* s, const uint32_t* words, int n);
    // The cross-fade of s and the second image's row e onto d at opacity
    // 1..254: GsCrossFadePixel under the destination's alpha.
    void (*crossFade)(uint32_t* d, const uint32_t* s, const uint32_t* e, int n, uint32_t opacity);
    // d = (s & mask) | (d & ~mask): from a row, or from one colour.
    void (*merge)(uint32_t* d, const uint32_t* s, int n, uint32_t mask);
    void (*mergeColour)(uint32_t* d, int n, uint32_t colour, uint32_t mask);
    // The samples of a span: d[i] = row[(sx + i * stepX) >> 16], or the
    // pixel at byte offset ((sy + i * stepY) >> 16) * pitch +
    // ((sx + i * stepX) >> 16) * 4 from bits (every offset below 2^31).
    void (*gatherRow)(uint32_t* d, const uint32_t* row, int32_t sx, int32_t stepX, int n);
    void (*gatherAffine)(uint32_t* d, const uint8_t* bits, int32_t pitch, int32_t sx, int32_t sy, int32_t stepX,
                         int32_t stepY, int n);
};

extern const VectorForm kSse2Form;
extern const VectorForm kAvx2Form;

// The form of the current call: null for the plain loops (use-MMX clear or
// no pixel environment).
const VectorForm* ChosenForm();
// use-SSE is set.
bool UseSse();
// The processor's string move copies at memory speed (has-fast-string-move).
bool FastStringMove();

// The SSE copy and fill: non-temporal stores, then a store fence
// (SseDone) once all rows are written.
void SseCopyRow(uint32_t* d, const uint32_t* s, int n);
void SseFillRow(uint32_t* d, int n, uint32_t colour);
void SseDone();

}  // namespace gsblit
