// Draws Dear ImGui's draw lists with an SDL renderer: the font atlas as one
// texture, each draw command as triangles through SDL_RenderGeometryRaw,
// clipped to its rectangle. The dialog view's only way to the screen.
#pragma once

#include <SDL.h>
#include <imgui.h>

#include <vector>

namespace gs::ui {

class ImGuiSdlRenderer {
public:
    // Takes the renderer to draw with, for the current ImGui context.
    void Attach(SDL_Renderer* renderer);
    // Lets go of the renderer; its font texture is destroyed when the
    // renderer is still alive, forgotten when it is gone (after a reset).
    void Detach(bool rendererAlive);
    SDL_Renderer* Renderer() const { return m_renderer; }

    // (Re)makes the font atlas's texture from the current context's atlas,
    // which must be built; false when SDL cannot make it.
    bool MakeFontTexture();
    void DropFontTexture();
    SDL_Texture* FontTexture() const { return m_font; }

    // Draws one frame's lists; leaves the renderer's clip rectangle and
    // viewport as it found them.
    void Draw(const ImDrawData* data);

private:
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_font = nullptr;
    std::vector<float> m_xy;  // one command list's positions, in output pixels
};

}  // namespace gs::ui
