// CGsSurface: construction, buffer access, pixels, origin, clip rectangle,
// anchors and the font slots.
#include "graphics/surface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <typeinfo>
#include <utility>

#include "win32/kernel.h"

// Wraps one heap pixel buffer and one font record. Most methods forward to one of the two, while
// the origin, clip rectangle and antialias flag live in the surface itself. The buffer kind is
// chosen here and an object of that kind stays in place, since ExchangePixels swaps only equal
// kinds. Create and FreeBuffer change the buffer first and then adjust the clip from its new size,
// because drawing is cut against that clip. Font setters store a value and raise the record's
// changed flag where the font itself is affected; colour, edge and aux values do not raise it.
CGsSurface::CGsSurface(int dibSection)
    : m_engine(GsGetBlitEngine()),
      m_buffer(dibSection == 1 ? static_cast<CGsPixelBuffer*>(new CGsDibSection)
                               : static_cast<CGsPixelBuffer*>(new CGsMemoryDib)),
      m_font(new CGsFont) {}

// The engine is not deleted here, because all surfaces share it.
CGsSurface::~CGsSurface() {
    delete m_font;
    delete m_buffer;
}

int CGsSurface::AddRef() { return 0; }

// AddRef counts nothing, so a single Release destroys the surface however often AddRef was called.
// The object must come from new, and no member may be touched after Delete(1).
int CGsSurface::Release() {
    Delete(1);
    return 0;
}

int CGsSurface::GetWidth() { return m_buffer->width; }
int CGsSurface::GetHeight() { return m_buffer->height; }
int CGsSurface::GetPitch() { return m_buffer->pitch; }
int CGsSurface::GetBitCount() { return m_buffer->depth; }
uint8_t* CGsSurface::GetBits() { return m_buffer->bits; }
const uint8_t* CGsSurface::GetBits() const { return m_buffer->bits; }
HDC CGsSurface::GetDC() { return m_buffer->GetDC(); }
uint32_t CGsSurface::GetColorKey() { return m_buffer->colorKey; }

// With no pixels, or a position outside the buffer, the old key stays as it was.
void CGsSurface::SetColorKeyFromPixel(int x, int y) {
    const CGsPixelBuffer& b = *m_buffer;
    if (!b.bits || x < 0 || x >= b.width || y < 0 || y >= b.height) return;
    if (b.depth == 8) {
        // At 8 bits the key is the colour table index, not a colour. The 64-bit product keeps the
        // row offset from overflowing int.
        m_buffer->colorKey = b.bits[int64_t(y) * b.pitch + x];
    } else if (b.depth == 32) {
        uint32_t v;
        std::memcpy(&v, b.bits + int64_t(y) * b.pitch + int64_t(x) * 4, 4);
        // The top byte is dropped, so 0xFF102030 gives the key 0x00102030, the same form GetPixel
        // returns without alpha.
        m_buffer->colorKey = v & 0x00FFFFFF;
    } else {
        m_buffer->colorKey = 0;  // what GetPixel gives at other depths
    }
}

void CGsSurface::SetColorKey(uint32_t value) { m_buffer->colorKey = value; }

// Outside the surface a read gives 0 and a write does nothing (hit tests read
// where moved or resized layers leave their pictures).
uint32_t CGsSurface::GetPixel(int x, int y, int withAlpha) {
    const CGsPixelBuffer& b = *m_buffer;
    if (!b.bits || x < 0 || x >= b.width || y < 0 || y >= b.height) return 0;
    if (b.depth == 8) return b.bits[int64_t(y) * b.pitch + x];
    if (b.depth != 32) return 0;
    uint32_t v;
    std::memcpy(&v, b.bits + int64_t(y) * b.pitch + int64_t(x) * 4, 4);
    // Any nonzero withAlpha keeps the top byte; an 8-bit surface ignores the argument and returns
    // the index.
    return withAlpha ? v : (v & 0x00FFFFFF);
}

void CGsSurface::SetPixel(int x, int y, uint32_t value) {
    CGsPixelBuffer& b = *m_buffer;
    if (!b.bits || x < 0 || x >= b.width || y < 0 || y >= b.height) return;
    if (b.depth == 8) {
        // Only the low byte is stored: 0x1FF writes index 0xFF.
        b.bits[int64_t(y) * b.pitch + x] = static_cast<uint8_t>(value);
    } else if (b.depth == 32) {
        std::memcpy(b.bits + int64_t(y) * b.pitch + int64_t(x) * 4, &value, 4);
    }
}

// Depth 0 is refused here (it means 32 only for the image loads).
int CGsSurface::Create(int width, int height, int bpp) {
    int ok = m_buffer->Create(width, height, bpp);
    if (ok) {
        // A new buffer opens the clip to its whole area, dropping any narrower clip set before.
        GetRect(&m_clip);
    } else {
        // After a failure the old clip is only cut to the size the buffer now reports; it is not
        // widened.
        FitClipToBuffer();
    }
    return ok;
}

void CGsSurface::FreeBuffer() {
    m_buffer->Free();
    // Must follow Free, since it reads the buffer's size as Free left it.
    FitClipToBuffer();
}

int CGsSurface::GetByteSize() {
    const CGsPixelBuffer& b = *m_buffer;
    // Counts pixels without row padding, so it can be smaller than pitch times height: 3 x 2 at 8
    // bits gives 6. A result of 0 means either no pixels or more than kGsMaxPixelBytes.
    int64_t bytes = int64_t(b.depth / 8) * b.height * b.width;
    return bytes > kGsMaxPixelBytes ? 0 : static_cast<int>(bytes);
}

void CGsSurface::GetRect(RECT* out) {
    out->left = 0;
    out->top = 0;
    out->right = m_buffer->width;
    out->bottom = m_buffer->height;
}

void CGsSurface::SetOrigin(int x, int y) {
    m_originX = x;
    m_originY = y;
}

POINT* CGsSurface::GetOrigin(POINT* out) {
    out->x = m_originX;
    out->y = m_originY;
    return out;
}

void CGsSurface::SetClipRect(const RECT* rect) {
    if (!rect) {
        GetRect(&m_clip);
        return;
    }
    // Each edge is limited on one side only, so a rectangle outside the buffer turns inside out:
    // 150..200 on a width of 100 gives 150..100. The clip functions find left >= right there and
    // draw nothing.
    m_clip.left = std::max<LONG>(rect->left, 0);
    m_clip.top = std::max<LONG>(rect->top, 0);
    m_clip.right = std::min<LONG>(rect->right, m_buffer->width);
    m_clip.bottom = std::min<LONG>(rect->bottom, m_buffer->height);
}

void CGsSurface::GetClipRect(RECT* out) { *out = m_clip; }

void CGsSurface::FitClipToBuffer() {
    // Clamping both edges to both limits can only shrink an ordered clip: 20..200 on a width of 50
    // becomes 20..50, and 150..200 becomes the empty 50..50.
    m_clip.left = std::clamp<LONG>(m_clip.left, 0, m_buffer->width);
    m_clip.top = std::clamp<LONG>(m_clip.top, 0, m_buffer->height);
    m_clip.right = std::clamp<LONG>(m_clip.right, 0, m_buffer->width);
    m_clip.bottom = std::clamp<LONG>(m_clip.bottom, 0, m_buffer->height);
}

int CGsSurface::ExchangePixels(CGsSurface* other) {
    // typeid compares the actual buffer classes behind the pointers, so a DIB section surface
    // never ends up with plain memory or the reverse.
    if (!other || other == this || typeid(*m_buffer) != typeid(*other->m_buffer)) return 0;
    std::swap(m_buffer, other->m_buffer);
    // The clip travels with its buffer because it was fitted to that size. Origin, font and
    // antialias flag stay with their surface.
    std::swap(m_clip, other->m_clip);
    return 1;
}

int CGsSurface::Fill(int x, int y, int width, int height, uint32_t color) {
    RECT r{x, y, static_cast<LONG>(int64_t(x) + width), static_cast<LONG>(int64_t(y) + height)};
    return FillRect(&r, color);
}

RGBQUAD* CGsSurface::GetPalette() { return GsGetPalette(m_buffer); }

uint32_t CGsSurface::GetAnchorFlags() { return m_buffer->header.anchorFlags; }

void CGsSurface::GetAnchor1(POINT* out) {
    out->x = m_buffer->header.anchor1X;
    out->y = m_buffer->header.anchor1Y;
}

void CGsSurface::GetAnchor2(POINT* out) {
    out->x = m_buffer->header.anchor2X;
    out->y = m_buffer->header.anchor2Y;
}

void CGsSurface::SetAnchor1(uint32_t flags, const POINT* point) {
    // Flags are only added, and both anchors share this one word, so neither setter can clear a
    // bit. A null point adds flags and keeps the stored position.
    m_buffer->header.anchorFlags |= flags;
    if (point) {
        m_buffer->header.anchor1X = point->x;
        m_buffer->header.anchor1Y = point->y;
    }
}

void CGsSurface::SetAnchor2(uint32_t flags, const POINT* point) {
    m_buffer->header.anchorFlags |= flags;
    if (point) {
        m_buffer->header.anchor2X = point->x;
        m_buffer->header.anchor2Y = point->y;
    }
}

// ---- Font record ----

void CGsSurface::SetFontHeight(int height) {
    // The changed flag rises only when the value differs, so setting the same height again leaves
    // it alone.
    if (m_font->logFont.lfHeight != height) {
        m_font->logFont.lfHeight = height;
        m_font->changed = 1;
    }
}

int CGsSurface::SetFontSize(int points) {
    // Converts points to pixels at 96 per inch, rounded to nearest: 12 points give -16. GDI reads
    // a negative height as character height rather than cell height; GetFontHeight returns it as
    // 16.
    int height = -MulDiv(points, 96, 72);
    SetFontHeight(height);
    return height;
}

int CGsSurface::SetFontBold(int flag) {
    // Only exactly 1 selects bold; other nonzero flags give the normal weight.
    int weight = flag == 1 ? FW_BOLD : FW_NORMAL;
    if (m_font->logFont.lfWeight != weight) {
        m_font->logFont.lfWeight = weight;
        m_font->changed = 1;
    }
    return weight;
}

void CGsSurface::SetFontItalic(uint8_t italic) {
    if (m_font->logFont.lfItalic != italic) {
        m_font->logFont.lfItalic = italic;
        m_font->changed = 1;
    }
}

// At most 31 bytes, never half of a double-byte character.
void CGsSurface::SetFontFace(const char* name) {
    char* face = m_font->logFont.lfFaceName;
    // Clearing the whole field first leaves a terminator after whatever is copied. A null name
    // therefore ends as an empty face name.
    std::memset(face, 0, LF_FACESIZE);
    for (int i = 0; name && name[i] && i < LF_FACESIZE - 1; ++i) {
        if (IsDBCSLeadByte(static_cast<BYTE>(name[i]))) {
            // A lead byte at index 30 would need index 31 for its second byte, which is kept for
            // the terminator, so copying stops before the pair. A lead byte that ends the name is
            // dropped too.
            if (i + 1 >= LF_FACESIZE - 1 || !name[i + 1]) break;
            face[i] = name[i];
            ++i;
        }
        face[i] = name[i];
    }
    m_font->changed = 1;
}

void CGsSurface::SetLogFont(const LOGFONTA* logFont) {
    if (logFont) {
        m_font->logFont = *logFont;
        // The caller's face name may fill all 32 bytes, and this keeps it terminated.
        m_font->logFont.lfFaceName[LF_FACESIZE - 1] = '\0';
    }
    // Raised even for a null logFont, which keeps the current settings.
    m_font->changed = 1;
}

void CGsSurface::SetTextAux1(int value) { m_font->aux1 = value; }
void CGsSurface::SetTextColor(uint32_t color) { m_font->textColor = color; }
void CGsSurface::SetTextAux2(int value) { m_font->aux2 = value; }
int CGsSurface::GetFontWidth() { return m_font->logFont.lfWidth; }
int CGsSurface::GetFontHeight() { return std::abs(m_font->logFont.lfHeight); }
int CGsSurface::GetFontHeight() const { return std::abs(m_font->logFont.lfHeight); }
// Any weight other than FW_NORMAL reports 1, including a light one given through SetLogFont.
int CGsSurface::IsFontBold() { return m_font->logFont.lfWeight != FW_NORMAL ? 1 : 0; }
uint8_t CGsSurface::GetFontItalic() { return m_font->logFont.lfItalic; }
int CGsSurface::GetTextAux1() { return m_font->aux1; }
uint32_t CGsSurface::GetTextColor() { return m_font->textColor; }
int CGsSurface::GetTextAux2() { return m_font->aux2; }

void CGsSurface::GetFontFace(char* out) {
    std::memcpy(out, m_font->logFont.lfFaceName, LF_FACESIZE - 1);
    out[LF_FACESIZE - 1] = '\0';
}

// Points into the live record, so a write through it does not raise the changed flag.
char* CGsSurface::GetFontFacePtr() { return m_font->logFont.lfFaceName; }
void CGsSurface::GetLogFont(LOGFONTA* out) { *out = m_font->logFont; }
void CGsSurface::SetTextAntialias(int flag) { m_textAntialias = flag; }
int CGsSurface::GetTextAntialias() { return m_textAntialias; }
void CGsSurface::SetEdgeWidth(int pixels) { m_font->edgeWidth = pixels; }
int CGsSurface::GetEdgeWidth() { return m_font->edgeWidth; }
void CGsSurface::SetEdgeStrength(int value) { m_font->edgeStrength = value; }
int CGsSurface::GetEdgeStrength() { return m_font->edgeStrength; }

int CGsSurface::GsNotSupported(void*, void*, void*, void*, void*) { return 0; }

// Empty hook that the clip functions call with the final area in buffer coordinates; a derived
// class can override it to follow what is drawn.
void CGsSurface::OnAreaDrawn(const RECT*) {}
