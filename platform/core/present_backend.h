// The presenter's inside: what the Direct3D 9 names need of a back end (the
// window's renderer, streaming textures, clear, stretch, present, lost and
// reset). platform/sdl/ implements it over the window's SDL renderer,
// platform/fake/ for tests. Not seen by the engine.
#pragma once

#include <cstdint>

#include "win32/types.h"

namespace gs::present {

// The pixels of one off-screen surface, owned by the back end.
struct Texture;

class Backend {
public:
    virtual ~Backend() = default;
    // Takes the window's renderer for a device. software false: only an
    // accelerated renderer will do; true: a software renderer (the window's
    // renderer is made anew as one when it is accelerated). The window's
    // black idle frames stop while it is open.
    virtual bool Open(HWND hwnd, bool software) = 0;
    virtual void Close(HWND hwnd) = 0;
    // A streaming texture of 32-bit pixels (0xAARRGGBB words); null on failure.
    virtual Texture* CreateTexture(HWND hwnd, int width, int height, bool alpha) = 0;
    virtual void DestroyTexture(Texture* texture) = 0;
    // Locks the rectangle (null: the whole texture) for writing: bits points
    // at its first pixel. The pixels outside it keep what they hold; those
    // inside are to be written over, all of them (they need not hold the old
    // ones).
    virtual bool Lock(Texture* texture, const RECT* rect, void** bits, int* pitch) = 0;
    virtual void Unlock(Texture* texture) = 0;
    virtual void Clear(HWND hwnd, uint32_t argb) = 0;
    // Copies the source rectangle of the texture into dst, given in
    // back-buffer units; the back end scales dst by its output size over the
    // back-buffer size (a high-DPI window has more pixels than client units).
    virtual void Stretch(HWND hwnd, Texture* texture, const RECT& source, const RECT& dst, int backWidth,
                         int backHeight, bool linear) = 0;
    // Shows the frame; false (nothing shown) while the device is lost.
    virtual bool Present(HWND hwnd) = 0;
    // 0 working; 1 lost, not yet to be reset; 2 lost, may be reset now.
    virtual int LostState(HWND hwnd) = 0;
    // Makes the renderer anew after a loss (every texture was destroyed
    // first); true when the device works again.
    virtual bool Reset(HWND hwnd) = 0;
};

// Where dst (back-buffer units) lands in an output of outWidth x outHeight
// pixels: the back buffer fills the output as far as its shape allows,
// centred (a high-DPI desktop has more pixels than units; a window its
// desktop sized otherwise has another shape).
inline RECT FitIntoOutput(const RECT& dst, int backWidth, int backHeight, int outWidth, int outHeight) {
    int64_t fitW = outWidth, fitH = outHeight;
    if (static_cast<int64_t>(outWidth) * backHeight > static_cast<int64_t>(outHeight) * backWidth)
        fitW = static_cast<int64_t>(backWidth) * outHeight / backHeight;
    else
        fitH = static_cast<int64_t>(backHeight) * outWidth / backWidth;
    const int64_t offX = (outWidth - fitW) / 2, offY = (outHeight - fitH) / 2;
    auto sx = [&](LONG v) { return static_cast<LONG>(offX + static_cast<int64_t>(v) * fitW / backWidth); };
    auto sy = [&](LONG v) { return static_cast<LONG>(offY + static_cast<int64_t>(v) * fitH / backHeight); };
    return RECT{sx(dst.left), sy(dst.top), sx(dst.right), sy(dst.bottom)};
}

// The fake's while a gsfake::Fake exists, else SDL's.
Backend* Current();
Backend* SdlBackend();
Backend* FakeBackend();

}  // namespace gs::present
