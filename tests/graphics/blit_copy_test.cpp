/*
 * Checks copies that move, stretch, mirror or convert pixels, in 32 and 8 bits. The tests draw
 * through Blt, or through the engine's CopyRows, and compare the outcome with fixed values, with a
 * formula worked out in the test, or with a second surface filled another way. The flags used are
 * 0x200 to mirror columns, 0x400 to mirror rows and 0x800 for bilinear sampling. The last test
 * switches a field of the shared pixel environment and has to put it back for whatever runs next.
 */
#include "blit_fixture.h"

#include "graphics/pixel_env.h"

using namespace blittest;

namespace {

class BlitCopy : public BlitTest {};

TEST_F(BlitCopy, BilinearTwoByTwoToFourByFour) {
    auto src = MakeSurface(2, 2, 32);
    const uint32_t p00 = 0xFF000000, p01 = 0xFFFF8040, p10 = 0x80204060, p11 = 0xFF0000FF;
    src->SetPixel(0, 0, p00);
    src->SetPixel(1, 0, p01);
    src->SetPixel(0, 1, p10);
    src->SetPixel(1, 1, p11);
    auto dst = MakeSurface(4, 4, 32);
    const GsBlitParam p = Param(0x800);
    EXPECT_EQ(dst->Blt(nullptr, src.get(), nullptr, &p), 1);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Four columns share the distance between two source pixels, so each step is a quarter
            // of it: the weights are 0, 64, 128 and 192 out of 256, and the last column stops
            // short of the right-hand pixel. The mix runs across first and then down; each step
            // rounds, so the other order could differ by one.
            const int wx = 64 * x, wy = 64 * y;
            const uint32_t expected = Lerp4Channels(Lerp4Channels(p00, p01, wx), Lerp4Channels(p10, p11, wx), wy);
            EXPECT_EQ(Px(*dst, x, y), expected) << x << "," << y;
        }
    }
    // Without 0x800 the same stretch samples the nearest pixel.
    EXPECT_EQ(dst->Blt(nullptr, src.get(), nullptr, nullptr), 1);
    EXPECT_EQ(Px(*dst, 1, 1), p00);
    EXPECT_EQ(Px(*dst, 2, 1), p01);
    EXPECT_EQ(Px(*dst, 3, 3), p11);
}

// The white neighbours would lighten the half-size pixel if they were averaged in. In the tall
// picture, bilinear weights would make row 1 a quarter white; point sampling keeps rows 0 and 1
// black and rows 2 and 3 white.
TEST_F(BlitCopy, BilinearFallsBackToPointSampling) {
    auto src = MakeSurface(2, 2, 32);
    src->SetPixel(0, 0, 0xFF102030);
    src->SetPixel(1, 0, 0xFFFFFFFF);
    src->SetPixel(0, 1, 0xFFFFFFFF);
    src->SetPixel(1, 1, 0xFFFFFFFF);
    const GsBlitParam p = Param(0x800);
    // Half size: the top-left sample.
    auto one = MakeSurface(1, 1, 32);
    EXPECT_EQ(one->Blt(nullptr, src.get(), nullptr, &p), 1);
    EXPECT_EQ(Px(*one, 0), 0xFF102030u);
    // A one-pixel-wide source is point-sampled at any size.
    auto column = MakeSurface(1, 2, 32);
    column->SetPixel(0, 0, 0xFF000000);
    column->SetPixel(0, 1, 0xFFFFFFFF);
    auto tall = MakeSurface(3, 4, 32);
    EXPECT_EQ(tall->Blt(nullptr, column.get(), nullptr, &p), 1);
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(Px(*tall, x, 1), 0xFF000000u);
        EXPECT_EQ(Px(*tall, x, 2), 0xFFFFFFFFu);
    }
}

TEST_F(BlitCopy, BilinearTransparentPixelsLendNoColour) {
    auto src = MakeSurface(2, 2, 32);
    src->SetPixel(0, 0, 0xFF0000FF);
    src->SetPixel(1, 0, 0x00FF0000);  // transparent red takes the blue
    src->SetPixel(0, 1, 0x00000000);  // lower pair fully transparent
    src->SetPixel(1, 1, 0x00000000);
    // 0x80000000 is half of the 32-bit range, so the sample lies midway between the pixels on both
    // axes, which is the weight of 128 in the alpha check below. Plain mixing would have turned
    // the blue purple and darkened it.
    const uint32_t sample = GsBilinearPixel(src->GetBits(), src->GetPitch(), 0x80000000u, 0x80000000u);
    // Colour stays blue; alpha averages 255, 0, 0, 0.
    EXPECT_EQ(sample & 0x00FFFFFFu, 0x000000FFu);
    EXPECT_EQ(sample >> 24, uint32_t(LerpChannel(LerpChannel(255, 0, 128), 0, 128)));
}

TEST_F(BlitCopy, MirrorOnlyAtTheSameSize) {
    auto src = MakeSurface(4, 2, 32);
    // Each pixel holds its own position, row * 16 + column, so a wrong result tells where it was
    // read from.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) src->SetPixel(x, y, 0xFF000000u | uint32_t(y * 16 + x));
    const GsBlitParam mirror = Param(0x600);  // both axes
    auto same = MakeSurface(4, 2, 32);
    EXPECT_EQ(same->Blt(nullptr, src.get(), nullptr, &mirror), 1);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(Px(*same, x, y), Px(*src, 3 - x, 1 - y)) << x << "," << y;
    auto wide = MakeSurface(8, 2, 32);
    EXPECT_EQ(wide->Blt(nullptr, src.get(), nullptr, &mirror), 1);
    // Both mirror bits are dropped once the size changes: column 5 reads column 2 of the same row,
    // as in a plain stretch.
    for (int x = 0; x < 8; ++x) EXPECT_EQ(Px(*wide, x, 0), Px(*src, x / 2, 0)) << x;
    // Mirrored and clipped: the source's far edge moves inward.
    auto clipped = MakeSurface(4, 1, 32);
    const RECT clip{1, 0, 4, 1};
    clipped->SetClipRect(&clip);
    const GsBlitParam mirrorX = Param(0x200);
    const RECT top{0, 0, 4, 1};
    EXPECT_EQ(clipped->Blt(nullptr, src.get(), &top, &mirrorX), 1);
    // Mirrored, the row reads 3, 2, 1, 0. Clipping away column 0 must drop source pixel 3 and not
    // pixel 0, so columns 1 to 3 still show 2, 1, 0 and column 0 keeps its initial 0.
    EXPECT_EQ(Pixels(*clipped), (std::vector<uint32_t>{0, 0xFF000002, 0xFF000001, 0xFF000000}));
}

TEST_F(BlitCopy, EightBitSources) {
    auto src = MakeSurface(3, 1, 8);
    src->SetPixel(0, 0, 0);
    src->SetPixel(1, 0, 1);
    src->SetPixel(2, 0, 2);
    RGBQUAD* pal = src->GetPalette();
    ASSERT_NE(pal, nullptr);
    // RGBQUAD lists blue, green, red and then the fourth byte, so this entry reads 0xFF102030 as a
    // pixel. Entry 0 is left alone and is expected to come out as 0.
    pal[1] = RGBQUAD{0x30, 0x20, 0x10, 0xFF};
    pal[2] = RGBQUAD{0x01, 0x02, 0x03, 0x80};
    // Through the palette into 32 bits, entry's fourth byte as alpha.
    auto dst = MakeSurface(3, 1, 32);
    EXPECT_EQ(dst->Blt(nullptr, src.get(), nullptr, nullptr), 1);
    EXPECT_EQ(Pixels(*dst), (std::vector<uint32_t>{0x00000000, 0xFF102030, 0x80030201}));
    const GsBlitParam mirror = Param(0x200);
    EXPECT_EQ(dst->Blt(nullptr, src.get(), nullptr, &mirror), 1);
    EXPECT_EQ(Pixels(*dst), (std::vector<uint32_t>{0x80030201, 0xFF102030, 0x00000000}));
    auto wide = MakeSurface(6, 1, 32);
    EXPECT_EQ(wide->Blt(nullptr, src.get(), nullptr, nullptr), 1);
    // Six columns from three: column 3 reads source column 1, which goes through palette entry 1.
    EXPECT_EQ(Px(*wide, 3), 0xFF102030u);
    // 8-bit onto 8-bit: bytes, mirrored, bilinear on single bytes.
    auto dst8 = MakeSurface(3, 1, 8);
    // Between two 8-bit surfaces the indices themselves are copied; the palette set above plays no
    // part.
    EXPECT_EQ(dst8->Blt(nullptr, src.get(), nullptr, &mirror), 1);
    EXPECT_EQ(Pixels(*dst8), (std::vector<uint32_t>{2, 1, 0}));
    auto grey = MakeSurface(2, 2, 8);
    grey->SetPixel(0, 0, 0);
    grey->SetPixel(1, 0, 200);
    grey->SetPixel(0, 1, 100);
    grey->SetPixel(1, 1, 100);
    auto grey4 = MakeSurface(4, 4, 8);
    const GsBlitParam bilinear = Param(0x800);
    EXPECT_EQ(grey4->Blt(nullptr, grey.get(), nullptr, &bilinear), 1);
    EXPECT_EQ(Px(*grey4, 2, 0), 100u);                                  // 0 + 200 * 128 / 256
    EXPECT_EQ(Px(*grey4, 2, 2), uint32_t(LerpChannel(100, 100, 128)));  // 100
    EXPECT_EQ(Px(*grey4, 1, 1), uint32_t(LerpChannel(50, 100, 64)));    // top 50, bottom 100
}

TEST_F(BlitCopy, CopyWithinOneSurfaceReadsTheOldPixels) {
    auto s = MakeSurface(6, 6, 32);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) s->SetPixel(x, y, uint32_t(y * 16 + x));
    // The expected pixels come from this snapshot, because the surface is source and target at
    // once and changes while it is copied.
    const auto before = Pixels(*s);
    struct Case {
        RECT dst, src;
        uint32_t flags;
    };
    // The rectangles overlap, so the order of copying matters. In the first case (0,0) goes to
    // (1,1), and (1,1) goes to (2,2); a plain pass from the top left would already have
    // overwritten (1,1) and would put 0 at (2,2) in place of 0x11.
    const Case cases[] = {
        {{1, 1, 6, 6}, {0, 0, 5, 5}, 0},      // down and right
        {{0, 0, 5, 5}, {1, 1, 6, 6}, 0},      // up and left
        {{0, 1, 6, 6}, {0, 0, 6, 5}, 0x200},  // down, mirrored
        {{0, 0, 6, 5}, {0, 1, 6, 6}, 0x600},  // up, mirrored both ways
    };
    for (const Case& c : cases) {
        // The case before has moved pixels about, so each one starts from the snapshot again.
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) s->SetPixel(x, y, before[size_t(y * 6 + x)]);
        const GsBlitParam p = Param(c.flags);
        EXPECT_EQ(s->Blt(&c.dst, s.get(), &c.src, c.flags ? &p : nullptr), 1);
        const int w = c.dst.right - c.dst.left, h = c.dst.bottom - c.dst.top;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // The right and bottom edges are exclusive, hence the - 1. In the last case (0,0)
                // reads column 6 - 1 = 5 and row 6 - 1 = 5.
                const int sx = (c.flags & 0x200) ? c.src.right - 1 - x : c.src.left + x;
                const int sy = (c.flags & 0x400) ? c.src.bottom - 1 - y : c.src.top + y;
                ASSERT_EQ(Px(*s, c.dst.left + x, c.dst.top + y), before[size_t(sy * 6 + sx)])
                    << c.flags << " " << x << "," << y;
            }
        }
    }
}

TEST_F(BlitCopy, StretchedBlendModes) {
    // 2 -> 4 pixels: columns 0 and 1 sample red, 2 and 3 black.
    auto src = Row({0x00FF0000, 0x00000000});
    struct Case {
        uint32_t flags;
        uint32_t expected[3];
    };
    // Stretched, lighten and darken draw as normal (lighten would give
    // 0xFFBF4040 in column 1, darken 0xFF801F1F); add keeps its mode.
    const Case cases[] = {
        {0x1, {0xFF803F3F, 0xFFBF1F1F, 0xFF3F1F1F}}, {0x6, {0xFF803F3F, 0xFFBF1F1F, 0xFF3F1F1F}},
        {0x7, {0xFF803F3F, 0xFFBF1F1F, 0xFF3F1F1F}}, {0x2, {0xFF808080, 0xFFFF4040, 0xFF804040}},
        {0x3, {0xFF008080, 0xFF004040, 0xFF804040}},
    };
    for (const Case& c : cases) {
        auto dst = MakeSurface(4, 1, 32, 0xFF804040);
        // Column 0 starts without red, so add shows its plain share there, 0x80, while in column 1
        // the same share on top of 0x80 passes 255 and stops at 0xFF. Column 2 samples black and
        // so keeps its colour under add and subtract.
        dst->SetPixel(0, 0, 0xFF008080);
        const GsBlitParam p = Param(c.flags, 128);
        EXPECT_EQ(dst->Blt(nullptr, src.get(), nullptr, &p), 1);
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(Px(*dst, x), c.expected[x]) << c.flags << " column " << x << std::hex << " " << Px(*dst, x);
    }
}

// Rows copied each to its own place give what one Copy per row gives, with
// the target's origin and clip, rows cut at either edge or lying past the
// source, and the depths and buffers the plain pass leaves to the row copy.
TEST_F(BlitCopy, RowsAtTheirOwnPlacesAsOneCopyPerRow) {
    constexpr int kW = 40, kH = 7;  // rows of 160 bytes: whole cache lines and a tail
    struct Case {
        const char* what;
        int srcBpp, dstBpp;
        bool sameBuffer;
        RECT src;
        int top;
        // Left edge at which each source row is drawn, before the target's origin and clip apply.
        // Only as many entries are read as the source rectangle has rows; the rest stay 0.
        int shifts[kH];
        RECT clip;
        POINT origin;
    };
    // Rows are 37 pixels wide in a 40-pixel target. In "cut at both edges" a shift of -40 ends at
    // -3 and one of 40 starts at the right edge, so neither row may draw anything. "Rows past the
    // source" asks for rows 4 to 8 of a picture that ends at row 6.
    const Case cases[] = {
        {"in place", 32, 32, false, {0, 0, 37, 5}, 1, {0, 1, 2, 3, 4}, {0, 0, kW, kH}, {0, 0}},
        {"cut at both edges", 32, 32, false, {0, 0, 37, 6}, 0, {-5, 9, -40, 40, 0, 3}, {0, 0, kW, kH}, {0, 0}},
        {"clipped and moved", 32, 32, false, {2, 1, 39, 7}, 0, {0, 1, -1, 2, -2, 3}, {3, 2, 30, 6}, {2, -1}},
        {"rows past the source", 32, 32, false, {0, 4, 37, 9}, 0, {1, 1, 1, 1, 1}, {0, 0, kW, kH}, {0, 0}},
        {"rows above the source", 32, 32, false, {0, -2, 37, 3}, 0, {1, 1, 1, 1, 1}, {0, 0, kW, kH}, {0, 0}},
        {"a source reversed", 32, 32, false, {37, 0, 0, 4}, 0, {0, 2, 4, 6}, {0, 0, kW, kH}, {0, 0}},
        {"within one buffer", 32, 32, true, {0, 0, 30, 4}, 2, {3, 1, 0, 2}, {0, 0, kW, kH}, {0, 0}},
        {"an 8-bit source", 8, 32, false, {0, 0, 37, 5}, 1, {2, 0, 1, 3, 0}, {0, 0, kW, kH}, {0, 0}},
        {"8-bit both", 8, 8, false, {0, 0, 37, 5}, 1, {2, 0, 1, 3, 0}, {0, 0, kW, kH}, {0, 0}},
    };
    CGsBlitEngine* engine = GsGetBlitEngine();
    // The multipliers make neighbouring pixels differ, so a row that lands one pixel off is
    // noticed.
    const auto picture = [](int bpp, uint32_t seed) {
        auto s = MakeSurface(kW, kH, bpp);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                s->SetPixel(
                    x, y,
                    bpp == 8 ? uint32_t(x * 7 + y * 31 + seed) & 0xFF : uint32_t(x * 2654435761u + y * 40503u + seed));
        return s;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both targets get the same seed and so start out equal; any difference at the end comes
        // from the drawing.
        auto one = picture(c.dstBpp, 5), each = picture(c.dstBpp, 5);
        auto source = picture(c.srcBpp, 11);
        // Within one buffer each target is its own source. Target row 2 is written by the first
        // source row and then read as the third, so CopyRows has to work from the top down to
        // match the loop of single copies.
        CGsSurface* sources[2] = {c.sameBuffer ? one.get() : source.get(), c.sameBuffer ? each.get() : source.get()};
        for (CGsSurface* d : {one.get(), each.get()}) {
            d->SetClipRect(&c.clip);
            d->SetOrigin(c.origin.x, c.origin.y);
        }
        const int rows = int(std::abs(int64_t(c.src.bottom) - c.src.top));
        EXPECT_EQ(engine->CopyRows(one.get(), c.shifts, c.top, sources[0], &c.src, nullptr), 1);
        const int w = std::abs(c.src.right - c.src.left);
        for (int i = 0; i < rows; ++i) {
            const RECT s{c.src.left, c.src.top + i, c.src.right, c.src.top + i + 1};
            const RECT d{c.shifts[i], c.top + i, c.shifts[i] + w, c.top + i + 1};
            engine->Copy(each.get(), &d, sources[1], &s, nullptr);
        }
        for (CGsSurface* d : {one.get(), each.get()}) {
            d->SetOrigin(0, 0);
            d->SetClipRect(nullptr);
        }
        EXPECT_EQ(Pixels(*one), Pixels(*each));
        // Two targets that were both left untouched would also be equal, so the result must differ
        // from a fresh picture.
        EXPECT_NE(Pixels(*one), Pixels(*picture(c.dstBpp, 5))) << "nothing was drawn";
    }
}

// Same-size copies between two surfaces, as whole blocks of rows (a band
// across the whole width, small and from 64 KiB up, where the string move
// may take it) and row by row (a part of a wider picture), with the
// processor's string move and with the C library's copy: every pixel lands
// where it belongs and nothing around it changes.
TEST_F(BlitCopy, BlocksAndRowsCopyTheSameWithEitherCopyLoop) {
    struct Case {
        const char* what;
        int srcW, srcH, dstW, dstH;
        RECT src;
        POINT to;
    };
    // The band has 113 - 7 = 106 rows of 640 bytes, 67840 in all and just above 64 KiB; the small
    // picture has only 260 bytes. In the part of a wider picture the rows are not adjacent in the
    // source, so they cannot move as one block.
    const Case cases[] = {
        {"a small whole picture", 13, 5, 13, 5, {0, 0, 13, 5}, {0, 0}},
        {"a band of whole rows, 64 KiB and more", 160, 120, 160, 120, {0, 7, 160, 113}, {0, 3}},
        {"a whole frame", 1280, 720, 1280, 720, {0, 0, 1280, 720}, {0, 0}},
        {"a frame's part of a wider picture", 1920, 40, 1280, 40, {317, 0, 1597, 40}, {0, 0}},
        {"rows of odd lengths at odd places", 301, 9, 257, 11, {5, 1, 254, 8}, {3, 2}},
        {"short rows", 16, 300, 9, 300, {1, 0, 4, 300}, {5, 0}},
    };
    // The environment is shared by the whole process, so its own value is kept here and put back
    // after the loops.
    CGsPixelEnv* env = CGsPixelEnv::GetInstance();
    const int32_t kept = env->hasFastStringMove;
    for (const Case& c : cases) {
        auto src = RandomSurface(c.srcW, c.srcH, 7);
        // Made with the same size and seed as the target below; the test relies on both having the
        // same pixels before the draw.
        const auto before = Pixels(*RandomSurface(c.dstW, c.dstH, 9));
        const LONG w = c.src.right - c.src.left, h = c.src.bottom - c.src.top;
        const RECT d{c.to.x, c.to.y, c.to.x + w, c.to.y + h};
        for (int stringMove : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.what << (stringMove ? ", string move" : ", C library"));
            env->hasFastStringMove = stringMove;
            // A new target for each pass, so pixels left by the first copy loop cannot make the
            // second one look right.
            auto dst = RandomSurface(c.dstW, c.dstH, 9);
            EXPECT_EQ(dst->Blt(&d, src.get(), &c.src, nullptr), 1);
            // Mismatches are counted and reported once; a frame has 921600 pixels, and a message
            // for each would bury the result.
            int wrong = 0;
            for (int y = 0; y < c.dstH; ++y)
                for (int x = 0; x < c.dstW; ++x) {
                    const bool inside = x >= d.left && x < d.right && y >= d.top && y < d.bottom;
                    // Inside the rectangle the target's offset is swapped for the source's: in the
                    // odd-lengths case (3,2) must show source pixel (5,1). Outside it the old
                    // pixel has to survive.
                    const uint32_t want = inside ? Px(*src, x - d.left + c.src.left, y - d.top + c.src.top)
                                                 : before[size_t(y) * size_t(c.dstW) + size_t(x)];
                    wrong += Px(*dst, x, y) != want;
                }
            EXPECT_EQ(wrong, 0);
        }
    }
    // Reached even when a check fails, since the checks above are EXPECTs; an ASSERT would return
    // first and leave the changed flag to later tests.
    env->hasFastStringMove = kept;
}

}  // namespace
