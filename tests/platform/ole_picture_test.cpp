// OLE pictures: global memory and the stream on it, and OleLoadPicture
// decoding BMP, JPEG and GIF into a 32-bit bitmap picture, refusing other
// formats with E_NOTIMPL and damaged data with E_FAIL.
#include <gtest/gtest.h>
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <gif_lib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/gdi_objects.h"
#include "win32/gdi.h"
#include "win32/ole.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The stream takes over the memory block (TRUE asks for the block to be freed with it), so the
// caller has only the stream to release. The copy is skipped for empty input, where data() may be
// null.
IStream* StreamOf(const Bytes& bytes) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    void* p = GlobalLock(h);
    if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
    GlobalUnlock(h);
    IStream* s = nullptr;
    CreateStreamOnHGlobal(h, TRUE, &s);
    return s;
}

// One load result flattened to plain values, so nothing in it depends on the picture. After a
// failed load only hr is meaningful; the sizes stay 0 and pixels stays empty.
struct Decoded {
    HRESULT hr = E_FAIL;
    int width = 0, height = 0, bits = 0;
    std::vector<uint32_t> pixels;
};

Decoded Load(const Bytes& bytes) {
    Decoded d;
    IStream* s = StreamOf(bytes);
    IPicture* pic = nullptr;
    d.hr = OleLoadPicture(s, LONG(bytes.size()), FALSE, IID_IPicture, reinterpret_cast<LPVOID*>(&pic));
    // Releasing the stream here also frees the encoded bytes, so everything read below has to come
    // from the picture alone.
    s->Release();
    if (FAILED(d.hr)) {
        EXPECT_EQ(pic, nullptr);
        return d;
    }
    SHORT type = 0;
    pic->get_Type(&type);
    EXPECT_EQ(type, PICTYPE_BITMAP);
    OLE_HANDLE handle = 0;
    pic->get_Handle(&handle);
    BITMAP bm{};
    // On success GetObjectA returns the number of bytes it stored, so the full structure size
    // shows that the handle is a bitmap.
    EXPECT_EQ(GetObjectA(reinterpret_cast<HGDIOBJ>(handle), sizeof bm, &bm), int(sizeof bm));
    d.width = bm.bmWidth;
    d.height = bm.bmHeight;
    d.bits = bm.bmBitsPixel;
    const auto* px = static_cast<const uint32_t*>(bm.bmBits);
    // This takes width * height consecutive 32-bit words, which holds only for 32-bit rows without
    // padding. The copy must come before the Release, because the bitmap goes away with the
    // picture.
    d.pixels.assign(px, px + size_t(bm.bmWidth) * size_t(bm.bmHeight));
    pic->Release();
    return d;
}

// A 24-bit BMP: pixel (x, y) = red x * 50, green y * 50, blue 9.
Bytes Bmp(int w, int h) {
    // BMP rows are padded to a multiple of 4 bytes: for w = 5, 15 bytes become (15 + 3) & ~3 = 16.
    const int stride = (w * 3 + 3) & ~3;
    Bytes b(54 + size_t(stride) * size_t(h), 0);
    // Stores v as four bytes, lowest first, as BMP fields require whatever the host byte order.
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, uint32_t(b.size()));
    // The pixels start after the 14-byte file header and the 40-byte info header.
    put(10, 54);
    put(14, 40);
    put(18, uint32_t(w));
    put(22, uint32_t(h));
    b[26] = 1;
    b[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A positive height means the bottom row is stored first, so y = 0 goes into the last
            // stored row. Each pixel is stored as blue, green, red.
            uint8_t* p = &b[54 + size_t(stride) * size_t(h - 1 - y) + size_t(x) * 3];
            p[0] = 9;
            p[1] = uint8_t(y * 50);
            p[2] = uint8_t(x * 50);
        }
    return b;
}

// Compresses a picture of one flat colour in memory. With jpeg_std_error a fatal libjpeg error
// ends the process, so there is no failure result to check.
Bytes Jpeg(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    // A null buffer with size 0 makes jpeg_mem_dest allocate the output itself, which is why it is
    // released with free below.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; the quality comes after, or the
    // defaults would overwrite it.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(size_t(w) * 3);
    for (int x = 0; x < w; ++x) {
        row[size_t(x) * 3] = r;
        row[size_t(x) * 3 + 1] = g;
        row[size_t(x) * 3 + 2] = b;
    }
    while (c.next_scanline < c.image_height) {
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&c, &p, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // out and size are final only once jpeg_finish_compress has flushed the data.
    Bytes bytes(out, out + size);
    std::free(out);
    return bytes;
}

// Output callback for giflib: appends to the vector passed to EGifOpen as user data. Returning n
// reports that the whole block was written; a smaller count would count as a write error.
int GifWrite(GifFileType* gif, const GifByteType* data, int n) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + n);
    return n;
}

// A 4x3 screen with a 2x2 frame at (1, 1); colour 3 of the frame is
// transparent, the background is colour 0.
Bytes Gif() {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, GifWrite, &error);
    GifColorType colours[4] = {{10, 20, 30}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    // The version goes out with the screen descriptor, so it has to be set before that call.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, 4, 3, 2, 0, map);
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = 3;
    GifByteType ext[4];
    size_t n = EGifGCBToExtension(&gcb, ext);
    // A graphics control block applies to the image that follows it, so it is written before the
    // image descriptor.
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(n), ext);
    // With no colour map of its own, the frame uses the map of the screen.
    EGifPutImageDesc(gif, 1, 1, 2, 2, false, nullptr);
    GifPixelType row0[2] = {1, 2}, row1[2] = {3, 1};
    EGifPutLine(gif, row0, 2);
    EGifPutLine(gif, row1, 2);
    // Closing writes the GIF trailer through GifWrite, so out is complete only after this call.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

TEST(GlobalMemory, StreamsReadSeekAndFreeTheirBlock) {
    HGLOBAL h = GlobalAlloc(GHND, 10);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), 10u);
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[9], 0);
    for (int i = 0; i < 10; ++i) p[i] = uint8_t(i);
    EXPECT_EQ(GlobalUnlock(h), FALSE);  // the count reached 0
    IStream* s = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(h, FALSE, &s), S_OK);
    uint8_t buf[16];
    ULONG got = 0;
    EXPECT_EQ(s->Read(buf, 4, &got), S_OK);
    EXPECT_EQ(got, 4u);
    LARGE_INTEGER move;
    // Two bytes before the end of 10 is position 8, so the next read gets just the bytes 8 and 9.
    move.QuadPart = -2;
    ULARGE_INTEGER at;
    EXPECT_EQ(s->Seek(move, STREAM_SEEK_END, &at), S_OK);
    EXPECT_EQ(at.QuadPart, 8u);
    EXPECT_EQ(s->Read(buf, 16, &got), S_FALSE);  // short read at the end
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(buf[1], 9);
    // The position is now 10, and 20 back would lie before the start of the stream.
    move.QuadPart = -20;
    EXPECT_EQ(s->Seek(move, STREAM_SEEK_CUR, &at), E_INVALIDARG);
    s->Release();
    EXPECT_EQ(GlobalSize(h), 10u);  // not freed with the stream
    EXPECT_EQ(GlobalFree(h), nullptr);
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_EQ(CreateStreamOnHGlobal(h, FALSE, &s), E_INVALIDARG);
}

TEST(OlePicture, DecodesBmpJpegAndGifIntoBitmaps) {
    // Taken before the first load, so that a bitmap left behind by any of the three shows up in
    // the last check.
    const size_t live = gsgdi::LiveCount();
    Decoded bmp = Load(Bmp(5, 3));
    ASSERT_EQ(bmp.hr, S_OK);
    EXPECT_EQ(bmp.width, 5);
    EXPECT_EQ(bmp.height, 3);
    EXPECT_EQ(bmp.bits, 32);
    // Index 14 is pixel (4, 2): red 4 * 50 = 0xC8, green 2 * 50 = 0x64, blue 9, opaque alpha.
    EXPECT_EQ(bmp.pixels[size_t(2 * 5 + 4)], 0xFFC86409u);  // top-down rows

    Decoded jpeg = Load(Jpeg(17, 9, 200, 100, 50));
    ASSERT_EQ(jpeg.hr, S_OK);
    EXPECT_EQ(jpeg.width, 17);
    EXPECT_EQ(jpeg.height, 9);
    // JPEG is lossy, so the colours may be off by up to 4, while alpha must be exact.
    for (uint32_t p : jpeg.pixels) {
        ASSERT_EQ(p >> 24, 0xFFu);
        ASSERT_NEAR(int(p >> 16 & 255), 200, 4);
        ASSERT_NEAR(int(p >> 8 & 255), 100, 4);
        ASSERT_NEAR(int(p & 255), 50, 4);
    }

    Decoded gif = Load(Gif());
    ASSERT_EQ(gif.hr, S_OK);
    EXPECT_EQ(gif.width, 4);
    EXPECT_EQ(gif.height, 3);
    // Colour 0 (10, 20, 30) is 0x0A141E. It fills the screen around the frame and also shows
    // through at (1, 2), where the frame has the transparent colour 3.
    const uint32_t bg = 0xFF0A141E, red = 0xFFFF0000, green = 0xFF00FF00;
    EXPECT_EQ(gif.pixels, (std::vector<uint32_t>{bg, bg, bg, bg, bg, red, green, bg, bg, bg, red, bg}));
    EXPECT_EQ(gsgdi::LiveCount(), live);  // each picture's bitmap went with it
}

TEST(OlePicture, OtherFormatsAndDamagedDataAreRefused) {
    const Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13};
    EXPECT_EQ(Load(png).hr, E_NOTIMPL);
    // Empty data has no signature to recognise, so it counts as an unknown format and not as a
    // damaged picture.
    EXPECT_EQ(Load({}).hr, E_NOTIMPL);
    Bytes jpeg = Jpeg(8, 8, 1, 2, 3);
    // The start of the file survives the cut, so the format is still recognised and the failure
    // comes from decoding.
    jpeg.resize(jpeg.size() / 3);
    EXPECT_EQ(Load(jpeg).hr, E_FAIL);
    Bytes gif = Gif();
    // 14 bytes hold the 6-byte signature, the 7-byte screen descriptor and a single byte of the
    // colour table.
    gif.resize(14);
    EXPECT_EQ(Load(gif).hr, E_FAIL);
    Bytes bmp = Bmp(4, 4);
    // Both headers (54 bytes) stay whole, but only 6 of the 48 pixel bytes remain.
    bmp.resize(60);
    EXPECT_EQ(Load(bmp).hr, E_FAIL);

    IStream* s = StreamOf(Bmp(2, 2));
    // Starts non-null so that the check below proves the refused call cleared it.
    void* out = reinterpret_cast<void*>(1);
    const IID other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(OleLoadPicture(s, 0, FALSE, other, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    // Size 0 reads the rest of the stream.
    IPicture* pic = nullptr;
    // This is the stream of the refused call above, so that call must not have used up the data.
    EXPECT_EQ(OleLoadPicture(s, 0, FALSE, IID_IPicture, reinterpret_cast<LPVOID*>(&pic)), S_OK);
    ASSERT_NE(pic, nullptr);
    OLE_XSIZE_HIMETRIC w = 0;
    pic->get_Width(&w);
    // There are 2540 HIMETRIC units to the inch: 2 * 2540 / 96 = 52.9, cut down to 52.
    EXPECT_EQ(w, 52);  // 2 pixels at 96 dots per inch
    pic->Release();
    s->Release();
}

}  // namespace
