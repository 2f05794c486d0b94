// GDI memory part: DIB sections as plain memory, memory DCs with a selected
// bitmap and font (a new DC holds stock ones), GetObjectA, DeleteObject, DeleteDC, BitBlt.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "core/gdi_objects.h"

namespace gsgdi {
namespace {

// As a bitmap has at least one row, this limit also keeps its pitch within an int.
constexpr int64_t kMaxDibBytes = int64_t(1) << 30;

// Never destroyed: objects may be released during exit-time destruction
// (the frame deletes its main window, which releases the graphics module).
std::mutex& Lock() {
    static std::mutex* m = new std::mutex;
    return *m;
}

// The registered objects by address. A handle is such an address and counts as valid only while it
// is in this set.
std::unordered_set<const void*>& Live() {
    static auto* live = new std::unordered_set<const void*>;
    return *live;
}

}  // namespace

// The pixels come from calloc, hence free.
Bitmap::~Bitmap() { std::free(bits); }

// The parameter converts a Bitmap or Dc to its Object base before the address becomes a handle, so
// Lookup can cast the handle back to Object whatever the derived type.
void* Register(Object* obj) {
    std::lock_guard<std::mutex> g(Lock());
    Live().insert(obj);
    return obj;
}

Object* Lookup(const void* handle) {
    if (!handle) return nullptr;
    std::lock_guard<std::mutex> g(Lock());
    // The set is asked before the memory is touched, so a handle that is not registered gives null
    // without being dereferenced.
    if (!Live().count(handle)) return nullptr;
    return static_cast<Object*>(const_cast<void*>(handle));
}

Bitmap* LookupBitmap(const void* handle) {
    Object* o = Lookup(handle);
    return o && o->kind == Kind::kBitmap ? static_cast<Bitmap*>(o) : nullptr;
}

Dc* LookupDc(const void* handle) {
    Object* o = Lookup(handle);
    return o && (o->kind == Kind::kMemoryDc || o->kind == Kind::kWindowDc) ? static_cast<Dc*>(o) : nullptr;
}

void Destroy(Object* obj) {
    {
        std::lock_guard<std::mutex> g(Lock());
        // Leaves the set before the delete, so a lookup cannot find an object that is being
        // destroyed.
        Live().erase(obj);
    }
    delete obj;
}

// Stock objects are left out, because they stay registered for good and would hide whether the
// caller's own objects are all gone.
size_t LiveCount() {
    std::lock_guard<std::mutex> g(Lock());
    size_t n = 0;
    for (const void* h : Live())
        if (!static_cast<const Object*>(h)->stock) ++n;
    return n;
}

}  // namespace gsgdi

using namespace gsgdi;

// Makes a zero-filled bitmap that owns its pixels. The pointer stored in *bits leads straight into
// them and holds until the bitmap is deleted; every refusal leaves it null.
HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset) {
    if (bits) *bits = nullptr;
    if (!info || usage != DIB_RGB_COLORS || section || offset) return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biCompression != BI_RGB) return nullptr;
    int bpp = h.biBitCount;
    if (bpp != 8 && bpp != 24 && bpp != 32) return nullptr;
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) return nullptr;
    // A negative height means that the top row comes first in memory. The 64-bit product stays
    // exact: 100000 x 100000 at 32 bits is 40000000000 bytes and is refused, where 32-bit
    // arithmetic would wrap.
    int64_t rows = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
    int64_t pitch = int64_t(h.biWidth) * (bpp / 8);
    if (pitch * rows > kMaxDibBytes) return nullptr;
    auto* bm = new Bitmap;
    bm->bits = static_cast<uint8_t*>(std::calloc(1, size_t(pitch * rows)));
    if (!bm->bits) {
        delete bm;
        return nullptr;
    }
    bm->width = h.biWidth;
    bm->height = static_cast<int>(rows);
    bm->bpp = bpp;
    bm->pitch = static_cast<int>(pitch);
    bm->topDown = h.biHeight < 0;
    if (bpp == 8) {
        int n = h.biClrUsed ? std::min<int>(h.biClrUsed, 256) : 256;
        std::memcpy(bm->colors, info->bmiColors, sizeof(RGBQUAD) * n);
    }
    if (bits) *bits = bm->bits;
    return Register(bm);
}

HDC CreateCompatibleDC(HDC) {
    auto* dc = new Dc(Kind::kMemoryDc);
    // A new memory DC holds a 1 x 1 monochrome stock bitmap, as on the
    // platform, so selecting a bitmap returns a real previous object.
    static Bitmap* stockBitmap = [] {
        auto* b = new Bitmap;
        b->width = b->height = 1;
        b->bpp = 1;
        b->pitch = 1;
        b->bits = static_cast<uint8_t*>(std::calloc(1, 1));
        // The mark lets several DCs hold the bitmap at once, and keeps DeleteObject from freeing
        // it and LiveCount from counting it.
        b->stock = true;
        Register(b);
        return b;
    }();
    dc->bitmap = stockBitmap;
    // Stock objects are counted like others, so SelectObject and DeleteDC can count down without a
    // special case.
    stockBitmap->selectCount++;
    // ... and a stock font without a face (text calls on it fail), so that
    // selecting a font returns an object that can be selected back.
    static Object* stockFont = [] {
        auto* f = new Object(Kind::kFont);
        f->stock = true;
        Register(f);
        return f;
    }();
    dc->font = stockFont;
    stockFont->selectCount++;
    return static_cast<HDC>(Register(dc));
}

// Swaps the DC's bitmap or font and returns the previous one, which the caller selects back before
// deleting its own object. A null result means that nothing changed.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
    Dc* dc = LookupDc(hdc);
    Object* o = Lookup(obj);
    if (!dc || !o) return nullptr;
    if (o->kind == Kind::kBitmap) {
        if (dc->kind != Kind::kMemoryDc) return nullptr;
        auto* bm = static_cast<Bitmap*>(o);
        // Has to come before the next check: a bitmap already in this DC has a count of 1 and
        // would be refused as held by another.
        if (bm == dc->bitmap) return bm;
        if (!bm->stock && bm->selectCount > 0) return nullptr;  // in another DC
        Bitmap* old = dc->bitmap;
        if (old) old->selectCount--;
        dc->bitmap = bm;
        bm->selectCount++;
        return old;
    }
    // Unlike a bitmap, a font may be selected into several DCs at once, so its count may exceed 1.
    if (o->kind == Kind::kFont) {
        Object* old = dc->font;
        if (old == o) return old;
        if (old) old->selectCount--;
        dc->font = o;
        o->selectCount++;
        return old;
    }
    return nullptr;
}

BOOL DeleteObject(HGDIOBJ obj) {
    Object* o = Lookup(obj);
    if (!o || o->kind == Kind::kMemoryDc || o->kind == Kind::kWindowDc) return FALSE;
    // Deleting a stock object reports success and leaves it in place.
    if (o->stock) return TRUE;
    // While a DC still points to the object it must stay; select another one there or delete the
    // DC first.
    if (o->selectCount > 0) return FALSE;
    Destroy(o);
    return TRUE;
}

BOOL DeleteDC(HDC hdc) {
    Dc* dc = LookupDc(hdc);
    if (!dc || dc->kind != Kind::kMemoryDc) return FALSE;
    // The DC does not own what is selected into it. Counting down makes the bitmap and the font
    // deletable again.
    if (dc->bitmap) dc->bitmap->selectCount--;
    if (dc->font) dc->font->selectCount--;
    Destroy(dc);
    return TRUE;
}

int GetObjectA(HGDIOBJ obj, int size, LPVOID out) {
    // Only bitmaps are described; any other object gives 0. The height is positive for top-down
    // bitmaps too.
    Bitmap* bm = LookupBitmap(obj);
    if (!bm || !out || size < int(sizeof(BITMAP))) return 0;
    BITMAP b{};
    b.bmType = 0;
    b.bmWidth = bm->width;
    b.bmHeight = bm->height;
    b.bmWidthBytes = bm->pitch;
    b.bmPlanes = 1;
    b.bmBitsPixel = static_cast<WORD>(bm->bpp);
    b.bmBits = bm->bits;
    std::memcpy(out, &b, sizeof(b));
    return sizeof(BITMAP);
}

BOOL BitBlt(HDC hdst, int x, int y, int cx, int cy, HDC hsrc, int x1, int y1, DWORD rop) {
    Dc* d = LookupDc(hdst);
    Dc* s = LookupDc(hsrc);
    if (rop != SRCCOPY || !d || !s || d->kind != Kind::kMemoryDc || s->kind != Kind::kMemoryDc) return FALSE;
    Bitmap* db = d->bitmap;
    Bitmap* sb = s->bitmap;
    // Pixels are copied without conversion, so the depths must agree. The 1-bit stock bitmap is
    // refused, which means that a DC needs a bitmap selected before it can take part.
    if (!db || !sb || db->bpp != sb->bpp || db->bpp < 8) return FALSE;
    // Clip the rectangle to both bitmaps.
    int64_t l = x, t = y, r = int64_t(x) + cx, b = int64_t(y) + cy;
    int64_t sl = x1, st = y1;
    // What is cut off at the target's edge is skipped in the source too: x = -10, cx = 50 and x1 =
    // 0 give l = 0, r = 40 and sl = 10, so source columns 10 to 49 land in 0 to 39.
    if (l < 0) {
        sl -= l;
        l = 0;
    }
    if (t < 0) {
        st -= t;
        t = 0;
    }
    // The reverse case: a source starting at -5 moves the target's left edge 5 pixels to the
    // right.
    if (sl < 0) {
        l -= sl;
        sl = 0;
    }
    if (st < 0) {
        t -= st;
        st = 0;
    }
    r = std::min<int64_t>({r, db->width, l + (sb->width - sl)});
    b = std::min<int64_t>({b, db->height, t + (sb->height - st)});
    // Nothing left to copy counts as success; a zero or negative width or height ends here too.
    if (l >= r || t >= b) return TRUE;
    int bytes = db->bpp / 8;
    auto row = [](Bitmap* bm, int64_t yy) {
        int64_t line = bm->topDown ? yy : bm->height - 1 - yy;
        return bm->bits + line * bm->pitch;
    };
    for (int64_t yy = 0; yy < b - t; ++yy) {
        // memmove, because both DCs may be the same one, and in a sideways shift the two spans of
        // a row overlap.
        std::memmove(row(db, t + yy) + l * bytes, row(sb, st + yy) + sl * bytes, size_t((r - l) * bytes));
    }
    return TRUE;
}
