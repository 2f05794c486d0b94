// Dear ImGui's draw lists through an SDL renderer (see imgui_renderer.h).
#include "ui/imgui_renderer.h"

#include <algorithm>
#include <cstddef>

namespace gs::ui {

// The colours are handed to SDL as they lie in ImGui's vertices.
static_assert(IM_COL32_R_SHIFT == 0 && IM_COL32_A_SHIFT == 24, "ImGui colours must be bytes R, G, B, A");

// Keeps the renderer pointer without creating anything on it, so MakeFontTexture has to follow
// before text can be drawn. An ImGui context must already be current, because GetIO needs one.
void ImGuiSdlRenderer::Attach(SDL_Renderer* renderer) {
    m_renderer = renderer;
    ImGuiIO& io = ImGui::GetIO();
    io.BackendRendererName = "ziza_sdl_renderer";
    // Command lists longer than 64K vertices come as offsets into one buffer.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
}

// Pass false when the old renderer is already gone: SDL frees a renderer's textures along with it,
// so the font pointer is then only forgotten, not destroyed a second time. The context check
// allows a call after ImGui has been shut down.
void ImGuiSdlRenderer::Detach(bool rendererAlive) {
    if (rendererAlive) DropFontTexture();
    m_font = nullptr;
    if (ImGui::GetCurrentContext()) {
        ImGuiIO& io = ImGui::GetIO();
        io.Fonts->SetTexID(nullptr);
        io.BackendRendererName = nullptr;
        io.BackendFlags &= ~ImGuiBackendFlags_RendererHasVtxOffset;
    }
    m_renderer = nullptr;
}

// Drops the previous texture first, so calling it again does not leak, and a failure leaves both
// m_font and the atlas id null.
bool ImGuiSdlRenderer::MakeFontTexture() {
    DropFontTexture();
    if (!m_renderer) return false;
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    if (!pixels || width <= 0 || height <= 0) return false;
    // Bytes R, G, B, A in memory: SDL's ABGR8888 on a little-endian machine.
    m_font = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, width, height);
    if (!m_font) return false;
    // The pitch is in bytes at four per pixel: a 512 pixel wide atlas has rows of 2048 bytes.
    SDL_UpdateTexture(m_font, nullptr, pixels, width * 4);
    SDL_SetTextureBlendMode(m_font, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(m_font, SDL_ScaleModeLinear);
    // ImGui copies this id into its draw commands, and Draw casts it back to an SDL_Texture.
    io.Fonts->SetTexID(static_cast<ImTextureID>(m_font));
    return true;
}

void ImGuiSdlRenderer::DropFontTexture() {
    if (m_font) SDL_DestroyTexture(m_font);
    m_font = nullptr;
    if (ImGui::GetCurrentContext()) ImGui::GetIO().Fonts->SetTexID(nullptr);
}

void ImGuiSdlRenderer::Draw(const ImDrawData* data) {
    if (!m_renderer || !data || !data->Valid) return;
    const ImVec2 scale = data->FramebufferScale;
    const ImVec2 origin = data->DisplayPos;
    const int outWidth = static_cast<int>(data->DisplaySize.x * scale.x);
    const int outHeight = static_cast<int>(data->DisplaySize.y * scale.y);
    if (outWidth <= 0 || outHeight <= 0) return;

    // The caller's viewport and clip are saved here and put back at the end. In between, the
    // viewport covers the whole target, because SDL measures positions and clip rectangles from
    // the viewport's corner.
    SDL_Rect oldViewport{};
    SDL_Rect oldClip{};
    const bool clipped = SDL_RenderIsClipEnabled(m_renderer) == SDL_TRUE;
    SDL_RenderGetViewport(m_renderer, &oldViewport);
    SDL_RenderGetClipRect(m_renderer, &oldClip);
    SDL_RenderSetViewport(m_renderer, nullptr);

    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        const ImDrawVert* vertices = list->VtxBuffer.Data;
        const ImDrawIdx* indices = list->IdxBuffer.Data;
        const int vertexCount = list->VtxBuffer.Size;
        // Positions in output pixels, relative to the display's origin.
        m_xy.resize(static_cast<size_t>(vertexCount) * 2);
        // With origin 10 and scale 2, a vertex at x 110 lands on output pixel 200.
        for (int i = 0; i < vertexCount; ++i) {
            m_xy[static_cast<size_t>(i) * 2] = (vertices[i].pos.x - origin.x) * scale.x;
            m_xy[static_cast<size_t>(i) * 2 + 1] = (vertices[i].pos.y - origin.y) * scale.y;
        }
        for (int c = 0; c < list->CmdBuffer.Size; ++c) {
            const ImDrawCmd& cmd = list->CmdBuffer[c];
            if (cmd.UserCallback) {
                // The reset marker asks for this renderer's own state, which
                // every command sets anyway.
                if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(list, &cmd);
                continue;
            }
            // Clip boxes get the same shift and scale as the vertices, then are cut to the output:
            // a left edge of -5 becomes 0. A box wholly outside ends up with right <= left or
            // bottom <= top and is skipped.
            const float left = std::max((cmd.ClipRect.x - origin.x) * scale.x, 0.0f);
            const float top = std::max((cmd.ClipRect.y - origin.y) * scale.y, 0.0f);
            const float right = std::min((cmd.ClipRect.z - origin.x) * scale.x, static_cast<float>(outWidth));
            const float bottom = std::min((cmd.ClipRect.w - origin.y) * scale.y, static_cast<float>(outHeight));
            if (right <= left || bottom <= top) continue;
            // Keeps the vertex count passed below above zero and the start pointers inside the
            // buffers.
            if (cmd.VtxOffset >= static_cast<unsigned>(vertexCount) || cmd.ElemCount == 0) continue;
            const SDL_Rect clip{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                                static_cast<int>(bottom - top)};
            SDL_RenderSetClipRect(m_renderer, &clip);
            // Indices count from VtxOffset, so positions, colours and texture coordinates must all
            // start at that vertex: offset 70000 with index 5 reads vertex 70005.
            const ImDrawVert* first = vertices + cmd.VtxOffset;
            // ImGui's colours are bytes R, G, B, A in memory, as SDL_Color is.
            SDL_RenderGeometryRaw(
                m_renderer, static_cast<SDL_Texture*>(cmd.GetTexID()),
                m_xy.data() + static_cast<size_t>(cmd.VtxOffset) * 2, 2 * sizeof(float),
                reinterpret_cast<const SDL_Color*>(reinterpret_cast<const char*>(first) + offsetof(ImDrawVert, col)),
                sizeof(ImDrawVert),
                reinterpret_cast<const float*>(reinterpret_cast<const char*>(first) + offsetof(ImDrawVert, uv)),
                sizeof(ImDrawVert), vertexCount - static_cast<int>(cmd.VtxOffset), indices + cmd.IdxOffset,
                static_cast<int>(cmd.ElemCount), sizeof(ImDrawIdx));
        }
    }

    // The viewport goes back first, since the saved clip is relative to it. A null clip turns
    // clipping off again if it was off on entry.
    SDL_RenderSetViewport(m_renderer, &oldViewport);
    SDL_RenderSetClipRect(m_renderer, clipped ? &oldClip : nullptr);
}

}  // namespace gs::ui
