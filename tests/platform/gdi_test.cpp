// The GDI memory part: DIB sections with the unpadded pitch, memory DCs with
// one selected bitmap, object lifetimes, BitBlt between memory DCs.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/gdi_objects.h"
#include "win32/gdi.h"

namespace {

// Tests bitmaps and memory DCs through the GDI calls, with MakeInfo and Dib building the header
// each bitmap is made from. A negative height makes the rows run from the top down, so pixel (x,
// y) is at y * width + x in the bits. Selection sets the order of calls: a bitmap can't be deleted
// while a DC holds it, so the tests put the DC's first bitmap back before they delete their own.
// The 256 colours after the header give 8-bit bitmaps a full table to read.
struct Info {
    BITMAPINFOHEADER h{};
    RGBQUAD colors[256]{};
};

Info MakeInfo(int w, int h, int bpp) {
    Info i;
    i.h.biSize = sizeof(BITMAPINFOHEADER);
    i.h.biWidth = w;
    i.h.biHeight = h;
    i.h.biPlanes = 1;
    i.h.biBitCount = static_cast<WORD>(bpp);
    i.h.biCompression = BI_RGB;
    return i;
}

HBITMAP Dib(int w, int h, int bpp, void** bits) {
    Info i = MakeInfo(w, h, bpp);
    return CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&i), DIB_RGB_COLORS, bits, nullptr, 0);
}

TEST(GdiMemory, DibSectionsAreUnpaddedAndChecked) {
    struct Case {
        int w, h, bpp;
        bool ok;
        int pitch;
    };
    // The pitch is width * bpp / 8 with no rounding up to 4 bytes: 3 pixels of 8 bits take 3, and
    // 5 of 24 bits take 15. The last case would need 2^42 bytes and is refused.
    const Case cases[] = {
        {3, -2, 32, true, 12}, {3, -2, 8, true, 3},  {5, 4, 24, true, 15}, {0, -2, 32, false, 0},
        {-3, 2, 32, false, 0}, {3, 0, 32, false, 0}, {3, 2, 16, false, 0}, {1 << 20, -(1 << 20), 32, false, 0},
    };
    size_t live = gsgdi::LiveCount();
    for (const Case& c : cases) {
        // Starts as non-null, so that a refused call can be seen to clear it.
        void* bits = reinterpret_cast<void*>(1);
        HBITMAP bm = Dib(c.w, c.h, c.bpp, &bits);
        EXPECT_EQ(bm != nullptr, c.ok) << c.w << "x" << c.h << "x" << c.bpp;
        if (!bm) {
            EXPECT_EQ(bits, nullptr);
            continue;
        }
        BITMAP b;
        ASSERT_EQ(GetObjectA(bm, sizeof(b), &b), int(sizeof(b)));
        EXPECT_EQ(b.bmWidth, c.w);
        EXPECT_EQ(b.bmHeight, c.h < 0 ? -c.h : c.h);
        EXPECT_EQ(b.bmWidthBytes, c.pitch);
        EXPECT_EQ(b.bmBitsPixel, c.bpp);
        EXPECT_EQ(b.bmBits, bits);
        std::vector<uint8_t> zero(size_t(c.pitch) * b.bmHeight, 0);
        EXPECT_EQ(std::memcmp(bits, zero.data(), zero.size()), 0);
        EXPECT_EQ(GetObjectA(bm, sizeof(b) - 1, &b), 0);  // short buffer
        EXPECT_EQ(DeleteObject(bm), TRUE);
        EXPECT_EQ(GetObjectA(bm, sizeof(b), &b), 0);  // gone
    }
    // Neither the deleted bitmaps nor the refused ones may leave an object behind.
    EXPECT_EQ(gsgdi::LiveCount(), live);
}

TEST(GdiMemory, MemoryDcHoldsOneBitmap) {
    size_t live = gsgdi::LiveCount();
    void* bits;
    HBITMAP bm = Dib(4, -4, 32, &bits);
    HDC a = CreateCompatibleDC(nullptr);
    HDC b = CreateCompatibleDC(nullptr);
    ASSERT_NE(a, nullptr);
    // Keeps the bitmap the new DC came with; selecting it again is what frees bm for deletion.
    HGDIOBJ stock = SelectObject(a, bm);
    ASSERT_NE(stock, nullptr);                // the DC's first bitmap
    EXPECT_EQ(SelectObject(b, bm), nullptr);  // already selected into a
    EXPECT_EQ(DeleteObject(bm), FALSE);       // still selected
    EXPECT_EQ(SelectObject(a, stock), bm);
    EXPECT_EQ(DeleteObject(bm), TRUE);
    EXPECT_EQ(SelectObject(a, nullptr), nullptr);
    EXPECT_EQ(DeleteDC(a), TRUE);
    // The first call ended the handle, so a second one must fail.
    EXPECT_EQ(DeleteDC(a), FALSE);
    EXPECT_EQ(DeleteDC(b), TRUE);
    EXPECT_EQ(DeleteObject(nullptr), FALSE);
    EXPECT_EQ(gsgdi::LiveCount(), live);
}

TEST(GdiMemory, BitBltCopiesBetweenMemoryDcs) {
    void *sb, *db;
    HBITMAP src = Dib(4, -3, 32, &sb);
    HBITMAP dst = Dib(5, -5, 32, &db);
    // Every source pixel carries its own index, so a copied value tells where it came from.
    for (int i = 0; i < 12; ++i) static_cast<uint32_t*>(sb)[i] = 0x01000000u * i + i;
    HDC s = CreateCompatibleDC(nullptr), d = CreateCompatibleDC(nullptr);
    HGDIOBJ os = SelectObject(s, src), od = SelectObject(d, dst);
    // Clipped to both bitmaps: 3 x 2 of the source from (1, 1) land at (3, 4).
    EXPECT_EQ(BitBlt(d, 3, 4, 10, 10, s, 1, 1, SRCCOPY), TRUE);
    const uint32_t* out = static_cast<uint32_t*>(db);
    // Source (1, 1) is index 1 * 4 + 1 = 5 and lands at (3, 4). From there the 5 x 5 target has
    // room for 2 columns and 1 row, so just indices 5 and 6 arrive; the two zeros below are the
    // neighbours above and to the left.
    EXPECT_EQ(out[4 * 5 + 3], 0x01000000u * 5 + 5);
    EXPECT_EQ(out[4 * 5 + 4], 0x01000000u * 6 + 6);
    EXPECT_EQ(out[3 * 5 + 3], 0u);
    EXPECT_EQ(out[4 * 5 + 2], 0u);
    // Another depth is refused.
    void* b8;
    HBITMAP eight = Dib(4, -4, 8, &b8);
    HDC e = CreateCompatibleDC(nullptr);
    HGDIOBJ oe = SelectObject(e, eight);
    // The source has 32 bits per pixel and the target 8; the call fails and does not convert.
    EXPECT_EQ(BitBlt(e, 0, 0, 2, 2, s, 0, 0, SRCCOPY), FALSE);
    // The old bitmaps go back first, since DeleteObject refuses one that is still selected.
    SelectObject(s, os);
    SelectObject(d, od);
    SelectObject(e, oe);
    DeleteDC(s);
    DeleteDC(d);
    DeleteDC(e);
    DeleteObject(src);
    DeleteObject(dst);
    DeleteObject(eight);
}

}  // namespace
