// The presenter back end over the window's SDL renderer: ARGB8888 streaming
// textures (RGB888 when the renderer has none) updated a rectangle at a time,
// blending off, linear or
// nearest scaling per copy, the destination scaled from back-buffer units to
// the renderer's output pixels as they are at each copy (the back buffer
// fitted whole into them, keeping its shape); SDL's render resets are lost
// devices.
#include <SDL.h>

#include "core/present_backend.h"
#include "gs/present_readback.h"
#include "sdl/sdl_window.h"

namespace gs::present {

struct Texture {
    HWND hwnd;
    SDL_Texture* texture;
    uint64_t generation;  // of the renderer that made it
    int width, height;
};

namespace {

class SdlPresent final : public Backend {
public:
    bool Open(HWND hwnd, bool software) override {
        SDL_Renderer* r = gs::sdl::RendererOf(hwnd);
        if (!r) return false;
        SDL_RendererInfo info{};
        if (SDL_GetRendererInfo(r, &info) != 0) return false;
        bool accelerated = (info.flags & SDL_RENDERER_ACCELERATED) != 0;
        if (!software && !accelerated) return false;
        if (software && accelerated) {
            r = gs::sdl::RecreateRenderer(hwnd, true);
            if (!r) return false;
        }
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        gs::sdl::ClaimPresentation(hwnd, true);
        return true;
    }
    void Close(HWND hwnd) override {
        DropSpare();
        gs::sdl::ClaimPresentation(hwnd, false);
    }
    Texture* CreateTexture(HWND hwnd, int width, int height, bool) override {
        SDL_Renderer* r = gs::sdl::RendererOf(hwnd);
        if (!r) return nullptr;
        // The presenter lets its surface go and asks for one of the same
        // size at once when the window changes: the texture let go serves
        // again, instead of a new one whose pixels are all written afresh.
        if (m_spare && m_spare->hwnd == hwnd && m_spare->width == width && m_spare->height == height &&
            Alive(m_spare)) {
            Texture* t = m_spare;
            m_spare = nullptr;
            return t;
        }
        DropSpare();
        SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!t) t = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!t) return nullptr;
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
        return new Texture{hwnd, t, gs::sdl::RendererGeneration(hwnd), width, height};
    }
    void DestroyTexture(Texture* t) override {
        if (!t) return;
        // A renderer made anew or destroyed has taken its textures with it.
        if (!Alive(t)) {
            delete t;
            return;
        }
        DropSpare();
        m_spare = t;  // kept for the next texture of its size (see CreateTexture)
    }
    // Only the rectangle goes to the renderer at the unlock (a streaming
    // texture keeps the rest).
    bool Lock(Texture* t, const RECT* rect, void** bits, int* pitch) override {
        if (!Alive(t)) return false;
        if (!rect) return SDL_LockTexture(t->texture, nullptr, bits, pitch) == 0;
        const SDL_Rect r{rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top};
        return SDL_LockTexture(t->texture, &r, bits, pitch) == 0;
    }
    void Unlock(Texture* t) override {
        if (Alive(t)) SDL_UnlockTexture(t->texture);
    }
    void Clear(HWND hwnd, uint32_t argb) override {
        SDL_Renderer* r = gs::sdl::RendererOf(hwnd);
        if (!r) return;
        SDL_SetRenderDrawColor(r, static_cast<Uint8>(argb >> 16), static_cast<Uint8>(argb >> 8),
                               static_cast<Uint8>(argb), static_cast<Uint8>(argb >> 24));
        SDL_RenderClear(r);
    }
    void Stretch(HWND hwnd, Texture* t, const RECT& source, const RECT& dst, int backWidth, int backHeight,
                 bool linear) override {
        SDL_Renderer* r = gs::sdl::RendererOf(hwnd);
        if (!r || !Alive(t) || backWidth <= 0 || backHeight <= 0) return;
        int ow = backWidth, oh = backHeight;
        if (SDL_GetRendererOutputSize(r, &ow, &oh) != 0 || ow <= 0 || oh <= 0) {
            ow = backWidth;
            oh = backHeight;
        }
        const RECT fit = FitIntoOutput(dst, backWidth, backHeight, ow, oh);
        SDL_Rect from{source.left, source.top, source.right - source.left, source.bottom - source.top};
        SDL_Rect to{fit.left, fit.top, fit.right - fit.left, fit.bottom - fit.top};
        SDL_SetTextureScaleMode(t->texture, linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        SDL_RenderCopy(r, t->texture, &from, &to);
    }
    bool Present(HWND hwnd) override {
        if (gs::sdl::RendererResetPending(hwnd)) return false;
        if (SDL_Renderer* r = gs::sdl::RendererOf(hwnd)) SDL_RenderPresent(r);
        return true;
    }
    int LostState(HWND hwnd) override { return gs::sdl::RendererResetPending(hwnd) ? 2 : 0; }
    bool Reset(HWND hwnd) override {
        SDL_Renderer* old = gs::sdl::RendererOf(hwnd);
        bool software = true;
        SDL_RendererInfo info{};
        if (old && SDL_GetRendererInfo(old, &info) == 0) software = (info.flags & SDL_RENDERER_ACCELERATED) == 0;
        SDL_Renderer* r = gs::sdl::RecreateRenderer(hwnd, software);
        if (!r) return false;
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        return true;
    }

private:
    static bool Alive(const Texture* t) {
        return t && gs::sdl::RendererOf(t->hwnd) && gs::sdl::RendererGeneration(t->hwnd) == t->generation;
    }
    void DropSpare() {
        if (!m_spare) return;
        if (Alive(m_spare)) SDL_DestroyTexture(m_spare->texture);
        delete m_spare;
        m_spare = nullptr;
    }

    Texture* m_spare = nullptr;  // the last texture let go, while its renderer lives
};

}  // namespace

Backend* SdlBackend() {
    // Never destroyed: the presenter may outlive static destruction.
    static SdlPresent* backend = new SdlPresent;
    return backend;
}

}  // namespace gs::present

BOOL GsReadWindowPixels(HWND hwnd, std::vector<uint32_t>* pixels, int* width, int* height) {
    if (!pixels || !width || !height || gs::present::Current() != gs::present::SdlBackend()) return FALSE;
    return gs::sdl::ReadPixels(hwnd, pixels, width, height) ? TRUE : FALSE;
}
