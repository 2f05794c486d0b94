// The SDL2 windowing back end: windows, events, displays, the cursor and
// simple message boxes.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "core/window_backend.h"
#include "core/window_state.h"
#include "gs/platform_ext.h"
#include "sdl/sdl_window.h"
#include "ui/dialog_view.h"
#include "win32/dialog.h"

namespace gs::win {

namespace {

struct SdlWin {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    bool claimed = false;
    uint64_t generation = 0;       // changes with each renderer
    bool resetPending = false;     // SDL reset the render device or targets
    bool coverFullScreen = false;  // full screen as a borderless window over the display
};

uint64_t g_rendererGeneration = 0;

class SdlBackendImpl final : public Backend {
public:
    bool VideoAvailable() override { return EnsureVideo(); }

    int CreateWindow(const std::string& title, int x, int y, int width, int height) override {
        if (!EnsureVideo()) return 0;
        int px = x == CW_USEDEFAULT ? SDL_WINDOWPOS_UNDEFINED : x;
        int py = y == CW_USEDEFAULT ? SDL_WINDOWPOS_UNDEFINED : y;
        SDL_Window* w =
            SDL_CreateWindow(title.c_str(), px, py, width, height, SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!w) {
            std::fprintf(stderr, "ziza: the window cannot be made: %s\n", SDL_GetError());
            return 0;
        }
        SdlWin sw;
        sw.window = w;
        sw.renderer = SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED);
        if (!sw.renderer) sw.renderer = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
        sw.generation = ++g_rendererGeneration;
        int id = static_cast<int>(SDL_GetWindowID(w));
        windows[id] = sw;
        SDL_StopTextInput();
        return id;
    }
    void DestroyWindow(int id) override {
        auto it = windows.find(id);
        if (it == windows.end()) return;
        if (it->second.renderer) SDL_DestroyRenderer(it->second.renderer);
        ++g_rendererGeneration;
        SDL_DestroyWindow(it->second.window);
        windows.erase(it);
    }
    void SetTitle(int id, const std::string& title) override {
        if (SDL_Window* w = Win(id)) SDL_SetWindowTitle(w, title.c_str());
    }
    void SetPosition(int id, int x, int y) override {
        if (SDL_Window* w = Win(id)) SDL_SetWindowPosition(w, x, y);
    }
    void SetSize(int id, int width, int height) override {
        if (SDL_Window* w = Win(id)) SDL_SetWindowSize(w, width, height);
    }
    void GetPosition(int id, int* x, int* y) override {
        *x = *y = 0;
        if (SDL_Window* w = Win(id)) SDL_GetWindowPosition(w, x, y);
    }
    void GetSize(int id, int* width, int* height) override {
        *width = *height = 0;
        if (SDL_Window* w = Win(id)) SDL_GetWindowSize(w, width, height);
    }
    bool PositionKnown(int) override {
        const char* driver = SDL_GetCurrentVideoDriver();
        return !(driver && std::strcmp(driver, "wayland") == 0);
    }
    void Show(int id, bool show) override {
        SDL_Window* w = Win(id);
        if (!w) return;
        if (show)
            SDL_ShowWindow(w);
        else
            SDL_HideWindow(w);
    }
    void Minimise(int id) override {
        if (SDL_Window* w = Win(id)) SDL_MinimizeWindow(w);
    }
    bool SetFullScreen(int id, FullScreenKind kind, const DisplayMode& mode) override {
        SDL_Window* w = Win(id);
        if (!w) return false;
        SdlWin* sw = Find(id);
        // A bare X server: nobody would carry a full-screen request out (SDL
        // waits 100 ms for it, then keeps the window's size), nor answer one.
        const bool noWindowManager = gs::sdl::X11WithoutWindowManager(w);
        if (kind == FullScreenKind::Desktop && noWindowManager) {
            if (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN) SDL_SetWindowFullscreen(w, 0);
            CoverDisplay(sw);
            return true;
        }
        if (sw->coverFullScreen) {
            // Leave the borderless cover (the seam sets the windowed size next).
            SDL_SetWindowBordered(w, SDL_TRUE);
            sw->coverFullScreen = false;
        }
        // Leaving a full screen SDL does not hold (the cover just left, or a
        // window already windowed) asks nothing of the window system.
        if (kind == FullScreenKind::Off && !(SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN)) return true;
        int width0 = 0, height0 = 0;
        RealSize(w, &width0, &height0);
        int rc = 0;
        if (kind == FullScreenKind::Off) {
            rc = SDL_SetWindowFullscreen(w, 0);
        } else if (kind == FullScreenKind::Desktop) {
            rc = SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP);
        } else {
            SDL_DisplayMode m{};
            m.w = mode.width;
            m.h = mode.height;
            m.refresh_rate = mode.refresh;
            m.format = mode.bitsPerPixel == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888;
            rc = SDL_SetWindowDisplayMode(w, &m);
            if (rc == 0) rc = SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN);
        }
        if (rc != 0) return false;
        if (!noWindowManager) AwaitWindowSystem(w, kind, mode, width0, height0);
        if (kind == FullScreenKind::Desktop) CoverDisplayIfNeeded(sw);
        return true;
    }
    void Poll(std::vector<Event>* out) override {
        if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
        for (const SDL_Event& ev : kept) Translate(ev, out);
        kept.clear();
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) Translate(ev, out);
    }
    std::vector<Display> Displays() override {
        std::vector<Display> out;
        if (!EnsureVideo()) return out;
        int n = SDL_GetNumVideoDisplays();
        for (int i = 0; i < n; ++i) {
            Display d;
            SDL_Rect r;
            if (SDL_GetDisplayBounds(i, &r) != 0) continue;
            d.bounds = {r.x, r.y, r.x + r.w, r.y + r.h};
            if (SDL_GetDisplayUsableBounds(i, &r) == 0)
                d.usable = {r.x, r.y, r.x + r.w, r.y + r.h};
            else
                d.usable = d.bounds;
            SDL_DisplayMode m;
            if (SDL_GetDesktopDisplayMode(i, &m) == 0) d.desktop = Convert(m);
            int modes = SDL_GetNumDisplayModes(i);
            for (int k = 0; k < modes; ++k) {
                if (SDL_GetDisplayMode(i, k, &m) == 0) d.modes.push_back(Convert(m));
            }
            out.push_back(d);
        }
        return out;
    }
    void WarpMouse(int id, int x, int y) override {
        if (SDL_Window* w = Win(id)) SDL_WarpMouseInWindow(w, x, y);
    }
    bool GlobalMouse(int* x, int* y) override {
        if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
        SDL_GetGlobalMouseState(x, y);
        return true;
    }
    void CaptureMouse(bool on) override {
        if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);
    }
    void TextInput(bool on) override {
        if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
        if (on)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    }
    int MessageBox(int ownerId, const std::string& text, const std::string& caption, UINT type) override {
        Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
        if ((type & 0xF0) == MB_ICONERROR)
            flags = SDL_MESSAGEBOX_ERROR;
        else if ((type & 0xF0) == MB_ICONWARNING)
            flags = SDL_MESSAGEBOX_WARNING;
        const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
        if (!(driver && std::strcmp(driver, "dummy") == 0) && !Headless()) {
            SDL_ShowSimpleMessageBox(flags, ToUtf8(caption.c_str()).c_str(), ToUtf8(text.c_str()).c_str(),
                                     Win(ownerId));
        }
        return IDOK;
    }
    void IdleTurn() override {
        for (auto& [id, w] : windows) {
            if (w.claimed || !w.renderer) continue;
            if (!(SDL_GetWindowFlags(w.window) & SDL_WINDOW_SHOWN)) continue;
            SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
            SDL_RenderClear(w.renderer);
            SDL_RenderPresent(w.renderer);
        }
    }

    SdlWin* Find(int id) {
        auto it = windows.find(id);
        return it == windows.end() ? nullptr : &it->second;
    }

private:
    // The window's size as the window system has it: the X server's own on
    // X11 (SDL takes a request's size as the window's at once), else SDL's.
    static void RealSize(SDL_Window* w, int* width, int* height) {
        if (!gs::sdl::X11WindowSize(w, width, height)) SDL_GetWindowSize(w, width, height);
    }
    // Waits (keeping the events) until the window system has carried out a
    // full-screen change: the window has the display's or the mode's size,
    // or, leaving full screen, a size other than the one it had. SDL's own
    // size event is no answer (SDL sends it as it asks). The bound, 500 ms,
    // is for a window manager that refuses.
    void AwaitWindowSystem(SDL_Window* w, FullScreenKind kind, const DisplayMode& mode, int width0, int height0) {
        int wantWidth = 0, wantHeight = 0;
        if (kind == FullScreenKind::Mode) {
            wantWidth = mode.width;
            wantHeight = mode.height;
        } else if (kind == FullScreenKind::Desktop) {
            SDL_Rect b;
            const int display = SDL_GetWindowDisplayIndex(w);
            if (display < 0 || SDL_GetDisplayBounds(display, &b) != 0) return;
            wantWidth = b.w;
            wantHeight = b.h;
        }
        const Uint32 start = SDL_GetTicks();
        for (;;) {
            SDL_PumpEvents();
            SDL_Event ev;
            while (SDL_PollEvent(&ev)) kept.push_back(ev);
            int width = 0, height = 0;
            RealSize(w, &width, &height);
            const bool done = kind == FullScreenKind::Off ? (width != width0 || height != height0)
                                                          : (width == wantWidth && height == wantHeight);
            if (done || SDL_GetTicks() - start >= 500) return;
            SDL_Delay(1);
        }
    }
    // Full screen as a borderless window over the window's display.
    void CoverDisplay(SdlWin* sw) {
        SDL_Window* w = sw->window;
        SDL_Rect b;
        int display = SDL_GetWindowDisplayIndex(w);
        if (display < 0 || SDL_GetDisplayBounds(display, &b) != 0) return;
        SDL_SetWindowBordered(w, SDL_FALSE);
        SDL_SetWindowPosition(w, b.x, b.y);
        SDL_SetWindowSize(w, b.w, b.h);
        sw->coverFullScreen = true;
    }
    // A window manager that does not resize the window for full screen: the
    // window then covers its display as a borderless window.
    void CoverDisplayIfNeeded(SdlWin* sw) {
        SDL_Window* w = sw->window;
        int width = 0, height = 0;
        RealSize(w, &width, &height);
        SDL_Rect b;
        int display = SDL_GetWindowDisplayIndex(w);
        if (display < 0 || SDL_GetDisplayBounds(display, &b) != 0) return;
        if (width == b.w && height == b.h) return;
        SDL_SetWindowFullscreen(w, 0);
        CoverDisplay(sw);
    }
    static bool Headless() {
        const char* v = SDL_getenv("SDL_VIDEODRIVER");
        if (v && std::strcmp(v, "dummy") == 0) return true;
        return !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY");
    }
    static DisplayMode Convert(const SDL_DisplayMode& m) {
        DisplayMode d;
        d.width = m.w;
        d.height = m.h;
        // SDL reports RGB888 as 24 bits; the desktop depth is bytes x 8.
        d.bitsPerPixel = SDL_BYTESPERPIXEL(m.format) * 8;
        d.refresh = m.refresh_rate;
        return d;
    }
    bool EnsureVideo() {
        if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
        if (videoFailed) return false;
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "ziza: no display can be opened: %s\n", SDL_GetError());
            videoFailed = true;
            return false;
        }
        SDL_StopTextInput();
        return true;
    }
    SDL_Window* Win(int id) {
        SdlWin* w = Find(id);
        return w ? w->window : nullptr;
    }
    void Translate(const SDL_Event& e, std::vector<Event>* out) {
        Event ev;
        switch (e.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                ev.type = e.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp;
                ev.window = static_cast<int>(e.key.windowID);
                ev.scancode = e.key.keysym.scancode;
                ev.keycode = e.key.keysym.sym;
                ev.mod = e.key.keysym.mod;
                ev.repeat = e.key.repeat != 0;
                break;
            case SDL_MOUSEMOTION:
                ev.type = EventType::MouseMotion;
                ev.window = static_cast<int>(e.motion.windowID);
                ev.x = e.motion.x;
                ev.y = e.motion.y;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                ev.type = e.type == SDL_MOUSEBUTTONDOWN ? EventType::MouseButtonDown : EventType::MouseButtonUp;
                ev.window = static_cast<int>(e.button.windowID);
                ev.button = e.button.button == SDL_BUTTON_LEFT     ? 1
                            : e.button.button == SDL_BUTTON_MIDDLE ? 2
                            : e.button.button == SDL_BUTTON_RIGHT  ? 3
                                                                   : 0;
                ev.x = e.button.x;
                ev.y = e.button.y;
                break;
            case SDL_MOUSEWHEEL:
                ev.type = EventType::MouseWheel;
                ev.window = static_cast<int>(e.wheel.windowID);
                ev.wheelY = e.wheel.preciseY;
                ev.flipped = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED;
                break;
            case SDL_TEXTINPUT:
                ev.type = EventType::TextInput;
                ev.window = static_cast<int>(e.text.windowID);
                ev.text = e.text.text;
                break;
            case SDL_TEXTEDITING:
                ev.type = EventType::TextEditing;
                ev.window = static_cast<int>(e.edit.windowID);
                ev.text = e.edit.text;
                break;
            case SDL_RENDER_TARGETS_RESET:
            case SDL_RENDER_DEVICE_RESET:
                // The presenter sees it as a lost device (SDL names no window).
                for (auto& [id, w] : windows) w.resetPending = true;
                return;
            case SDL_WINDOWEVENT:
                ev.window = static_cast<int>(e.window.windowID);
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        ev.type = EventType::FocusGained;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        ev.type = EventType::FocusLost;
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                        ev.type = EventType::Minimised;
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                        ev.type = EventType::Restored;
                        break;
                    case SDL_WINDOWEVENT_CLOSE:
                        ev.type = EventType::Close;
                        break;
                    case SDL_WINDOWEVENT_EXPOSED:
                        ev.type = EventType::Expose;
                        break;
                    default:
                        return;
                }
                break;
            default:
                return;
        }
        out->push_back(ev);
    }

    std::map<int, SdlWin> windows;
    std::vector<SDL_Event> kept;
    bool videoFailed = false;
};

// Made on first use and kept to the end of the process: the game's own
// objects are destroyed at exit, after any static of this file would be,
// and their textures still ask for their windows' renderers then.
SdlBackendImpl& TheSdl() {
    static SdlBackendImpl* const backend = new SdlBackendImpl;
    return *backend;
}

}  // namespace

Backend* SdlBackend() { return &TheSdl(); }

}  // namespace gs::win

namespace gs::sdl {

namespace {

// From this size up a block's pages are taken in one call: on a virtual
// machine each first write of a page otherwise leaves the guest (a 1280 x 720
// surface: 900 faults, some 10 ms; taken at once, about half).
constexpr size_t kTakenFrom = size_t(1) << 20;

void* Taken(void* block, size_t bytes) {
    if (block && bytes >= kTakenFrom) GsTakePages(block, bytes);
    return block;
}
// A block of the C heap either way (freed, and grown, by it). From a huge
// page's size up it starts on a huge page's boundary, so that its first 2 MiB
// are one huge page (GsTakePages asks for it) instead of 512 pages: a
// 1280 x 720 surface's pages taken and cleared in some 2 ms instead of 4 to 7.
void* Block(size_t bytes) {
    void* block = nullptr;
    if (bytes >= kGsHugePage && posix_memalign(&block, kGsHugePage, bytes) == 0) return block;
    return std::malloc(bytes);
}
void* Malloc(size_t bytes) { return Taken(Block(bytes), bytes); }
void* Calloc(size_t count, size_t size) {
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    const size_t bytes = count * size;
    if (bytes < kGsHugePage) {
        void* block = std::calloc(count, size);
        return block ? Taken(block, bytes) : nullptr;
    }
    void* block = Taken(Block(bytes), bytes);
    if (block) std::memset(block, 0, bytes);  // its pages are there: the clear is a plain write
    return block;
}
void* Realloc(void* block, size_t bytes) { return Taken(std::realloc(block, bytes), bytes); }
void Free(void* block) { std::free(block); }

}  // namespace

void UseMemoryFunctions() {
    // The blocks are the C heap's either way, so a block SDL had before the
    // call is freed the same way.
    SDL_SetMemoryFunctions(&Malloc, &Calloc, &Realloc, &Free);
}

SDL_Window* WindowOf(HWND hwnd) {
    auto* w = gs::win::TheSdl().Find(gs::win::BackendIdOf(hwnd));
    return w ? w->window : nullptr;
}

SDL_Renderer* RendererOf(HWND hwnd) {
    auto* w = gs::win::TheSdl().Find(gs::win::BackendIdOf(hwnd));
    return w ? w->renderer : nullptr;
}

void ClaimPresentation(HWND hwnd, bool claimed) {
    if (auto* w = gs::win::TheSdl().Find(gs::win::BackendIdOf(hwnd))) w->claimed = claimed;
}

// The one place where a window's renderer is made anew (a lost device's
// reset, or a software device asked for on an accelerated renderer).
SDL_Renderer* RecreateRenderer(HWND hwnd, bool software) {
    auto* w = gs::win::TheSdl().Find(gs::win::BackendIdOf(hwnd));
    if (!w) return nullptr;
    if (w->renderer) SDL_DestroyRenderer(w->renderer);
    w->renderer = nullptr;
    if (!software) w->renderer = SDL_CreateRenderer(w->window, -1, SDL_RENDERER_ACCELERATED);
    if (!w->renderer) w->renderer = SDL_CreateRenderer(w->window, -1, SDL_RENDERER_SOFTWARE);
    w->generation = ++gs::win::g_rendererGeneration;
    w->resetPending = false;
    // The renderer is new: the dialog host re-creates its own objects.
    GsDialogHostRendererReset();
    return w->renderer;
}

uint64_t RendererGeneration(HWND hwnd) {
    auto* w = gs::win::TheSdl().Find(gs::win::BackendIdOf(hwnd));
    return w ? w->generation : 0;
}

bool RendererResetPending(HWND hwnd) {
    auto* w = gs::win::TheSdl().Find(gs::win::BackendIdOf(hwnd));
    return w && w->resetPending;
}

bool ReadPixels(HWND hwnd, std::vector<uint32_t>* out, int* width, int* height) {
    auto* w = gs::win::TheSdl().Find(gs::win::BackendIdOf(hwnd));
    if (!w || !w->renderer) return false;
    int ow = 0, oh = 0;
    if (SDL_GetRendererOutputSize(w->renderer, &ow, &oh) != 0 || ow <= 0 || oh <= 0) return false;
    out->assign(static_cast<size_t>(ow) * static_cast<size_t>(oh), 0);
    if (SDL_RenderReadPixels(w->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, out->data(), ow * 4) != 0) return false;
    *width = ow;
    *height = oh;
    return true;
}

}  // namespace gs::sdl
