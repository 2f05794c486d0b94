// Refraction (ops 14-16) and displacement (op 21) against pixels computed
// here from the height map, the offset map and the mixing formulas.
#include "blit_fixture.h"

#include <algorithm>
#include <random>

using namespace blittest;

namespace {

// Each test blits seeded random surfaces through Blt and compares the result pixel by pixel with
// an expectation worked out from the same inputs. The helpers carry the reference arithmetic:
// Refracted turns heights into a source index, MirrorHeld folds displaced coordinates back onto
// the surface, and Lerp mixes channels. An untouched copy of the destination, built from the same
// seed, supplies the pixels that must survive, so the tests depend on equal seeds giving equal
// surfaces. Return value 1 covers blits that legitimately draw nothing, while 0 marks a refused
// call.
class BlitWarp : public BlitTest {};

// Unequal sides make a mix-up of row and column arithmetic show in the results.
constexpr int kW = 16, kH = 12;

// base + floor((target - base) * (o + 1) / 256) per colour channel; alpha
// byte taken from alphaFrom.
uint32_t Lerp(uint32_t base, uint32_t target, int o, uint32_t alphaFrom) {
    uint32_t r = alphaFrom & 0xFF000000u;
    // An opacity of 0 keeps weight 0 so that base comes through unchanged; otherwise 1 is added,
    // so 255 becomes 256/256 and reaches target exactly, and 100 weighs 101/256.
    for (int i = 0; i < 3; ++i)
        r |= uint32_t(LerpChannel(Channel(base, i), Channel(target, i), o == 0 ? 0 : o + 1)) << (8 * i);
    return r;
}

// The record points into this object's own vector, so the object must outlive every Blt that uses
// the record. A copy's record would still point at the original's heights.
struct HeightMap {
    std::vector<int32_t> heights;
    GsHeightMap record;
    explicit HeightMap(std::vector<int32_t> h) : heights(std::move(h)) {
        record.heights = heights.data();
        record.width = kW;
        record.height = kH;
    }
};

// The refracted source index of map index i, or -1 outside the map.
int64_t Refracted(const std::vector<int32_t>& h, int x, int y) {
    const int64_t i = int64_t(y) * kW + x;
    // Division truncates toward zero, so a difference between -511 and 511 gives no shift, and 512
    // gives one pixel. Working in 64 bits keeps the subtraction from overflowing.
    auto shift = [](int64_t n, int64_t here) { return std::clamp<int64_t>((n - here) / 512, -10, 10); };
    // The last column has no right neighbour and the last row no lower one, so that part of the
    // shift is 0 there.
    const int64_t dx = x + 1 < kW ? shift(h[size_t(i + 1)], h[size_t(i)]) : 0;
    const int64_t dy = y + 1 < kH ? shift(h[size_t(i + kW)], h[size_t(i)]) : 0;
    const int64_t j = i + dx + dy * kW;
    // Only the whole index range is checked, not the row. At (14, 0) a shift of +10 gives index
    // 24, which is pixel (8, 1) of the next row.
    return j >= 0 && j < kW * kH ? j : -1;
}

uint32_t AtIndex(CGsSurface& s, int64_t j) { return Px(s, int(j % kW), int(j / kW)); }

TEST_F(BlitWarp, FlatMapCopiesOrCrossFades) {
    HeightMap flat(std::vector<int32_t>(kW * kH, 4000));
    auto src = RandomSurface(kW, kH, 1), second = RandomSurface(kW, kH, 2);
    GsBlitParam p = Param(0x100000);
    p.heightMap = &flat.record;
    auto dst = RandomSurface(kW, kH, 3);
    EXPECT_EQ(dst->Blt(nullptr, src.get(), nullptr, &p), 1);
    EXPECT_EQ(Pixels(*dst), Pixels(*src));

    p = Param(0x100100, 100);
    // Assigning a fresh Param replaces the whole structure, so the map has to be attached again.
    p.heightMap = &flat.record;
    dst = RandomSurface(kW, kH, 3);
    auto before = RandomSurface(kW, kH, 3);
    EXPECT_EQ(dst->Blt(nullptr, src.get(), nullptr, &p), 1);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            EXPECT_EQ(Px(*dst, x, y), Lerp(Px(*before, x, y), Px(*src, x, y), 100, Px(*before, x, y)));

    // With a second surface: source and second mixed, alpha 0; at 0 the
    // second alone.
    p.secondSurface = second.get();
    // The destination needs no reset here, because with a second surface its old pixels take no
    // part in the mix.
    EXPECT_EQ(dst->Blt(nullptr, src.get(), nullptr, &p), 1);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) EXPECT_EQ(Px(*dst, x, y), Lerp(Px(*second, x, y), Px(*src, x, y), 100, 0));
    p.opacity = 0;
    EXPECT_EQ(dst->Blt(nullptr, src.get(), nullptr, &p), 1);
    EXPECT_EQ(Pixels(*dst), Pixels(*second));
    // Op 16 draws nothing at opacity 0.
    p.secondSurface = nullptr;
    dst = RandomSurface(kW, kH, 3);
    EXPECT_EQ(dst->Blt(nullptr, src.get(), nullptr, &p), 1);
    EXPECT_EQ(Pixels(*dst), Pixels(*before));
}

// Random heights, with steps beyond the 10-pixel limit and of both signs:
// each pixel reads the source at its gradient's shift; shifts leaving the
// map leave the destination pixel alone.
TEST_F(BlitWarp, GradientShiftsTheSource) {
    std::mt19937 rng(5);
    std::vector<int32_t> h(kW * kH);
    for (int32_t& v : h) v = int32_t(rng() % 12001) - 6000;
    h[0] = 100000;  // a huge step: clamped to 10 either way
    HeightMap map(h);
    auto src = RandomSurface(kW, kH, 6), second = RandomSurface(kW, kH, 7);
    for (int mode = 0; mode < 3; ++mode) {
        GsBlitParam p = Param(mode == 0 ? 0x100000 : 0x100100, 90);
        p.heightMap = &map.record;
        if (mode == 2) p.secondSurface = second.get();
        auto dst = RandomSurface(kW, kH, 8), before = RandomSurface(kW, kH, 8);
        // The same rectangle serves as destination and source, so destination coordinates are also
        // map coordinates. Shifted reads may still land outside it, anywhere on the source.
        const RECT d{2, 1, 14, 11};
        EXPECT_EQ(dst->Blt(&d, src.get(), &d, &p), 1);
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const uint32_t b = Px(*before, x, y);
                const int64_t j = Refracted(h, x, y);
                uint32_t e = b;
                if (x >= d.left && x < d.right && y >= d.top && y < d.bottom && j >= 0) {
                    if (mode == 0)
                        e = AtIndex(*src, j);
                    else if (mode == 1)
                        e = Lerp(b, AtIndex(*src, j), 90, b);
                    else
                        e = Lerp(AtIndex(*second, j), AtIndex(*src, j), 90, 0);
                }
                EXPECT_EQ(Px(*dst, x, y), e) << mode << ": " << x << "," << y;
            }
        }
    }
    // A height step of 5120 shifts by exactly 10.
    std::vector<int32_t> ramp(kW * kH, 0);
    // The raised point is (1, 1). Pixel (0, 1) sees it on its right: 5120 / 512 = 10, so index 16
    // becomes 26, which is (10, 1). Pixel (1, 0) sees it below and moves ten rows down, to (1,
    // 10).
    ramp[size_t(kW + 1)] = 5120;
    HeightMap step(ramp);
    GsBlitParam p = Param(0x100000);
    p.heightMap = &step.record;
    auto dst = MakeSurface(kW, kH, 32);
    dst->Blt(nullptr, src.get(), nullptr, &p);
    EXPECT_EQ(Px(*dst, 0, 1), Px(*src, 10, 1));             // right neighbour 5120 higher
    EXPECT_EQ(Px(*dst, 1, 0), AtIndex(*src, 1 + 10 * kW));  // lower neighbour
}

TEST_F(BlitWarp, RefractionRefusesMissingOrMisSizedMaps) {
    auto src = RandomSurface(kW, kH, 1), dst = RandomSurface(kW, kH, 2);
    GsBlitParam p = Param(0x100000);
    EXPECT_EQ(dst->Blt(nullptr, src.get(), nullptr, &p), 0);
    HeightMap small(std::vector<int32_t>(kW * kH, 0));
    small.record.width = kW - 1;
    p.heightMap = &small.record;
    EXPECT_EQ(dst->Blt(nullptr, src.get(), nullptr, &p), 0);
    HeightMap map(std::vector<int32_t>(kW * kH, 0));
    // A valid map goes in first, so the two refusals that follow can only come from the rectangles
    // and from the second surface's height.
    p.heightMap = &map.record;
    const RECT a{0, 0, 4, 4}, b{0, 0, 5, 4};
    EXPECT_EQ(dst->Blt(&a, src.get(), &b, &p), 0);  // unequal sizes
    auto otherSize = RandomSurface(kW, kH + 1, 3);
    p.secondSurface = otherSize.get();
    EXPECT_EQ(dst->Blt(nullptr, src.get(), nullptr, &p), 0);
}

// One quadrant of indexes (rows from the centre row up), mirrored about the
// centre, into a table of offsets.
struct OffsetMap {
    std::vector<uint16_t> indexes, offsets;
    GsOffsetMap record;
};

OffsetMap MakeOffsetMap(int centreX, int centreY, int band) {
    OffsetMap m;
    // Three spare columns make the stride differ from centreX, so stepping rows by centreX would
    // read the wrong indexes.
    const int stride = centreX + 3;
    // The table must serve the taller side of the centre: with centreY 5 the lower side has 12 - 5
    // = 7 rows, using rows 0 to 6.
    const int rows = std::max(centreY, kH - centreY);
    std::mt19937 rng(11);
    m.offsets = {0x0000, 0x0102, 0xFF01, 0x7F80, 0xE5F0, 0x0A0A, 0xF6F6, 0x13ED};
    for (int i = 0; i < rows * stride; ++i) m.indexes.push_back(uint16_t(rng() % m.offsets.size()));
    m.record.width = kW;
    m.record.height = kH;
    m.record.centreX = centreX;
    m.record.centreY = centreY;
    m.record.bandHeight = band;
    m.record.stride = stride;
    m.record.indexes = m.indexes.data();
    m.record.offsets = m.offsets.data();
    // The record's pointers stay valid because returning a local moves its vectors or builds them
    // in place, and a move keeps their buffers. Copying the result would leave the copy's record
    // tied to the original.
    return m;
}

// The two edges reflect differently: with size 16, -1 becomes 1 and skips the edge pixel, while 16
// becomes 15 and repeats it. One reflection may not be enough, so the clamp holds the rest: -20
// becomes 20, then 15.
int64_t MirrorHeld(int64_t v, int64_t size) {
    if (v < 0)
        v = -v;
    else if (v >= size)
        v = 2 * size - v - 1;
    return std::clamp<int64_t>(v, 0, size - 1);
}

TEST_F(BlitWarp, DisplacementReadsTheMirroredQuadrant) {
    auto src = RandomSurface(kW, kH, 21), second = RandomSurface(kW, kH, 22);
    // The cases vary the coverage: band 3 leaves the middle rows alone, band 6 covers all 12 rows,
    // and centre 16 reaches the full width. The negative opacity must act as 0, leaving the source
    // alone.
    for (const auto& c : {std::tuple{10, 5, 3, 0x400000u, 255}, std::tuple{12, 6, 6, 0x400100u, 77},
                          std::tuple{16, 7, 2, 0x400100u, -4}}) {
        const auto [cx, cy, band, flags, opacity] = c;
        OffsetMap m = MakeOffsetMap(cx, cy, band);
        GsBlitParam p = Param(flags, opacity);
        p.offsetMap = &m.record;
        p.secondSurface = second.get();
        auto dst = RandomSurface(kW, kH, 23), before = RandomSurface(kW, kH, 23);
        EXPECT_EQ(dst->Blt(nullptr, src.get(), nullptr, &p), 1);
        const int o = (flags & 0x100) ? std::max(opacity, 0) : 255;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                uint32_t e = Px(*before, x, y);
                if ((y < band || y >= kH - band) && x < cx) {
                    // Rows count outward from the centre on both sides, so with cy = 5 both y = 4
                    // and y = 5 use row 0. Columns likewise count leftward from cx - 1.
                    const int row = y < cy ? cy - y - 1 : y - cy;
                    const uint16_t v = m.offsets[m.indexes[size_t(row * m.record.stride + cx - 1 - x)]];
                    // The high byte is the signed x offset and the low byte the signed y offset,
                    // so 0xFF01 means -1 and +1. Below the centre the y offset is subtracted,
                    // which mirrors the movement too.
                    const int ox = int8_t(v >> 8), oy = int8_t(v & 0xFF);
                    const int64_t X = MirrorHeld(x + ox, kW), Y = MirrorHeld(y < cy ? y + oy : y - oy, kH);
                    const uint32_t a = Px(*src, int(X), int(Y)), b = Px(*second, int(X), int(Y));
                    e = 0;
                    for (int i = 0; i < 3; ++i) {
                        const int ca = Channel(a, i), cb = Channel(b, i);
                        // Unlike Lerp, the weight is o itself, so 255 does not quite reach the
                        // second surface: from 0 towards 255 it gives 65025 >> 8 = 254.
                        e |= uint32_t((ca + (((cb - ca) * o) >> 8)) & 0xFF) << (8 * i);
                    }
                }
                EXPECT_EQ(Px(*dst, x, y), e) << cx << "/" << cy << ": " << x << "," << y;
            }
        }
    }
}

TEST_F(BlitWarp, DisplacementEdgesAndRefusals) {
    auto src = RandomSurface(kW, kH, 1), second = RandomSurface(kW, kH, 2);
    auto dst = RandomSurface(kW, kH, 3), before = RandomSurface(kW, kH, 3);
    OffsetMap m = MakeOffsetMap(8, 6, 0);
    GsBlitParam p = Param(0x400000);
    p.offsetMap = &m.record;
    p.secondSurface = second.get();
    EXPECT_EQ(dst->Blt(nullptr, src.get(), nullptr, &p), 1);  // band 0: nothing drawn
    EXPECT_EQ(Pixels(*dst), Pixels(*before));
    p.secondSurface = nullptr;
    EXPECT_EQ(dst->Blt(nullptr, src.get(), nullptr, &p), 0);
    // The second surface is put back so that the wrong map height is the only reason left for the
    // next refusal. The change to m.record reaches Blt because p holds a pointer to it.
    p.secondSurface = second.get();
    m.record.height = kH + 1;
    EXPECT_EQ(dst->Blt(nullptr, src.get(), nullptr, &p), 0);
    p.offsetMap = nullptr;
    EXPECT_EQ(dst->Blt(nullptr, src.get(), nullptr, &p), 0);
}

}  // namespace
