// What the X server itself says of a window, asked of it directly (SDL's own
// sizes can differ, see sdl_window.h): the window's real size, and whether a
// window manager runs on its screen. Apart from the rest of the back end,
// because Xlib's macros (None, Bool, Status ...) would meet the seam's names.
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include "sdl/sdl_window.h"

namespace gs::sdl {

namespace {

// The few Xlib calls used here, from the library SDL has loaded.
struct Xlib {
    int (*getGeometry)(Display*, Drawable, Window*, int*, int*, unsigned*, unsigned*, unsigned*, unsigned*) = nullptr;
    Atom (*internAtom)(Display*, const char*, int) = nullptr;
    int (*getWindowProperty)(Display*, Window, Atom, long, long, int, Atom, Atom*, int*, unsigned long*, unsigned long*,
                             unsigned char**) = nullptr;
    int (*freeData)(void*) = nullptr;
    XErrorHandler (*setErrorHandler)(XErrorHandler) = nullptr;
    int (*sync)(Display*, int) = nullptr;
};

const Xlib& X() {
    static const Xlib x = [] {
        Xlib l;
        void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
        if (!library) return l;
        l.getGeometry = reinterpret_cast<decltype(l.getGeometry)>(dlsym(library, "XGetGeometry"));
        l.internAtom = reinterpret_cast<decltype(l.internAtom)>(dlsym(library, "XInternAtom"));
        l.getWindowProperty = reinterpret_cast<decltype(l.getWindowProperty)>(dlsym(library, "XGetWindowProperty"));
        l.freeData = reinterpret_cast<decltype(l.freeData)>(dlsym(library, "XFree"));
        l.setErrorHandler = reinterpret_cast<decltype(l.setErrorHandler)>(dlsym(library, "XSetErrorHandler"));
        l.sync = reinterpret_cast<decltype(l.sync)>(dlsym(library, "XSync"));
        return l;
    }();
    return x;
}

bool X11Of(SDL_Window* window, SDL_SysWMinfo* info) {
    SDL_VERSION(&info->version);
    return window && SDL_GetWindowWMInfo(window, info) && info->subsystem == SDL_SYSWM_X11;
}

// The window named by `owner`'s _NET_SUPPORTING_WM_CHECK property (0: none).
// An X error (the window named is gone) reads as none.
int g_xError = 0;
int CatchError(Display*, XErrorEvent*) {
    g_xError = 1;
    return 0;
}

Window CheckWindow(Display* display, Window owner, Atom check) {
    const Xlib& x = X();
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window named = 0;
    g_xError = 0;
    XErrorHandler previous = x.setErrorHandler(CatchError);
    const int status =
        x.getWindowProperty(display, owner, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data);
    x.sync(display, False);
    x.setErrorHandler(previous);
    if (status == Success && !g_xError && type == XA_WINDOW && format == 32 && count == 1 && data)
        named = *reinterpret_cast<Window*>(data);
    if (data) x.freeData(data);
    return g_xError ? 0 : named;
}

}  // namespace

bool X11WindowSize(SDL_Window* window, int* width, int* height) {
    SDL_SysWMinfo info;
    if (!X11Of(window, &info) || !X().getGeometry) return false;
    Window root = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (!X().getGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &w, &h, &border, &depth))
        return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

bool X11WithoutWindowManager(SDL_Window* window) {
    SDL_SysWMinfo info;
    // The window's system first: off X11 the library is not looked for (its
    // dlopen would wait for any other thread's load of libraries).
    if (!X11Of(window, &info)) return false;
    const Xlib& x = X();
    if (!x.getGeometry || !x.internAtom || !x.getWindowProperty || !x.freeData || !x.setErrorHandler || !x.sync)
        return false;
    Display* display = info.info.x11.display;
    // The root window of the window's screen.
    Window root = 0;
    int px = 0, py = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (!x.getGeometry(display, info.info.x11.window, &root, &px, &py, &w, &h, &border, &depth)) return false;
    // A window manager that follows the desktop conventions names a window of
    // its own on the root window, and that window names itself (a name left
    // behind by a window manager that has quit names no such window).
    const Atom check = x.internAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == 0) return true;
    const Window child = CheckWindow(display, root, check);
    return child == 0 || CheckWindow(display, child, check) != child;
}

}  // namespace gs::sdl
