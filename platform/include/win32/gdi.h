// GDI names of the seam: device-independent bitmaps, memory device contexts
// and the records the engine stores byte for byte (BITMAPINFOHEADER,
// BITMAPFILEHEADER, RGBQUAD, LOGFONTA).
//
// DIB sections are plain memory with the engine's unpadded pitch
// (width x bytes per pixel). A memory DC holds one selected bitmap and one
// selected font. ASCII only, standard headers only.
#pragma once

#include "win32/types.h"

// ---- Bitmap records (platform layout) ----
struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};
static_assert(sizeof(RGBQUAD) == 4, "RGBQUAD is 4 bytes");

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes");

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

#pragma pack(push, 2)
struct BITMAPFILEHEADER {
    WORD bfType;
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14, "BITMAPFILEHEADER is 14 bytes");

// GetObjectA of a bitmap.
struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};

#define BI_RGB 0
#define DIB_RGB_COLORS 0

// ---- Fonts (the record; the font and text calls live with the text code) ----
#define LF_FACESIZE 32
struct LOGFONTA {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];
};
static_assert(sizeof(LOGFONTA) == 60, "LOGFONTA is 60 bytes");
typedef LOGFONTA* LPLOGFONTA;

#define FW_NORMAL 400
#define FW_BOLD 700
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SHIFTJIS_CHARSET 128
#define FIXED_PITCH 1

// ---- Raster operations ----
#define SRCCOPY ((DWORD)0x00CC0020)

// GDI error value of SelectObject.
#define HGDI_ERROR (reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(-1)))

// ---- Calls ----
// A DIB section: biHeight < 0 (top-down) or > 0, 8/24/32 bits, BI_RGB,
// DIB_RGB_COLORS. *bits receives zeroed pixels of width x bytes per pixel x
// |height| bytes (no row padding); section and offset must be null/0.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
HDC CreateCompatibleDC(HDC hdc);
// Memory DCs: selecting a bitmap or font returns the previous one of that
// kind (the DC starts with a 1x1 stock bitmap and a stock font that draws
// nothing); a bitmap can be selected into one DC at a time. Null or an
// unknown object: null.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);
// A bitmap or font still selected into a DC is not deleted (FALSE).
BOOL DeleteObject(HGDIOBJ obj);
BOOL DeleteDC(HDC hdc);
// Bitmaps: fills a BITMAP (bmWidthBytes is the unpadded pitch); returns the
// bytes written, 0 for an unknown object or a short buffer.
int GetObjectA(HGDIOBJ obj, int size, LPVOID out);
// SRCCOPY between the bitmaps selected into two memory DCs of one depth,
// clipped to both; FALSE for other DCs or depths.
BOOL BitBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int x1, int y1, DWORD rop);

// ---- Fonts and text (platform/text/) ----
// Fonts are FreeType faces found through fontconfig by lfFaceName (cp932),
// else IPA Gothic. lfHeight < 0: that many pixels per em; > 0: the cell
// height (ascent + descent); 0: 16 pixels per em. lfWidth > 0: half-width
// glyphs that many pixels wide (2 x lfWidth pixels per em across). Glyphs
// are hinted monochrome; advances are whole pixels; there is no kerning.
// Bold and italic are recorded only (tmItalic = lfItalic).
struct TEXTMETRICA {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};
typedef TEXTMETRICA* LPTEXTMETRICA;

#define TRANSPARENT 1
#define OPAQUE 2
#define CLR_INVALID 0xFFFFFFFF

// Null when no face can be opened at all.
HFONT CreateFontIndirectA(const LOGFONTA* logFont);
// Return the previous value (CLR_INVALID, 0 for an unknown DC).
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF SetBkColor(HDC hdc, COLORREF color);
int SetBkMode(HDC hdc, int mode);
// Draws into the bitmap selected into a memory DC (8 or 32 bits): with
// OPAQUE the cell (x .. x + cx, y .. y + cy) is filled with the background;
// the baseline lies at y + ascent; everything is clipped to the bitmap. An
// 8-bit bitmap receives the grey level of the colour (15 for 0x0F0F0F, 255
// for white), a 32-bit one 0x00RRGGBB. The text is cp932; a character that
// does not decode draws as U+30FB.
BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int length);
// cx = the sum of the advances, cy = ascent + descent of the selected font.
BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int length, LPSIZE size);
BOOL GetTextMetricsA(HDC hdc, LPTEXTMETRICA metrics);

// ---- The installed font list ----
#define TRUETYPE_FONTTYPE 4
typedef int (*FONTENUMPROCA)(const LOGFONTA* logFont, const TEXTMETRICA* metrics, DWORD fontType, LPARAM lParam);
// Calls proc once per font family that has Japanese, is an outline
// TrueType font and has dual or fixed spacing: the family's Japanese name
// (else its first) in cp932, each record with lfCharSet 128, FIXED_PITCH and
// font type TRUETYPE_FONTTYPE, names deduplicated and sorted by their bytes.
// A face name in logFont limits the list to that name. Stops when proc
// returns 0; returns the last value proc returned (1 when it was not called).
int EnumFontFamiliesExA(HDC hdc, const LOGFONTA* logFont, FONTENUMPROCA proc, LPARAM lParam, DWORD flags);
