// Seam objects behind GDI handles (HBITMAP, HFONT, HDC). Every live object is
// registered, so a handle is checked before it is used. The text code adds
// font objects and draws into the bitmap selected into a memory DC; the
// window code may add window DCs (kind kWindowDc).
#pragma once

#include <cstdint>

#include "win32/gdi.h"

namespace gsgdi {

enum class Kind { kBitmap, kFont, kMemoryDc, kWindowDc };

struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    const Kind kind;
    int selectCount = 0;  // DCs holding it selected
    bool stock = false;   // never deleted
};

struct Bitmap : Object {
    Bitmap() : Object(Kind::kBitmap) {}
    ~Bitmap() override;
    int width = 0;
    int height = 0;  // rows (positive)
    int bpp = 0;     // 1, 8, 24 or 32
    int pitch = 0;   // width x bytes per pixel, no padding
    bool topDown = true;
    uint8_t* bits = nullptr;  // owned
    RGBQUAD colors[256] = {};
};

struct Dc : Object {
    explicit Dc(Kind k) : Object(k) {}
    Bitmap* bitmap = nullptr;  // selected bitmap (memory DCs)
    Object* font = nullptr;    // selected font, may be null
    COLORREF textColor = 0;
    COLORREF bkColor = 0x00FFFFFF;
    int bkMode = 2;  // OPAQUE
};

// Registers a new object and returns its handle.
void* Register(Object* obj);
// The live object behind a handle, or null.
Object* Lookup(const void* handle);
Bitmap* LookupBitmap(const void* handle);
Dc* LookupDc(const void* handle);
// Unregisters and deletes.
void Destroy(Object* obj);
// Number of live objects other than stock ones (tests check for leaks).
size_t LiveCount();

}  // namespace gsgdi
