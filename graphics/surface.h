// CGsSurface: the drawing surface of the graphics library. It owns a pixel
// buffer, a font record, a drawing origin and a clip rectangle, and refers to
// the process-wide blit engine that performs every pixel operation.
//
// The virtual operations stand in their fixed slot order (the comment before
// each gives the slot). Rectangles are half-open (right and bottom exclusive).
#pragma once

#include <cstdint>

#include "graphics/font.h"
#include "graphics/pixel_buffer.h"
#include "win32/gdi.h"

class CGsBlitEngine;
class CGsPackFile;
struct GsBlitParam;

// What stretched drawing gets from a surface's clip: the starting sub-pixel
// position of the first drawn pixel (units of 2^-32) and the source steps per
// destination pixel (32.32 fixed point).
struct GsStretchStep {
    uint32_t xFraction;
    uint32_t yFraction;
    uint64_t xStep;
    uint64_t yStep;
};

// The process-wide blit engine every surface refers to.
CGsBlitEngine* GsGetBlitEngine();

class CGsSurface {
public:
    // dibSection 1: the pixels live in a DIB section with a memory DC;
    // any other value: plain memory.
    explicit CGsSurface(int dibSection = 0);

    CGsSurface(const CGsSurface&) = delete;
    CGsSurface& operator=(const CGsSurface&) = delete;

    /* 0 */ virtual int AddRef();
    /* 1 */ virtual int Release();
    /* 2 */ virtual int GetWidth();
    /* 3 */ virtual int GetHeight();
    /* 4 */ virtual int GetPitch();
    /* 5 */ virtual int GetBitCount();
    /* 6 */ virtual uint8_t* GetBits();
    /* 7 */ virtual const uint8_t* GetBits() const;
    /* 8 */ virtual HDC GetDC();
    /* 9 */ virtual uint32_t GetColorKey();
    /* 10 */ virtual void SetColorKeyFromPixel(int x, int y);
    /* 11 */ virtual void SetColorKey(uint32_t value);
    /* 12 */ virtual uint32_t GetPixel(int x, int y, int withAlpha);
    /* 13 */ virtual void SetPixel(int x, int y, uint32_t value);
    /* 14 */ virtual int Create(int width, int height, int bpp);
    /* 15 */ virtual int LoadBmp(const char* path, int bpp);
    /* 16 */ virtual int LoadPicture(const char* path, int bpp);
    /* 17 */ virtual int LoadBmpFromMemory(const void* data, size_t size, int bpp);
    /* 18 */ virtual int LoadDib(const void* packedDib, size_t size, int bpp);
    /* 19 */ virtual int LoadImage(const char* path, int bpp);
    /* 20 */ virtual int LoadImageFromMemory(const void* data, size_t size, int bpp);
    /* 21 */ virtual int LoadImageFromPack(const char* entryName, CGsPackFile* pack, int bpp);
    /* 22 */ virtual int SaveBmp(const char* path, int bpp);
    /* 23 */ virtual int SaveBmpToMemory(void* buffer, size_t capacity, int bpp);
    /* 24 */ virtual int SaveBmpWithAnchors(const char* path, int bpp);
    /* 25 */ virtual void FreeBuffer();
    /* 26 */ virtual int GetByteSize();
    /* 27 */ virtual int GetBmpSize(DWORD* sizeOut);
    /* 28 */ virtual int GetImageSize(DWORD* sizeOut);
    /* 29 */ virtual void GetRect(RECT* out);
    /* 30 */ virtual void SetOrigin(int x, int y);
    /* 31 */ virtual POINT* GetOrigin(POINT* out);
    /* 32 */ virtual void SetClipRect(const RECT* rect);
    /* 33 */ virtual void GetClipRect(RECT* out);
    /* 34 */ virtual int ClipRect(RECT* rect);
    /* 35 */ virtual int Blt(const RECT* dstRect, CGsSurface* src, const RECT* srcRect, const GsBlitParam* param);
    /* 36 */ virtual int BltAt(int x, int y, CGsSurface* src, const RECT* srcRect, const GsBlitParam* param);
    /* 37 */ virtual int FillRect(const RECT* rect, uint32_t color);
    /* 38 */ virtual int Fill(int x, int y, int width, int height, uint32_t color);
    /* 39 */ virtual int Resample(int width, int height);
    /* 40 */ virtual RGBQUAD* GetPalette();
    /* 41 */ virtual uint32_t GetAnchorFlags();
    /* 42 */ virtual void GetAnchor1(POINT* out);
    /* 43 */ virtual void GetAnchor2(POINT* out);
    /* 44 */ virtual void SetAnchor1(uint32_t flags, const POINT* point);
    /* 45 */ virtual void SetAnchor2(uint32_t flags, const POINT* point);
    /* 46 */ virtual void SetFontHeight(int height);
    /* 47 */ virtual int SetFontSize(int points);
    /* 48 */ virtual int SetFontBold(int flag);
    /* 49 */ virtual void SetFontItalic(uint8_t italic);
    /* 50 */ virtual void SetFontFace(const char* name);
    /* 51 */ virtual void SetLogFont(const LOGFONTA* logFont);
    /* 52 */ virtual void SetTextAux1(int value);
    /* 53 */ virtual void SetTextColor(uint32_t color);
    /* 54 */ virtual void SetTextAux2(int value);
    /* 55 */ virtual int GetFontWidth();
    /* 56 */ virtual int GetFontHeight();
    /* 57 */ virtual int GetFontHeight() const;
    /* 58 */ virtual int IsFontBold();
    /* 59 */ virtual uint8_t GetFontItalic();
    /* 60 */ virtual int GetTextAux1();
    /* 61 */ virtual uint32_t GetTextColor();
    /* 62 */ virtual int GetTextAux2();
    /* 63 */ virtual void GetFontFace(char* out);  // out holds at least 32 bytes
    /* 64 */ virtual char* GetFontFacePtr();
    /* 65 */ virtual void GetLogFont(LOGFONTA* out);
    /* 66 */ virtual void SetTextAntialias(int flag);
    /* 67 */ virtual int GetTextAntialias();
    /* 68 */ virtual void SetEdgeWidth(int pixels);
    /* 69 */ virtual int GetEdgeWidth();
    /* 70 */ virtual void SetEdgeStrength(int value);
    /* 71 */ virtual int GetEdgeStrength();
    /* 72 */ virtual int DrawText(int x, int y, const char* text, const GsBlitParam* param, SIZE* sizeOut);
    /* 73 */ virtual int DrawTextDefault(int x, int y, const char* text, SIZE* sizeOut);
    /* 74 */ virtual int RenderTextMask(const char* text, CGsSurface* mask, SIZE* sizeOut);
    /* 75 */ virtual int MeasureText(const char* text, RECT* out);
    /* 76 */ virtual ~CGsSurface();  // deletes the font and the buffer
    /* 77 */ virtual int LoadPng(const char* path, int bpp);
    /* 78 */ virtual int LoadPngFromPack(const char* entryName, CGsPackFile* pack, int bpp);
    /* 79 */ virtual int SavePng(const char* path);
    /* 80 */ virtual int ClipBlt(RECT* dst, RECT* src, const RECT* bounds);
    /* 81 */ virtual int ClipDrawRect(RECT* rect);
    /* 82 */ virtual int ClipStretchBlt(RECT* dst, RECT* src, const RECT* bounds, GsStretchStep* step);
    /* 83 */ virtual int GsNotSupported(void* a, void* b, void* c, void* d, void* e);
    /* 84 */ virtual void OnAreaDrawn(const RECT* rect);

    // Deleting destructor by flags: bit 0 frees the object (heap surfaces).
    void Delete(int flags) {
        if (flags & 1) delete this;
    }

    // Cuts the clip rectangle to the buffer's current rectangle. Every change
    // of the buffer (create, load, free, failure) calls it, so no operation
    // clips against pixels that no longer exist.
    void FitClipToBuffer();
    // Exchanges the pixels (with their sizes, colour key and anchors) and the
    // clip rectangles of two surfaces whose stores are of one kind; 0 (and
    // nothing changed) when the kinds differ. A picture can so be read aside
    // and put in place only once it was read whole.
    int ExchangePixels(CGsSurface* other);

    CGsPixelBuffer* Buffer() { return m_buffer; }
    CGsFont* Font() { return m_font; }
    CGsBlitEngine* Engine() { return m_engine; }

protected:
    CGsBlitEngine* m_engine;
    CGsPixelBuffer* m_buffer;
    CGsFont* m_font;
    int32_t m_originX = 0;
    int32_t m_originY = 0;
    RECT m_clip{0, 0, 0, 0};
    int32_t m_textAntialias = 0;
};

// Colour of the area (x0, y0)-(x1, y1) of a surface: each pixel's red, green
// and blue weighted by the part of it inside the area; fully opaque; 0 when
// the area covers no pixel.
uint32_t GsAreaAverage(double x0, double y0, double x1, double y1, CGsSurface* source);
// Makes target a width x height 32-bit surface of source's exact area
// averages (Resample without the copy of the source). 0 when it cannot.
int GsResampleInto(CGsSurface* source, CGsSurface* target, int width, int height);
