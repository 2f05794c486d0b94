// Textured spans (op 18): every handler against pixels computed here from
// the spans and the blend formulas, the straight row copy, clipping, and
// spans that leave the source.
#include "blit_fixture.h"

#include <algorithm>
#include <random>
#include <string>

#include "graphics/quad_mapper.h"

using namespace blittest;

namespace {

class BlitSpans : public BlitTest {};

const RECT kScreen{0, 0, 1280, 720};

int Factor(int index) { return index == 0 ? 0 : index + 1; }

// One pixel of op 18 by the blend formulas: flags without the span bit.
uint32_t ExpectedPixel(uint32_t flags, int opacity, uint32_t d, uint32_t s) {
    const bool alpha = flags & 0x20;
    const int o = (!alpha || (flags & 0x100)) ? std::clamp(opacity, 0, 255) : 255;
    const int mode = int(flags & 0x0F);
    if (!alpha && mode == 0) return s;
    const int w = alpha ? Factor((o * int(s >> 24) + 127) / 255) : Factor(o);
    const int kind = mode == 0 ? 1 : std::min(mode, 4);
    uint32_t out = d & 0xFF000000u;
    for (int i = 0; i < 3; ++i) {
        const int dc = Channel(d, i), sc = Channel(s, i);
        int r = 0;
        switch (kind) {
            case 1:
                r = LerpChannel(dc, sc, w);
                break;
            case 2:
                r = std::min(255, dc + sc * w / 256);
                break;
            case 3:
                r = std::max(0, dc - sc * w / 256);
                break;
            default:
                r = LerpChannel(dc, (sc * dc + 127) / 255, w);
                break;
        }
        out |= uint32_t(r) << (8 * i);
    }
    return out;
}

// The destination after op 18, computed from the mapper's spans: the
// clipped span of each row, its samples clamped to the source rectangle.
std::vector<uint32_t> Expected(CGsSurface& before, CGsSurface& src, const CGsQuadMapper& m, const RECT& clip,
                               const RECT& sourceRect, uint32_t flags, int opacity) {
    std::vector<uint32_t> out = Pixels(before);
    const int W = before.GetWidth();
    for (int y = std::max<int>(clip.top, m.FirstRow()); y <= std::min<int>(m.LastRow(), clip.bottom - 1); ++y) {
        const GsSpan& s = m.Spans()[y];
        for (int x = std::max<int>(s.first, clip.left); x <= std::min<int>(s.end, clip.right - 1); ++x) {
            const int64_t i = x - s.first;
            const int64_t sx =
                std::clamp<int64_t>((s.sourceX + i * s.stepX) >> 16, sourceRect.left, sourceRect.right - 1);
            const int64_t sy =
                std::clamp<int64_t>((s.sourceY + i * s.stepY) >> 16, sourceRect.top, sourceRect.bottom - 1);
            uint32_t& d = out[size_t(y) * size_t(W) + size_t(x)];
            d = ExpectedPixel(flags, opacity, d, Px(src, int(sx), int(sy)));
        }
    }
    return out;
}

struct Picture {
    const char* name;
    GsQuad quad;
    RECT source;
    int angle, scale;
};

// Upright and 1:1 (the straight row copy), doubled (the row sampler),
// rotated (the affine sampler), shrunk and rotated.
const Picture kPictures[] = {
    {"straight", {3, 2, 22, 2, 3, 14}, {0, 0, 20, 12}, 0, 0x10000},
    {"doubled", {2, 1, 22, 1, 2, 13}, {0, 0, 20, 12}, 0, 0x20000},
    {"rotated", {6, 6, 26, 6, 6, 18}, {0, 0, 20, 12}, 40, 0x10000},
    {"shrunk", {6, 6, 26, 6, 6, 18}, {0, 0, 20, 12}, 300, 0x9000},
};

TEST_F(BlitSpans, EveryHandlerMatchesTheFormulas) {
    auto src = RandomSurface(20, 12, 7);
    const struct {
        uint32_t flags;
        int opacity;
    } kModes[] = {
        {0x00, 255}, {0x00, 17},  {0x01, 200}, {0x02, 150}, {0x03, 150},  {0x04, 255},  {0x05, 90},
        {0x06, 90},  {0x07, 90},  {0x08, 90},  {0x0F, 300}, {0x01, -5},   {0x20, 77},   {0x21, 77},
        {0x22, 255}, {0x23, 255}, {0x24, 255}, {0x28, 255}, {0x120, 100}, {0x122, 300}, {0x124, 0},
    };
    for (const Picture& pic : kPictures) {
        CGsQuadMapper m;
        GsQuad q;
        RECT bounds;
        m.Transform(&pic.quad, &q, pic.angle, pic.scale, kGsAnchorCentre, &bounds);
        m.BuildSpans(&q, &bounds, nullptr, &kScreen, &pic.source);
        for (const auto& mode : kModes) {
            for (const RECT clip : {RECT{0, 0, 48, 40}, RECT{9, 5, 20, 15}}) {
                auto dst = RandomSurface(48, 40, 11);
                auto before = RandomSurface(48, 40, 11);
                GsBlitParam p = Param(0x20000 | mode.flags, mode.opacity);
                p.mapper = &m;
                EXPECT_EQ(dst->Blt(&clip, src.get(), &pic.source, &p), 1);
                EXPECT_EQ(Pixels(*dst), Expected(*before, *src, m, clip, pic.source, mode.flags, mode.opacity))
                    << pic.name << " flags " << std::hex << mode.flags << std::dec << " opacity " << mode.opacity
                    << " clip left " << clip.left;
            }
        }
    }
}

// An upright picture drawn through its spans: the source step of
// width x 65536 / (width + 1) repeats one column, and the extra row at the
// bottom repeats the last source row.
TEST_F(BlitSpans, UprightPictureThroughSpans) {
    const int W = 9, H = 6;
    auto src = RandomSurface(W, H, 3);
    CGsQuadMapper m;
    const GsQuad q{0, 0, W, 0, 0, H};
    const RECT bounds{0, 0, W, H}, source{0, 0, W, H};
    m.BuildSpans(&q, &bounds, nullptr, &kScreen, &source);
    auto dst = MakeSurface(W + 2, H + 2, 32, 0xFF000000u);
    GsBlitParam p = Param(0x20000);
    p.mapper = &m;
    EXPECT_EQ(dst->Blt(nullptr, src.get(), nullptr, &p), 1);
    const int64_t stepX = int64_t(W) * 65536 / (W + 1), stepY = (int64_t(H) * 65536 - 1) / (H + 1);
    for (int y = 0; y < H + 2; ++y) {
        for (int x = 0; x < W + 2; ++x) {
            const uint32_t e = (y <= H && x < W) ? Px(*src, int(x * stepX >> 16), int(y * stepY >> 16)) : 0xFF000000u;
            EXPECT_EQ(Px(*dst, x, y), e) << x << "," << y;
        }
    }
    EXPECT_EQ(Px(*dst, 0, H), Px(*src, 0, H - 1));
}

// A span of step (0x10000, 0) in mode 0 copies one source row.
TEST_F(BlitSpans, UnscaledSpanIsARowCopy) {
    auto src = RandomSurface(21, 4, 5);
    CGsQuadMapper m;
    const GsQuad q{2, 0, 22, 0, 2, 3};
    const RECT bounds{2, 0, 22, 3}, source{0, 0, 21, 4};
    m.BuildSpans(&q, &bounds, nullptr, &kScreen, &source);
    ASSERT_EQ(m.Spans()[1].stepX, 0x10000);
    ASSERT_EQ(m.Spans()[1].stepY, 0);
    auto dst = MakeSurface(30, 4, 32);
    GsBlitParam p = Param(0x20000);
    p.mapper = &m;
    dst->Blt(nullptr, src.get(), &source, &p);
    const int row = m.Spans()[1].sourceY >> 16;
    for (int x = 2; x <= 21; ++x) EXPECT_EQ(Px(*dst, x, 1), Px(*src, x - 2, row)) << x;
    EXPECT_EQ(Px(*dst, 22, 1), 0u);
}

TEST_F(BlitSpans, NothingToDrawOrRefused) {
    auto src = RandomSurface(8, 8, 1);
    auto dst = MakeSurface(8, 8, 32, 0x12345678u);
    GsBlitParam p = Param(0x20000);
    EXPECT_EQ(dst->Blt(nullptr, src.get(), nullptr, &p), 1);  // no mapper
    CGsQuadMapper unbuilt;
    p.mapper = &unbuilt;
    EXPECT_EQ(dst->Blt(nullptr, src.get(), nullptr, &p), 1);  // spans never built
    CGsQuadMapper below;
    const GsQuad q{0, 10, 8, 10, 0, 18};
    const RECT bounds{0, 10, 8, 18}, source{0, 0, 8, 8};
    const RECT rows{0, 0, 8, 8};
    below.BuildSpans(&q, &bounds, nullptr, &rows, &source);
    p.mapper = &below;
    EXPECT_EQ(dst->Blt(nullptr, src.get(), nullptr, &p), 1);
    for (uint32_t px : Pixels(*dst)) EXPECT_EQ(px, 0x12345678u);
    // 32-bit loops only.
    CGsQuadMapper m;
    const GsQuad onScreen{0, 0, 8, 0, 0, 8};
    m.BuildSpans(&onScreen, &source, nullptr, &kScreen, &source);
    p.mapper = &m;
    auto eight = MakeSurface(8, 8, 8);
    EXPECT_EQ(eight->Blt(nullptr, src.get(), nullptr, &p), 0);
    EXPECT_EQ(dst->Blt(nullptr, eight.get(), nullptr, &p), 0);
}

// Spans built for a larger source than the one drawn: every sample is held
// inside the caller's source rectangle.
TEST_F(BlitSpans, SamplesStayInsideTheSourceRectangle) {
    auto src = RandomSurface(16, 10, 9);
    CGsQuadMapper m;
    GsQuad q;
    RECT bounds;
    const GsQuad picture{4, 4, 44, 4, 4, 34};
    const RECT wide{-8, -6, 32, 24};  // the spans walk 40 x 30 source pixels
    m.Transform(&picture, &q, 20, 0x10000, kGsAnchorCentre, &bounds);
    m.BuildSpans(&q, &bounds, nullptr, &kScreen, &wide);
    const RECT inner{2, 1, 14, 9};
    for (uint32_t flags : {0x00u, 0x01u, 0x21u}) {
        auto dst = RandomSurface(60, 50, 2);
        auto before = RandomSurface(60, 50, 2);
        GsBlitParam p = Param(0x20000 | flags, 200);
        p.mapper = &m;
        EXPECT_EQ(dst->Blt(nullptr, src.get(), &inner, &p), 1);
        const RECT all{0, 0, 60, 50};
        EXPECT_EQ(Pixels(*dst), Expected(*before, *src, m, all, inner, flags, 200)) << flags;
    }
}

}  // namespace
