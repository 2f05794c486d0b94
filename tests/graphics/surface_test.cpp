// Surfaces: creation limits, pixel access, colour keys, anchors, font record,
// DIB-section buffers, large stores given back when freed.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "graphics/surface.h"
#include "gsfake/fake.h"

namespace {

TEST(Surface, CreateAcceptsOnlySoundSizesAndDepths) {
    struct Case {
        int w, h, bpp, ok, pitch;
    };
    const Case cases[] = {
        {3, 2, 32, 1, 12},
        {3, 2, 8, 1, 3},
        {3, 2, 24, 1, 9},
        {5, 7, 0, 0, 0},
        {0, 5, 32, 1, 0},
        {4, 0, 8, 1, 4},
        {0, 0, 24, 1, 0},
        {-4, 5, 32, 0, 0},
        {4, -5, 32, 0, 0},
        {4, 4, 16, 0, 0},
        {0, 4, 16, 0, 0},
        {4, 4, 1, 0, 0},
        {65536, 65536, 32, 0, 0},
        {1 << 30, 4, 32, 0, 0},
        {127, 128, 32, 1, 508},
        {128, 128, 32, 1, 512},
        {1280, 720, 8, 1, 1280},  // about the paged size
        {INT32_MAX, INT32_MAX, 32, 0, 0},
    };
    for (const Case& c : cases) {
        CGsSurface s;
        EXPECT_EQ(s.Create(c.w, c.h, c.bpp), c.ok) << c.w << "x" << c.h << "x" << c.bpp;
        EXPECT_EQ(s.GetPitch(), c.pitch);
        if (c.ok) {
            EXPECT_EQ(s.GetBitCount(), c.bpp);
            EXPECT_EQ(s.GetWidth(), c.w);
            EXPECT_EQ(s.GetHeight(), c.h);
            EXPECT_EQ(s.GetByteSize(), c.w * c.h * c.bpp / 8);
            for (int i = 0; i < s.GetByteSize(); ++i) ASSERT_EQ(s.GetBits()[i], 0);
            RECT clip;
            s.GetClipRect(&clip);
            EXPECT_EQ(clip.right, c.w);
            EXPECT_EQ(clip.bottom, c.h);
        } else {
            EXPECT_EQ(s.GetBits(), nullptr);
            EXPECT_EQ(s.GetWidth(), 0);
        }
    }
}

// The resident set of the process, from /proc/self/statm (in pages).
long ResidentPages() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = -1;
    statm >> size >> resident;
    return resident;
}

// One buffer through stores below and above the paged size, each zeroed and
// written to its last byte, then a large set of screens let go: their
// memory leaves the process (a freed store kept by the heap would stay),
// the last few once the second for which they serve the next stores is over.
TEST(Surface, StoresOfEverySizeStartZeroedAndLargeOnesGoBack) {
    gsfake::Fake fake;  // the game's clock
    CGsSurface s;
    const int sizes[][2] = {{16, 16}, {1280, 720}, {127, 128}, {128, 128}, {4, 4}, {1920, 720}, {0, 0}, {640, 620}};
    for (const auto& size : sizes) {
        ASSERT_EQ(s.Create(size[0], size[1], 32), 1) << size[0] << "x" << size[1];
        const int bytes = s.GetByteSize();
        for (int i = 0; i < bytes; ++i) ASSERT_EQ(s.GetBits()[i], 0) << size[0] << "x" << size[1];
        if (bytes > 0) std::memset(s.GetBits(), 0xA5, size_t(bytes));
    }
    s.FreeBuffer();
    EXPECT_EQ(s.GetBits(), nullptr);

    const long page = 4096;
    const long before = ResidentPages();
    ASSERT_GT(before, 0);
    {
        std::vector<std::unique_ptr<CGsSurface>> screens;
        for (int i = 0; i < 16; ++i) {
            screens.push_back(std::make_unique<CGsSurface>());
            ASSERT_EQ(screens.back()->Create(1280, 720, 32), 1);
            std::memset(screens.back()->GetBits(), 0x5A, size_t(screens.back()->GetByteSize()));
        }
        EXPECT_GE(ResidentPages() - before, 14L * 1280 * 720 * 4 / page);  // 16 screens, about 56 MiB
    }
    gsfake::Advance(1001);
    ASSERT_EQ(CGsSurface().Create(128, 128, 32), 1);  // the next store made
    EXPECT_LE(ResidentPages() - before, 2L * 1280 * 720 * 4 / page);
}

TEST(Surface, InfoHeaderAndPaletteOfAnEightBitBuffer) {
    CGsSurface s;
    ASSERT_EQ(s.Create(6, 4, 8), 1);
    const BITMAPINFOHEADER& h = s.Buffer()->info->bmiHeader;
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 6);
    EXPECT_EQ(h.biHeight, -4);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 8);
    EXPECT_EQ(h.biCompression, 0u);
    RGBQUAD* pal = s.GetPalette();
    ASSERT_NE(pal, nullptr);
    EXPECT_EQ(pal[0].rgbRed, 0);
    EXPECT_EQ(pal[200].rgbBlue, 200);
    EXPECT_EQ(pal[255].rgbGreen, 255);
    EXPECT_EQ(pal[255].rgbReserved, 0);
    ASSERT_EQ(s.Create(6, 4, 32), 1);
    EXPECT_EQ(s.GetPalette(), nullptr);
}

TEST(Surface, PixelsInsideAndOutside) {
    CGsSurface s;
    EXPECT_EQ(s.GetPixel(0, 0, 1), 0u);  // no pixels
    s.SetPixel(0, 0, 1);
    ASSERT_EQ(s.Create(4, 3, 32), 1);
    s.SetPixel(3, 2, 0x80123456);
    EXPECT_EQ(s.GetPixel(3, 2, 1), 0x80123456u);
    EXPECT_EQ(s.GetPixel(3, 2, 0), 0x00123456u);
    // Bytes are B, G, R, A in memory.
    const uint8_t* p = s.GetBits() + 2 * s.GetPitch() + 12;
    EXPECT_EQ(p[0], 0x56);
    EXPECT_EQ(p[3], 0x80);
    // Outside: reads give 0, writes do nothing.
    const int outside[][2] = {{4, 0}, {0, 3}, {-1, 0}, {0, -1}, {1 << 30, 1 << 30}};
    for (auto& o : outside) {
        s.SetPixel(o[0], o[1], 0xFFFFFFFF);
        EXPECT_EQ(s.GetPixel(o[0], o[1], 1), 0u);
    }
    for (int i = 0; i < s.GetByteSize(); ++i) {
        if (i < 2 * 16 + 12 || i >= 2 * 16 + 16) {
            ASSERT_EQ(s.GetBits()[i], 0) << i;
        }
    }

    ASSERT_EQ(s.Create(4, 3, 8), 1);
    s.SetPixel(1, 1, 0x1AB);
    EXPECT_EQ(s.GetPixel(1, 1, 0), 0xABu);
    ASSERT_EQ(s.Create(4, 3, 24), 1);
    s.SetPixel(1, 1, 0xFFFFFF);
    EXPECT_EQ(s.GetPixel(1, 1, 1), 0u);
}

TEST(Surface, ColorKeyFromPixel) {
    CGsSurface s;
    ASSERT_EQ(s.Create(4, 4, 32), 1);
    s.SetPixel(1, 2, 0xFF00FF00);
    s.SetColorKey(7);
    s.SetColorKeyFromPixel(4, 0);  // outside: unchanged
    EXPECT_EQ(s.GetColorKey(), 7u);
    s.SetColorKeyFromPixel(1, 2);
    EXPECT_EQ(s.GetColorKey(), 0x0000FF00u);
    ASSERT_EQ(s.Create(4, 4, 8), 1);
    s.SetPixel(0, 3, 42);
    s.SetColorKeyFromPixel(0, 3);
    EXPECT_EQ(s.GetColorKey(), 42u);
    // A 24-bit pixel reads as 0, and so becomes the key.
    ASSERT_EQ(s.Create(4, 4, 24), 1);
    s.GetBits()[0] = 0x11;
    s.SetColorKey(7);
    s.SetColorKeyFromPixel(0, 0);
    EXPECT_EQ(s.GetColorKey(), 0u);
}

TEST(Surface, AnchorsAndOrigin) {
    CGsSurface s;
    POINT a{-3, 40};
    s.SetAnchor1(0x0F, &a);
    s.SetAnchor2(0x30, nullptr);
    EXPECT_EQ(s.GetAnchorFlags(), 0x3Fu);
    POINT o;
    s.GetAnchor1(&o);
    EXPECT_EQ(o.x, -3);
    EXPECT_EQ(o.y, 40);
    s.GetAnchor2(&o);
    EXPECT_EQ(o.x, 0);
    s.SetOrigin(5, -6);
    EXPECT_EQ(s.GetOrigin(&o), &o);
    EXPECT_EQ(o.x, 5);
    EXPECT_EQ(o.y, -6);
    // A re-creation keeps the origin.
    ASSERT_EQ(s.Create(2, 2, 32), 1);
    s.GetOrigin(&o);
    EXPECT_EQ(o.x, 5);
}

TEST(Surface, FontRecordDefaultsAndChanges) {
    CGsSurface s;
    CGsFont& f = *s.Font();
    EXPECT_EQ(f.logFont.lfHeight, -21);
    EXPECT_EQ(f.logFont.lfWeight, 400);
    EXPECT_EQ(f.logFont.lfCharSet, 128);
    EXPECT_EQ(f.textColor, 0x00FFFFFFu);
    EXPECT_EQ(f.edgeStrength, 256);
    EXPECT_EQ(f.aux2, 1);
    EXPECT_EQ(s.GetFontHeight(), 21);

    f.changed = 0;
    EXPECT_EQ(s.SetFontSize(16), -21);  // same height: not marked
    EXPECT_EQ(f.changed, 0);
    EXPECT_EQ(s.SetFontSize(8), -11);
    EXPECT_EQ(f.changed, 1);
    f.changed = 0;
    EXPECT_EQ(s.SetFontBold(2), 400);
    EXPECT_EQ(f.changed, 0);
    EXPECT_EQ(s.SetFontBold(1), 700);
    EXPECT_EQ(s.IsFontBold(), 1);
    EXPECT_EQ(f.changed, 1);
    f.changed = 0;
    s.SetFontFace("0123456789012345678901234567890123456789");
    EXPECT_EQ(f.changed, 1);
    EXPECT_EQ(std::strlen(s.GetFontFacePtr()), 31u);
    char face[32];
    s.GetFontFace(face);
    EXPECT_STREQ(face, "0123456789012345678901234567890");
    // A double-byte character that would be cut at byte 31 is left out.
    s.SetFontFace("012345678901234567890123456789\x82\xA0xyz");
    EXPECT_STREQ(s.GetFontFacePtr(), "012345678901234567890123456789");
    s.SetFontFace("IPA\x83\x53\x83\x56\x83\x62\x83\x4E");
    EXPECT_STREQ(s.GetFontFacePtr(), "IPA\x83\x53\x83\x56\x83\x62\x83\x4E");
    f.changed = 0;
    LOGFONTA lf;
    s.GetLogFont(&lf);
    s.SetLogFont(&lf);
    EXPECT_EQ(f.changed, 1);
}

TEST(Surface, DibSectionBufferHasADeviceContext) {
    CGsSurface mem(0), dib(1);
    ASSERT_EQ(mem.Create(8, 8, 32), 1);
    EXPECT_EQ(mem.GetDC(), nullptr);
    ASSERT_EQ(dib.Create(10, 3, 8), 1);
    HDC dc = dib.GetDC();
    ASSERT_NE(dc, nullptr);
    auto* buf = static_cast<CGsDibSection*>(dib.Buffer());
    BITMAP bm;
    ASSERT_EQ(GetObjectA(buf->bitmap, sizeof(bm), &bm), int(sizeof(bm)));
    EXPECT_EQ(bm.bmBits, dib.GetBits());
    EXPECT_EQ(bm.bmWidthBytes, 10);  // no padding to four bytes
    EXPECT_EQ(dib.GetPitch(), 10);
    // The bitmap is selected: GDI refuses to delete it.
    EXPECT_EQ(DeleteObject(buf->bitmap), FALSE);
    // Freeing a DIB section drops its handles, bits, info header and sizes,
    // but keeps the colour key and the image header with its anchors; a
    // memory buffer clears those too.
    POINT anchor{12, -7};
    for (CGsSurface* s : {&dib, &mem}) {
        s->SetColorKey(5);
        s->SetAnchor1(0x0F, &anchor);
        s->FreeBuffer();
    }
    EXPECT_EQ(dib.GetDC(), nullptr);
    EXPECT_EQ(buf->bitmap, nullptr);
    EXPECT_EQ(buf->memDC, nullptr);
    EXPECT_EQ(buf->oldBitmap, nullptr);
    EXPECT_EQ(buf->info, nullptr);
    EXPECT_EQ(dib.GetBits(), nullptr);
    EXPECT_EQ(dib.GetWidth(), 0);
    EXPECT_EQ(dib.GetPitch(), 0);
    EXPECT_EQ(dib.GetColorKey(), 5u);
    EXPECT_EQ(dib.GetAnchorFlags(), 0x0Fu);
    POINT got{};
    dib.GetAnchor1(&got);
    EXPECT_EQ(got.x, 12);
    EXPECT_EQ(got.y, -7);
    EXPECT_EQ(mem.GetColorKey(), 0u);
    EXPECT_EQ(mem.GetAnchorFlags(), 0u);
    // GDI makes no bitmap without pixels: a DIB section of size 0 is refused.
    EXPECT_EQ(dib.Create(0, 3, 8), 0);
    EXPECT_EQ(dib.GetBits(), nullptr);
}

}  // namespace
