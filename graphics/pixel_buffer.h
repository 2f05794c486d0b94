// CGsPixelBuffer: the pixel store of a surface, either plain memory
// (CGsMemoryDib) or a DIB section selected into a memory DC (CGsDibSection).
// Rows run top-down with pitch = width x bytes per pixel and no padding.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/image_header.h"
#include "win32/gdi.h"

// Largest pixel store a buffer accepts, in bytes.
constexpr int64_t kGsMaxPixelBytes = int64_t(256) << 20;

// Byte size of a width x height x bpp store (0 when a size is 0), or -1
// when a size is negative, the depth is not 8, 24 or 32, or it exceeds the
// budget.
int64_t GsPixelBytes(int width, int height, int bpp);

class CGsPixelBuffer {
public:
    CGsPixelBuffer() = default;
    virtual ~CGsPixelBuffer();                           // slot 0
    virtual void Free();                                 // slot 1
    virtual HDC GetDC();                                 // slot 2
    virtual int Create(int width, int height, int bpp);  // slot 3 -> 1/0

    // The pages of large pixels made resident now, for a caller about to
    // write all of them: their first writes then take no fault each.
    void TakePages();

    CGsPixelBuffer(const CGsPixelBuffer&) = delete;
    CGsPixelBuffer& operator=(const CGsPixelBuffer&) = delete;

    BITMAPINFO* info = nullptr;  // owned; 40 bytes, or 1,064 with a colour table
    uint8_t* bits = nullptr;     // top row
    int32_t width = 0;
    int32_t height = 0;
    int32_t writtenWidth = 0;  // width the BMP writer uses (0 = width)
    int32_t pitch = 0;
    int32_t depthCopy = 0;
    int32_t depth = 0;
    uint32_t colorKey = 0;
    GsImageHeader header{};

protected:
    // Allocates and fills the info header for width x height x bpp.
    int MakeInfo(int width, int height, int bpp);
    // Sets the sizes once the pixels exist.
    void SetSizes(int width, int height, int bpp);
    // Frees the info header, forgets the bits and clears the sizes.
    void ClearPixels();
    // The same, and clears the colour key and the image header.
    void ClearAll();
};

// Stores of at least this many bytes are pages of their own (VirtualAlloc),
// given back to the system when freed; smaller ones come from the heap.
constexpr int64_t kGsPagedPixelBytes = 64 * 1024;

class CGsMemoryDib : public CGsPixelBuffer {
public:
    ~CGsMemoryDib() override;
    void Free() override;
    int Create(int width, int height, int bpp) override;
    // The same, with spareBytes more of the store's own past the last row:
    // room a reader may use as scratch while it fills the rows.
    int CreateWithSpare(int width, int height, int bpp, size_t spareBytes);
    size_t SpareBytes() const { return m_spare; }

private:
    // Makes `pages` (length bytes long, its first clearBytes cleared) the
    // store of a surface of the sizes; 0, with everything let go, when the
    // sizes are refused.
    int KeepPages(uint8_t* pages, int64_t length, size_t clearBytes, int width, int height, int bpp, size_t spareBytes);

    bool m_paged = false;  // the bits are pages of their own
    size_t m_spare = 0;
    int64_t m_bytes = 0;  // the length of the pages of the bits
};

class CGsDibSection : public CGsPixelBuffer {
public:
    ~CGsDibSection() override;
    void Free() override;
    HDC GetDC() override;
    int Create(int width, int height, int bpp) override;

    HDC memDC = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ oldBitmap = nullptr;
};

// Colour table of an 8-bit buffer; null for other depths or without a header.
RGBQUAD* GsGetPalette(CGsPixelBuffer* buffer);
