// The real size of an X window, asked of the X server (SDL's own sizes can
// differ, see sdl_window.h). Apart from the rest of the back end, because
// Xlib's macros (None, Bool, Status ...) would meet the seam's names.
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include "sdl/sdl_window.h"

namespace gs::sdl {

bool X11WindowSize(SDL_Window* window, int* width, int* height) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    using GetGeometry = int (*)(Display*, Drawable, Window*, int*, int*, unsigned*, unsigned*, unsigned*, unsigned*);
    // SDL has loaded the library; this reaches the same one.
    static const GetGeometry get = [] {
        void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
        return library ? reinterpret_cast<GetGeometry>(dlsym(library, "XGetGeometry")) : nullptr;
    }();
    if (!get) return false;
    Window root = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (!get(info.info.x11.display, info.info.x11.window, &root, &x, &y, &w, &h, &border, &depth)) return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

}  // namespace gs::sdl
