// OLE pictures of the seam: movable global memory, a stream over it, and
// OleLoadPicture, which decodes BMP (SDL), JPEG (libjpeg-turbo) and GIF
// (giflib, first frame over the logical screen) into a 32-bit top-down DIB
// section held by a bitmap picture. Other formats give E_NOTIMPL.
//
// libjpeg reports errors by longjmp: the decoding function holds no object
// with a destructor, and its state lives in a plain struct.
#include <SDL.h>
#include <gif_lib.h>
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "win32/gdi.h"
#include "win32/ole.h"

namespace {

// ---- global memory ----

struct GlobalBlock {
    // GlobalLock hands out this vector's buffer, so a pointer from it holds only until a stream
    // Write makes the block grow, which may move the bytes.
    std::vector<uint8_t> bytes;
    // Counted only for GlobalUnlock's answer; GlobalFree does not look at it.
    int locks = 0;
};

// One mutex guards the set of blocks, the bytes in them and the positions of the streams over
// them. It is not recursive: code that holds it must not call a Global* function, since each of
// those takes it again.
std::mutex& GlobalLockMutex() {
    static std::mutex m;
    return m;
}
std::unordered_set<GlobalBlock*>& Blocks() {
    static std::unordered_set<GlobalBlock*> blocks;
    return blocks;
}
// The caller holds GlobalLockMutex. The handle is looked up by its address before anything behind
// it is read, so an unknown or already freed handle gives null and is never dereferenced.
GlobalBlock* FindBlock(HGLOBAL h) {
    auto* b = static_cast<GlobalBlock*>(h);
    return Blocks().count(b) ? b : nullptr;
}

// Largest picture the loader makes, in bytes.
constexpr int64_t kMaxPictureBytes = int64_t(256) << 20;

constexpr IID kIidUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// ---- the stream ----

class HGlobalStream final : public IStream {
public:
    // Keeps the handle and not the block: each Read, Write and Seek looks it up again, and gives
    // E_FAIL once the memory has been freed. The creator holds the first reference.
    HGlobalStream(HGLOBAL memory, bool deleteOnRelease) : m_memory(memory), m_delete(deleteOnRelease) {}
    HRESULT QueryInterface(REFIID, void** out) override {
        if (out) *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        // The count is copied because the member is gone after delete. GlobalFree takes the mutex,
        // so the last Release must not come from code that holds it.
        ULONG n = --m_refs;
        if (n == 0) {
            if (m_delete) GlobalFree(m_memory);
            delete this;
        }
        return n;
    }
    HRESULT Read(void* buffer, ULONG count, ULONG* read) override {
        std::lock_guard<std::mutex> g(GlobalLockMutex());
        GlobalBlock* b = FindBlock(m_memory);
        if (read) *read = 0;
        if (!b) return E_FAIL;
        // Seek may leave the position past the end; then nothing is left and the subtraction must
        // not wrap. With 10 bytes and position 8, a Read of 4 copies 2, reports 2 and returns
        // S_FALSE.
        uint64_t left = m_position < b->bytes.size() ? b->bytes.size() - m_position : 0;
        ULONG n = static_cast<ULONG>(std::min<uint64_t>(left, count));
        if (n) std::memcpy(buffer, b->bytes.data() + m_position, n);
        m_position += n;
        if (read) *read = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Write(const void* buffer, ULONG count, ULONG* written) override {
        std::lock_guard<std::mutex> g(GlobalLockMutex());
        GlobalBlock* b = FindBlock(m_memory);
        if (written) *written = 0;
        if (!b) return E_FAIL;
        // The block only grows, and a gap left by Seek reads as zero. Writing 2 bytes at position
        // 6 of a 4-byte block makes it 8 long, with bytes 4 and 5 zero.
        if (m_position + count > b->bytes.size()) b->bytes.resize(m_position + count);
        if (count) std::memcpy(b->bytes.data() + m_position, buffer, count);
        m_position += count;
        if (written) *written = count;
        return S_OK;
    }
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
        std::lock_guard<std::mutex> g(GlobalLockMutex());
        GlobalBlock* b = FindBlock(m_memory);
        if (!b) return E_FAIL;
        // An unknown origin becomes -1, which the next check refuses together with a move to
        // before the start. The position is unchanged on failure.
        int64_t base = origin == STREAM_SEEK_SET   ? 0
                       : origin == STREAM_SEEK_CUR ? int64_t(m_position)
                       : origin == STREAM_SEEK_END ? int64_t(b->bytes.size())
                                                   : -1;
        if (base < 0 || base + move.QuadPart < 0) return E_INVALIDARG;
        m_position = uint64_t(base + move.QuadPart);
        if (position) position->QuadPart = m_position;
        return S_OK;
    }

private:
    HGLOBAL m_memory;
    bool m_delete;
    std::atomic<ULONG> m_refs{1};
    uint64_t m_position = 0;
};

// ---- the picture ----

class BitmapPicture final : public IPicture {
public:
    // Takes over the bitmap: the last Release deletes it.
    BitmapPicture(HBITMAP bitmap, int width, int height) : m_bitmap(bitmap), m_width(width), m_height(height) {}
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (iid == IID_IPicture || iid == kIidUnknown) {
            // This reference belongs to the caller, who must Release it.
            AddRef();
            *out = static_cast<IPicture*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        ULONG n = --m_refs;
        if (n == 0) {
            DeleteObject(m_bitmap);
            delete this;
        }
        return n;
    }
    HRESULT get_Handle(OLE_HANDLE* handle) override {
        // No ownership passes with the handle; it is good only while the picture is referenced.
        if (!handle) return E_POINTER;
        *handle = reinterpret_cast<OLE_HANDLE>(m_bitmap);
        return S_OK;
    }
    HRESULT get_Type(SHORT* type) override {
        if (!type) return E_POINTER;
        *type = PICTYPE_BITMAP;
        return S_OK;
    }
    // HIMETRIC at 96 dots per inch: 2540 / 96 per pixel.
    HRESULT get_Width(OLE_XSIZE_HIMETRIC* width) override {
        // Multiplied in 64 bits before the division, which rounds down: 640 pixels give 1625600 /
        // 96 = 16933.
        if (!width) return E_POINTER;
        *width = static_cast<LONG>(int64_t(m_width) * 2540 / 96);
        return S_OK;
    }
    HRESULT get_Height(OLE_YSIZE_HIMETRIC* height) override {
        if (!height) return E_POINTER;
        *height = static_cast<LONG>(int64_t(m_height) * 2540 / 96);
        return S_OK;
    }

private:
    HBITMAP m_bitmap;
    int m_width;
    int m_height;
    std::atomic<ULONG> m_refs{1};
};

// A 32-bit top-down DIB section; *bits receives its pixels.
HBITMAP MakeBitmap(int width, int height, uint8_t** bits) {
    // Widened before multiplying, as the product can pass 32 bits: 65535 x 65535 x 4 is over 17
    // thousand million. 8192 x 8192 is exactly the limit and still allowed.
    if (width <= 0 || height <= 0 || int64_t(width) * height * 4 > kMaxPictureBytes) return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // Negative height puts the top row first. The decoders rely on that, and on 32-bit rows having
    // no padding: row y starts at y * width * 4.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    HBITMAP bm = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    *bits = static_cast<uint8_t*>(pixels);
    return bm;
}

// ---- BMP through SDL ----

HBITMAP DecodeBmp(const uint8_t* data, size_t size, int* w, int* h) {
    if (size > size_t(INT32_MAX)) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (!rw) return nullptr;
    // The 1 makes SDL close the stream itself, on failure too, so rw must not be used or freed
    // after this.
    SDL_Surface* loaded = SDL_LoadBMP_RW(rw, 1);
    if (!loaded) return nullptr;
    // On a little-endian machine ARGB8888 lies in memory as blue, green, red, alpha, the order of
    // the DIB's pixels, so whole rows can be copied.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!argb) return nullptr;
    uint8_t* bits = nullptr;
    HBITMAP bm = MakeBitmap(argb->w, argb->h, &bits);
    if (bm) {
        SDL_LockSurface(argb);
        // Row by row because the surface's pitch may be wider than its pixels, while the DIB's
        // rows are packed.
        for (int y = 0; y < argb->h; ++y)
            std::memcpy(bits + size_t(y) * size_t(argb->w) * 4,
                        static_cast<uint8_t*>(argb->pixels) + size_t(y) * size_t(argb->pitch), size_t(argb->w) * 4);
        SDL_UnlockSurface(argb);
        *w = argb->w;
        *h = argb->h;
    }
    SDL_FreeSurface(argb);
    return bm;
}

// ---- JPEG through libjpeg-turbo ----

struct JpegError {
    // Must stay the first member: JpegFail turns libjpeg's pointer to the manager back into a
    // JpegError.
    jpeg_error_mgr manager;
    jmp_buf jump;
};

struct JpegState {
    jpeg_decompress_struct info;
    JpegError error;
    const uint8_t* data;
    size_t size;
    HBITMAP bitmap;
    int width;
    int height;
};

// libjpeg requires that error_exit never returns, and its default one ends the process. This one
// jumps back to the setjmp in JpegDecode.
void JpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
// Keeps libjpeg's messages off stderr. Warnings do not stop the decoding; only error_exit does.
void JpegMessage(j_common_ptr) {}

// Decodes into a new bitmap; 0 after any decoder error (the bitmap made so
// far stays in the state for the caller to delete).
int JpegDecode(JpegState* st) {
    // Comes before the first libjpeg call that can fail. After a jump only the return happens
    // here, and what must survive is in the state, not in locals.
    if (setjmp(st->error.jump)) return 0;
    jpeg_create_decompress(&st->info);
    jpeg_mem_src(&st->info, st->data, static_cast<unsigned long>(st->size));
    jpeg_read_header(&st->info, TRUE);
    // Set between the two calls: reading the header puts a default here, and starting the
    // decompression fixes the output format and size.
    st->info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&st->info);
    uint8_t* bits = nullptr;
    // Stored in the state at once, so that DecodeJpeg can delete it if a later scanline jumps out.
    st->bitmap = MakeBitmap(int(st->info.output_width), int(st->info.output_height), &bits);
    if (!st->bitmap || st->info.output_components != 4) return 0;
    while (st->info.output_scanline < st->info.output_height) {
        JSAMPROW row = bits + size_t(st->info.output_scanline) * st->info.output_width * 4;
        jpeg_read_scanlines(&st->info, &row, 1);
    }
    jpeg_finish_decompress(&st->info);
    st->width = int(st->info.output_width);
    st->height = int(st->info.output_height);
    return 1;
}

HBITMAP DecodeJpeg(const uint8_t* data, size_t size, int* w, int* h) {
    // Zeroed, so that the bitmap is null and the size 0 if decoding fails before they are set.
    auto* st = static_cast<JpegState*>(std::calloc(1, sizeof(JpegState)));
    if (!st) return nullptr;
    // The error manager must be in place before jpeg_create_decompress, which may already report
    // an error through it.
    st->info.err = jpeg_std_error(&st->error.manager);
    st->error.manager.error_exit = JpegFail;
    st->error.manager.output_message = JpegMessage;
    st->data = data;
    st->size = size;
    int ok = JpegDecode(st);
    // Runs after success and failure alike, as a jump leaves libjpeg's memory allocated.
    jpeg_destroy_decompress(&st->info);
    HBITMAP bm = st->bitmap;
    if (!ok && bm) {
        DeleteObject(bm);
        bm = nullptr;
    }
    *w = st->width;
    *h = st->height;
    std::free(st);
    return bm;
}

// ---- GIF through giflib ----

struct GifInput {
    const uint8_t* data;
    size_t size;
    size_t position;
};

int GifRead(GifFileType* gif, GifByteType* out, int count) {
    auto* in = static_cast<GifInput*>(gif->UserData);
    // Clamped to what is left, so position never passes size and the subtraction cannot wrap. At
    // the end of the data giflib gets a short count and reports a read error.
    size_t n = std::min<size_t>(size_t(std::max(count, 0)), in->size - in->position);
    std::memcpy(out, in->data + in->position, n);
    in->position += n;
    return static_cast<int>(n);
}

HBITMAP DecodeGif(const uint8_t* data, size_t size, int* w, int* h) {
    GifInput in{data, size, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&in, GifRead, &error);
    if (!gif) return nullptr;
    HBITMAP bm = nullptr;
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0 && gif->SWidth > 0 && gif->SHeight > 0) {
        const SavedImage& frame = gif->SavedImages[0];
        // A frame's own colour table goes before the global one; with neither, no bitmap is made.
        const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
        GraphicsControlBlock control{};
        // Stays when the first frame has no graphics control block. It is negative, so no pixel
        // index equals it.
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, 0, &control);
        uint8_t* bits = nullptr;
        if (map && (bm = MakeBitmap(gif->SWidth, gif->SHeight, &bits))) {
            // Packs an opaque pixel: red 0x12, green 0x34, blue 0x56 give 0xFF123456. An index
            // outside the table gives opaque black.
            auto colour = [&](int index) -> uint32_t {
                if (index < 0 || index >= map->ColorCount) return 0xFF000000u;
                const GifColorType& c = map->Colors[index];
                return 0xFF000000u | uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
            };
            const uint32_t background = gif->SColorMap ? colour(gif->SBackGroundColor) : 0xFF000000u;
            auto* pixels = reinterpret_cast<uint32_t*>(bits);
            // Filled first because the frame may cover only part of the screen and its transparent
            // pixels are skipped below.
            std::fill(pixels, pixels + size_t(gif->SWidth) * size_t(gif->SHeight), background);
            const GifImageDesc& d = frame.ImageDesc;
            for (int y = 0; y < d.Height; ++y) {
                // The frame may reach past the screen and is clipped per pixel. With Left 5, Width
                // 10 and a screen 12 wide, columns 0 to 6 land on 5 to 11 and the rest are
                // dropped.
                int64_t sy = int64_t(d.Top) + y;
                if (sy < 0 || sy >= gif->SHeight) continue;
                for (int x = 0; x < d.Width; ++x) {
                    int64_t sx = int64_t(d.Left) + x;
                    if (sx < 0 || sx >= gif->SWidth) continue;
                    // The raster's rows are as wide as the frame, not the screen.
                    int index = frame.RasterBits[size_t(y) * size_t(d.Width) + size_t(x)];
                    if (index == control.TransparentColor) continue;
                    pixels[size_t(sy) * size_t(gif->SWidth) + size_t(sx)] = colour(index);
                }
            }
            *w = gif->SWidth;
            *h = gif->SHeight;
        }
    }
    // Frees the frame and the colour tables, so it must follow the last use of map and frame.
    DGifCloseFile(gif, &error);
    return bm;
}

}  // namespace

// The flags are ignored; the memory is always zeroed. More than 1 GiB (four times the picture
// limit) is refused with null.
HGLOBAL GlobalAlloc(UINT, SIZE_T bytes) {
    if (bytes > SIZE_T(kMaxPictureBytes) * 4) return nullptr;
    auto* b = new GlobalBlock;
    b->bytes.assign(bytes, 0);
    std::lock_guard<std::mutex> g(GlobalLockMutex());
    Blocks().insert(b);
    return b;
}

LPVOID GlobalLock(HGLOBAL memory) {
    std::lock_guard<std::mutex> g(GlobalLockMutex());
    GlobalBlock* b = FindBlock(memory);
    if (!b) return nullptr;
    ++b->locks;
    return b->bytes.empty() ? nullptr : b->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL memory) {
    std::lock_guard<std::mutex> g(GlobalLockMutex());
    GlobalBlock* b = FindBlock(memory);
    if (!b || b->locks == 0) return FALSE;
    // TRUE means still locked. After two locks the first unlock gives TRUE and the second FALSE,
    // the same answer as for an unknown handle.
    return --b->locks > 0 ? TRUE : FALSE;
}

SIZE_T GlobalSize(HGLOBAL memory) {
    std::lock_guard<std::mutex> g(GlobalLockMutex());
    GlobalBlock* b = FindBlock(memory);
    return b ? b->bytes.size() : 0;
}

HGLOBAL GlobalFree(HGLOBAL memory) {
    std::lock_guard<std::mutex> g(GlobalLockMutex());
    GlobalBlock* b = FindBlock(memory);
    // As in Win32, null means freed and the handle itself comes back on failure.
    if (!b) return memory;
    Blocks().erase(b);
    delete b;
    return nullptr;
}

HRESULT CreateStreamOnHGlobal(HGLOBAL memory, BOOL deleteOnRelease, LPSTREAM* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // A new block starts empty and grows with Write. GlobalAlloc takes the mutex itself, so only
    // the other branch locks here.
    if (!memory) {
        memory = GlobalAlloc(GMEM_MOVEABLE, 0);
        if (!memory) return E_OUTOFMEMORY;
    } else {
        std::lock_guard<std::mutex> g(GlobalLockMutex());
        if (!FindBlock(memory)) return E_INVALIDARG;
    }
    *out = new HGlobalStream(memory, deleteOnRelease != FALSE);
    return S_OK;
}

// Reads from the stream's current position. A positive size is the most to read; 0 reads to the
// end.
HRESULT OleLoadPicture(LPSTREAM stream, LONG size, BOOL, REFIID iid, LPVOID* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!stream || size < 0) return E_INVALIDARG;
    if (!(iid == IID_IPicture || iid == kIidUnknown)) return E_NOINTERFACE;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    for (;;) {
        ULONG want = sizeof chunk;
        // With size 100000 the full reads ask for 65536, then 34464, then 0, which ends the loop.
        if (size > 0) want = ULONG(std::min<uint64_t>(want, uint64_t(size) - bytes.size()));
        if (want == 0) break;
        ULONG got = 0;
        // A failed read ends the loop like the end of the data; the bytes so far still go to a
        // decoder.
        if (FAILED(stream->Read(chunk, want, &got)) || got == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (bytes.size() > size_t(kMaxPictureBytes)) return E_FAIL;
    }
    const uint8_t* d = bytes.data();
    const size_t n = bytes.size();
    int w = 0, h = 0;
    HBITMAP bm = nullptr;
    // The format is chosen by the leading bytes alone. An empty stream matches none and gives
    // E_NOTIMPL.
    if (n >= 2 && d[0] == 'B' && d[1] == 'M') {
        bm = DecodeBmp(d, n, &w, &h);
    } else if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) {
        bm = DecodeJpeg(d, n, &w, &h);
    } else if (n >= 6 && std::memcmp(d, "GIF8", 4) == 0) {
        bm = DecodeGif(d, n, &w, &h);
    } else {
        return E_NOTIMPL;
    }
    // The format was known but its decoder failed or the picture was too large. Otherwise the new
    // picture owns the bitmap, and its first reference goes to the caller.
    if (!bm) return E_FAIL;
    *out = static_cast<IPicture*>(new BitmapPicture(bm, w, h));
    return S_OK;
}
