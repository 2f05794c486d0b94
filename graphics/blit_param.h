// GsBlitParam: the parameter block of every drawing operation.
//
// The record is 14 words in a fixed order (callers hold it inside their own
// objects and save it).  Words 10, 12 and 13 refer to objects; in memory they
// are real pointers, and the word form written for saves holds 0 in their
// place (the loader derives them again from its own state).
#pragma once

#include <cstddef>
#include <cstdint>

class CGsSurface;
class CGsQuadMapper;

// The height map of refraction (ops 15, 16): one signed height per pixel of
// the source, rows of `width` entries.  The 32-bit words keep their byte
// offsets; the pointer word is a real pointer.  Bytes not named here belong
// to the map's producer.
struct GsHeightMap {
    int32_t word0 = 0;                 // 0
    const int32_t* heights = nullptr;  // 8
    uint8_t producer[256] = {};        // 16
    int32_t width = 0;                 // 272
    int32_t height = 0;                // 276
};

// The offset map of displacement (op 21): one quadrant of indexes into a
// table of offsets, mirrored about the centre.  Offsets are 16-bit entries,
// high byte a signed x offset, low byte a signed y offset.
struct GsOffsetMap {
    int32_t producer0[2] = {};          // 0
    int32_t width = 0;                  // 8
    int32_t height = 0;                 // 12
    int32_t centreX = 0;                // 16
    int32_t centreY = 0;                // 20
    int32_t bandHeight = 0;             // 24
    int32_t producer28[3] = {};         // 28
    int32_t stride = 0;                 // 40: index-map row stride, in entries
    int32_t producer44 = 0;             // 44
    const uint16_t* indexes = nullptr;  // 48: index map, row 0 next to the centre row
    const uint16_t* offsets = nullptr;  // 56: offset table
};

// Flag bits of word 0.
enum : uint32_t {
    kGsBlitModeMask = 0x0F,     // blend mode 0..15
    kGsBlitComposite = 0x10,    // the destination has its own alpha: composite
    kGsBlitSourceAlpha = 0x20,  // use the source's alpha (colour ops: 8-bit mask)
    kGsBlitColour = 0xC0,       // both bits: colour operation
    kGsBlitOpacityValid = 0x100,
    kGsBlitMirrorX = 0x200,
    kGsBlitMirrorY = 0x400,
    kGsBlitBilinear = 0x800,
    kGsBlitBlur = 0x1000,
    kGsBlitMosaic = 0x2000,
    kGsBlitInvert = 0x4000,
    kGsBlitMaskMerge = 0x8000,
    kGsBlitRule = 0x10000,
    kGsBlitTexturedSpans = 0x20000,
    kGsBlitRuleMode = 0x40000,
    kGsBlitRuleLimit = 0x80000,
    kGsBlitRefract = 0x100000,
    kGsBlitDisplace = 0x400000,
    kGsBlitUnsupported = 0x800000,
    kGsBlitTintWhite = 0x1000000,
    kGsBlitTintBlack = 0x2000000,
    kGsBlitCrossFade = 0x4000000,
};

// Blend modes (flags & 0x0F).
enum : int {
    kGsModeCopy = 0,
    kGsModeNormal = 1,
    kGsModeAdd = 2,
    kGsModeSubtract = 3,
    kGsModeMultiply = 4,
    kGsModeScreen = 5,
    kGsModeLighten = 6,
    kGsModeDarken = 7,
    kGsModeAddAccumulate = 8,
};

struct GsBlitParam {
    int32_t flags = 0;                    // 0
    int32_t reserved1 = 0;                // 1: never read by the drawing code
    int32_t opacity = 0;                  // 2: 0..255
    int32_t progress = 0;                 // 3: rule progress 0..512 (also an effect parameter)
    int32_t radius = 0;                   // 4: vague width, blur radius, mosaic block size
    int32_t limit = 0;                    // 5: last ramp entry of the limited rule transition
    uint32_t colour = 0;                  // 6: 0xAARRGGBB
    uint32_t mask = 0;                    // 7: bit mask
    int32_t ruleX = 0;                    // 8
    int32_t ruleY = 0;                    // 9
    CGsSurface* secondSurface = nullptr;  // 10: rule image or second source
    int32_t reserved11 = 0;               // 11: never read by the drawing code
    CGsQuadMapper* mapper = nullptr;      // 12: spans of the textured-span operation
    union {                               // 13, as the operation reads it:
        CGsSurface* image = nullptr;      //   the cross-fade's second image (op 5)
        const GsHeightMap* heightMap;     //   refraction (ops 15, 16)
        const GsOffsetMap* offsetMap;     //   displacement (op 21)
    };
};

static_assert(offsetof(GsHeightMap, heights) == 8 && offsetof(GsHeightMap, width) == 272 &&
              offsetof(GsHeightMap, height) == 276);
static_assert(offsetof(GsOffsetMap, width) == 8 && offsetof(GsOffsetMap, bandHeight) == 24 &&
              offsetof(GsOffsetMap, stride) == 40 && offsetof(GsOffsetMap, indexes) == 48 &&
              offsetof(GsOffsetMap, offsets) == 56);

constexpr int kGsBlitParamWords = 14;

// The 14 words in their order, the three object words written as 0.
inline void GsBlitParamToWords(const GsBlitParam& p, int32_t words[kGsBlitParamWords]) {
    words[0] = p.flags;
    words[1] = p.reserved1;
    words[2] = p.opacity;
    words[3] = p.progress;
    words[4] = p.radius;
    words[5] = p.limit;
    words[6] = int32_t(p.colour);
    words[7] = int32_t(p.mask);
    words[8] = p.ruleX;
    words[9] = p.ruleY;
    words[10] = 0;
    words[11] = p.reserved11;
    words[12] = 0;
    words[13] = 0;
}

// Reads the 14 words back; the object words come back null (the caller
// derives them from its own state).
inline void GsBlitParamFromWords(const int32_t words[kGsBlitParamWords], GsBlitParam* p) {
    p->flags = words[0];
    p->reserved1 = words[1];
    p->opacity = words[2];
    p->progress = words[3];
    p->radius = words[4];
    p->limit = words[5];
    p->colour = uint32_t(words[6]);
    p->mask = uint32_t(words[7]);
    p->ruleX = words[8];
    p->ruleY = words[9];
    p->secondSurface = nullptr;
    p->reserved11 = words[11];
    p->mapper = nullptr;
    p->image = nullptr;
}
