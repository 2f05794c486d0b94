// GDI text calls over the seam's fonts: CreateFontIndirectA, the DC's text
// colour, background colour and mode, TextOutA into 8- and 32-bit memory
// DCs, GetTextExtentPoint32A and GetTextMetricsA.
#include <algorithm>
#include <cstring>

#include "text/text_font.h"

using gs::text::Font;
using gs::text::Glyph;

namespace {

// Null stands for a missing DC, no selection, an object of another kind, or a stock font, so the
// text calls below fail in those cases. The kind is tested before the cast, because the DC holds a
// plain object pointer.
Font* SelectedFont(gsgdi::Dc* dc) {
    if (!dc || !dc->font || dc->font->kind != gsgdi::Kind::kFont || dc->font->stock) return nullptr;
    return static_cast<Font*>(dc->font);
}

// Calls `each(glyph, pen)` for every character, pen starting at 0; returns
// the sum of the advances.
template <typename F>
int64_t ForEachGlyph(Font* font, LPCSTR text, int length, F&& each) {
    int64_t pen = 0;
    // DecodeChar sets the step through `used`, so the loop moves by one or two bytes. A negative
    // length would become a huge size_t here; callers refuse it first.
    for (size_t i = 0, used = 0; i < size_t(length); i += used) {
        const Glyph& g = font->GlyphOf(gs::text::DecodeChar(text, size_t(length), i, &used));
        each(g, pen);
        // The pen moves after the call, so a glyph receives the sum of the advances before it:
        // advances 8, 16, 8 give pens 0, 8, 24 and a total of 32.
        pen += g.advance;
    }
    return pen;
}

// The grey level of a colour, which is its index in an 8-bit mask's ramp.
uint8_t GreyLevel(COLORREF c) {
    const unsigned r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    // The weights add up to 1000 and the 500 rounds to nearest: white gives 255500 / 1000 = 255,
    // pure red 76745 / 1000 = 76.
    return uint8_t((r * 299 + g * 587 + b * 114 + 500) / 1000);
}

// A COLORREF keeps red in its low byte and the 32-bit pixel keeps blue there, so the two swap:
// 0x0000FF becomes 0xFF0000.
uint32_t Pixel32(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// Paints runs of pixels and glyphs with a colour, clipped to the bitmap.
struct Painter {
    gsgdi::Bitmap* bm;
    // In a bottom-up bitmap the top row is stored last: with height 480, y 0 is stored row 479.
    // There is no range check; Span and Mask clip y first.
    uint8_t* Row(int64_t y) const { return bm->bits + (bm->topDown ? y : bm->height - 1 - y) * int64_t(bm->pitch); }
    void Span(int64_t x0, int64_t x1, int64_t y, COLORREF c) const {
        if (y < 0 || y >= bm->height) return;
        // The range is half-open and may be empty or reversed once clipped, hence the test after
        // both clamps.
        x0 = std::max<int64_t>(x0, 0);
        x1 = std::min<int64_t>(x1, bm->width);
        if (x0 >= x1) return;
        uint8_t* row = Row(y);
        if (bm->bpp == 8) {
            std::fill(row + x0, row + x1, GreyLevel(c));
        } else {
            const uint32_t p = Pixel32(c);
            for (int64_t x = x0; x < x1; ++x) std::memcpy(row + 4 * x, &p, 4);
        }
    }
    // The glyph's set pixels, its first column at `left` and first row at `top`.
    void Mask(const Glyph& g, int64_t left, int64_t top, COLORREF c) const {
        // Clips to glyph columns once for all rows. With left -3, width 16 and a bitmap 10 wide,
        // first is 3 and end 13, which fills columns 0 to 9.
        const int64_t first = std::max<int64_t>(0, -left);
        const int64_t end = std::min<int64_t>(g.width, int64_t(bm->width) - left);
        if (first >= end) return;
        const uint8_t grey = GreyLevel(c);
        const uint32_t p = Pixel32(c);
        for (int r = 0; r < g.rows; ++r) {
            const int64_t y = top + r;
            if (y < 0 || y >= bm->height) continue;
            const uint8_t* bits = g.bits.data() + size_t(r) * size_t(g.width) + first;
            const int64_t n = end - first;
            if (bm->bpp == 8) {
                uint8_t* out = Row(y) + (left + first);
                // Clear mask pixels leave the destination as it was, so the background shows
                // through.
                for (int64_t i = 0; i < n; ++i) out[i] = bits[i] ? grey : out[i];
            } else {
                uint8_t* out = Row(y) + 4 * (left + first);
                for (int64_t i = 0; i < n; ++i)
                    if (bits[i]) std::memcpy(out + 4 * i, &p, 4);
            }
        }
    }
};

}  // namespace

HFONT CreateFontIndirectA(const LOGFONTA* logFont) {
    if (!logFont) return nullptr;
    Font* f = gs::text::MakeFont(*logFont);
    return f ? static_cast<HFONT>(gsgdi::Register(f)) : nullptr;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
    gsgdi::Dc* dc = gsgdi::LookupDc(hdc);
    if (!dc) return CLR_INVALID;
    COLORREF old = dc->textColor;
    // Dropping the high byte keeps a colour stored here from reading as CLR_INVALID when a later
    // call returns it.
    dc->textColor = color & 0x00FFFFFF;
    return old;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
    gsgdi::Dc* dc = gsgdi::LookupDc(hdc);
    if (!dc) return CLR_INVALID;
    COLORREF old = dc->bkColor;
    dc->bkColor = color & 0x00FFFFFF;
    return old;
}

int SetBkMode(HDC hdc, int mode) {
    gsgdi::Dc* dc = gsgdi::LookupDc(hdc);
    if (!dc || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
    int old = dc->bkMode;
    dc->bkMode = mode;
    return old;
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int length, LPSIZE size) {
    gsgdi::Dc* dc = gsgdi::LookupDc(hdc);
    Font* font = SelectedFont(dc);
    // A null text is accepted with length 0; the extent is then 0 wide but still one line high.
    if (!font || !size || length < 0 || (!text && length > 0)) return FALSE;
    int64_t cx = ForEachGlyph(font, text, length, [](const Glyph&, int64_t) {});
    size->cx = LONG(std::min<int64_t>(cx, INT32_MAX));
    size->cy = font->ascent + font->descent;
    return TRUE;
}

BOOL GetTextMetricsA(HDC hdc, LPTEXTMETRICA tm) {
    Font* font = SelectedFont(gsgdi::LookupDc(hdc));
    if (!font || !tm) return FALSE;
    *tm = TEXTMETRICA{};
    tm->tmHeight = font->ascent + font->descent;
    tm->tmAscent = font->ascent;
    tm->tmDescent = font->descent;
    tm->tmAveCharWidth = font->ppemX / 2;
    tm->tmMaxCharWidth = font->ppemX;
    tm->tmWeight = font->logFont.lfWeight ? font->logFont.lfWeight : FW_NORMAL;
    tm->tmDigitizedAspectX = 96;
    tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFC;
    tm->tmDefaultChar = 0x81;
    tm->tmBreakChar = 0x20;
    tm->tmItalic = font->logFont.lfItalic;
    tm->tmCharSet = font->logFont.lfCharSet;
    return TRUE;
}

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int length) {
    gsgdi::Dc* dc = gsgdi::LookupDc(hdc);
    Font* font = SelectedFont(dc);
    // The font test comes first: a non-null font implies a non-null dc, so dc->kind can be read.
    if (!font || length < 0 || (!text && length > 0) || dc->kind != gsgdi::Kind::kMemoryDc) return FALSE;
    gsgdi::Bitmap* bm = dc->bitmap;
    if (!bm || !bm->bits || (bm->bpp != 8 && bm->bpp != 32)) return FALSE;
    Painter paint{bm};
    if (dc->bkMode == OPAQUE) {
        // The text is measured in a pass of its own, so the whole background is down before any
        // ink. Filling glyph by glyph could cover a neighbour's overhang.
        int64_t cx = ForEachGlyph(font, text, length, [](const Glyph&, int64_t) {});
        const int64_t cy = font->ascent + font->descent;
        for (int64_t row = y; row < int64_t(y) + cy; ++row) paint.Span(x, x + cx, row, dc->bkColor);
    }
    // y is the top of the text cell: y 10 with ascent 14 puts the baseline at 24, and a glyph
    // whose top is 12 starts at row 12.
    const int64_t baseline = int64_t(y) + font->ascent;
    const COLORREF ink = dc->textColor;
    ForEachGlyph(font, text, length,
                 [&](const Glyph& g, int64_t pen) { paint.Mask(g, x + pen + g.left, baseline - g.top, ink); });
    return TRUE;
}
