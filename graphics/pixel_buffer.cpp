#include "graphics/pixel_buffer.h"

#include <cstdlib>
#include <cstring>

#include "gs/platform_ext.h"
#include "win32/kernel.h"

namespace {

constexpr size_t kInfoBytes32 = sizeof(BITMAPINFOHEADER);
constexpr size_t kInfoBytesTable = sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD);

}  // namespace

int64_t GsPixelBytes(int width, int height, int bpp) {
    if (width < 0 || height < 0) return -1;
    if (bpp != 8 && bpp != 24 && bpp != 32) return -1;
    // Each side alone within the budget, so the product cannot overflow.
    if (width > kGsMaxPixelBytes || height > kGsMaxPixelBytes) return -1;
    int64_t bytes = int64_t(width) * (bpp / 8) * int64_t(height);
    if (bytes > kGsMaxPixelBytes) return -1;
    return bytes;
}

CGsPixelBuffer::~CGsPixelBuffer() { ClearAll(); }

void CGsPixelBuffer::Free() { ClearAll(); }

HDC CGsPixelBuffer::GetDC() { return nullptr; }

int CGsPixelBuffer::Create(int, int, int) { return 0; }

int CGsPixelBuffer::MakeInfo(int w, int h, int bpp) {
    size_t size = bpp == 32 ? kInfoBytes32 : kInfoBytesTable;
    info = static_cast<BITMAPINFO*>(std::calloc(1, size));
    if (!info) return 0;
    BITMAPINFOHEADER& hd = info->bmiHeader;
    hd.biSize = sizeof(BITMAPINFOHEADER);
    hd.biWidth = w;
    hd.biHeight = -h;  // top-down
    hd.biPlanes = 1;
    hd.biBitCount = static_cast<WORD>(bpp);
    hd.biCompression = BI_RGB;
    if (bpp == 8) {
        for (int i = 0; i < 256; ++i) {
            RGBQUAD& q = info->bmiColors[i];
            q.rgbBlue = q.rgbGreen = q.rgbRed = static_cast<BYTE>(i);
            q.rgbReserved = 0;
        }
    }
    return 1;
}

void CGsPixelBuffer::TakePages() {
    const int64_t bytes = int64_t(pitch) * height;
    if (bits && bytes >= kGsPagedPixelBytes) GsTakePages(bits, size_t(bytes));
}

void CGsPixelBuffer::SetSizes(int w, int h, int bpp) {
    width = w;
    height = h;
    depthCopy = bpp;
    depth = bpp;
    pitch = w * (bpp / 8);
}

void CGsPixelBuffer::ClearPixels() {
    std::free(info);
    info = nullptr;
    bits = nullptr;
    width = height = pitch = depthCopy = depth = 0;
}

void CGsPixelBuffer::ClearAll() {
    ClearPixels();
    colorKey = 0;
    std::memset(&header, 0, sizeof(header));
}

// ---- Heap memory ----

CGsMemoryDib::~CGsMemoryDib() { CGsMemoryDib::Free(); }

void CGsMemoryDib::Free() {
    if (m_paged)
        VirtualFree(bits, 0, MEM_RELEASE);
    else
        std::free(bits);
    bits = nullptr;
    m_paged = false;
    m_spare = 0;
    m_bytes = 0;
    ClearAll();
}

int CGsMemoryDib::KeepPages(uint8_t* pages, int64_t length, size_t clearBytes, int w, int h, int bpp,
                            size_t spareBytes) {
    bits = nullptr;
    ClearAll();
    if (!MakeInfo(w, h, bpp)) {
        VirtualFree(pages, 0, MEM_RELEASE);
        Free();
        return 0;
    }
    std::memset(pages, 0, clearBytes);
    bits = pages;
    m_bytes = length;
    m_spare = spareBytes;
    SetSizes(w, h, bpp);
    return 1;
}

int CGsMemoryDib::Create(int w, int h, int bpp) { return CreateWithSpare(w, h, bpp, 0); }

int CGsMemoryDib::CreateWithSpare(int w, int h, int bpp, size_t spareBytes) {
    const int64_t pixelBytes = GsPixelBytes(w, h, bpp);
    if (pixelBytes < 0 || spareBytes > size_t(kGsMaxPixelBytes)) {
        Free();
        return 0;
    }
    const int64_t bytes = pixelBytes + int64_t(spareBytes);
    // A store of its own made again at a like size (as long, up to twice as
    // long) keeps its pages: a screen's sheet made anew each time it opens, a
    // picture decoded into the surface of one let go. They are cleared as
    // new ones start.
    if (m_paged && bits && bytes >= kGsPagedPixelBytes && bytes <= m_bytes && m_bytes - bytes <= bytes)
        return KeepPages(bits, m_bytes, size_t(bytes), w, h, bpp, spareBytes);  // the pages' whole length
    // One up to twice as long grows its pages: only the new part is fresh.
    if (m_paged && bits && bytes > m_bytes && bytes - m_bytes <= m_bytes) {
        const int64_t oldBytes = m_bytes;
        if (auto* grown = static_cast<uint8_t*>(GsResizeRegion(bits, size_t(bytes))))
            return KeepPages(grown, bytes, size_t(oldBytes), w, h, bpp, spareBytes);
    }
    Free();
    if (!MakeInfo(w, h, bpp)) return 0;
    // A width or height of 0 makes an empty surface: sizes, no pixels.
    // Large stores (pictures, screens) are pages of their own, so that a
    // picture let go gives its memory back at once; both forms start zeroed.
    m_paged = bytes >= kGsPagedPixelBytes;
    if (m_paged)
        bits = static_cast<uint8_t*>(
            VirtualAlloc(nullptr, static_cast<SIZE_T>(bytes), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    else if (bytes > 0)
        bits = static_cast<uint8_t*>(std::calloc(1, static_cast<size_t>(bytes)));
    if (bytes > 0 && !bits) {
        Free();
        return 0;
    }
    m_spare = spareBytes;
    m_bytes = bytes;
    SetSizes(w, h, bpp);
    return 1;
}

// ---- DIB section in a memory DC ----

CGsDibSection::~CGsDibSection() { CGsDibSection::Free(); }

void CGsDibSection::Free() {
    if (memDC) {
        if (oldBitmap) SelectObject(memDC, oldBitmap);
        DeleteDC(memDC);
    }
    if (bitmap) DeleteObject(bitmap);
    memDC = nullptr;
    bitmap = nullptr;
    oldBitmap = nullptr;
    // The bits belonged to the bitmap; the sizes go with them, so nothing
    // sees a size without pixels. The colour key and the image header (with
    // its anchors) stay until the destructor.
    ClearPixels();
}

HDC CGsDibSection::GetDC() { return memDC; }

int CGsDibSection::Create(int w, int h, int bpp) {
    Free();
    if (GsPixelBytes(w, h, bpp) < 0) return 0;
    if (!MakeInfo(w, h, bpp)) return 0;
    void* pixels = nullptr;
    bitmap = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (bitmap) memDC = CreateCompatibleDC(nullptr);
    if (memDC) oldBitmap = SelectObject(memDC, bitmap);
    if (!bitmap || !memDC || !oldBitmap || !pixels) {
        Free();
        return 0;
    }
    bits = static_cast<uint8_t*>(pixels);
    SetSizes(w, h, bpp);
    return 1;
}

RGBQUAD* GsGetPalette(CGsPixelBuffer* buffer) {
    if (!buffer || !buffer->info || buffer->depth != 8) return nullptr;
    return buffer->info->bmiColors;
}
