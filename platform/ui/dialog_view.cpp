// The dialog host's view: open dialogs drawn with Dear ImGui through the
// game window's SDL renderer, over the picture the window showed when the
// first dialog opened, in the nested modal loop. The loop reads the window's
// events: input goes to the top dialog, everything else (paint, focus) is
// dispatched to the main window; posted messages wait for the main loop.
#include <SDL.h>
#include <imgui.h>
#include <imgui_freetype.h>
#include <imgui_internal.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/cp932.h"
#include "gs/platform_ext.h"
#include "sdl/sdl_window.h"
#include "ui/dialog_host.h"
#include "ui/dialog_view.h"
#include "ui/imgui_renderer.h"
#include "win32/kernel.h"

namespace gs::ui {

namespace {

constexpr float kFontSize = 18.0f;  // game pixels

// The view's state, kept from one dialog to the next. The context, glyph set and picture in
// `pixels` outlive a renderer; the textures belong to it and are made again for a new one.
struct View {
    ImGuiContext* context = nullptr;
    SDL_Renderer* renderer = nullptr;  // the renderer ImGui is set up for
    ImGuiSdlRenderer draw;             // ImGui's lists onto it
    SDL_Texture* background = nullptr;
    // Kept in main memory because the texture is lost with its renderer.
    std::vector<uint32_t> pixels;  // the background's picture
    int pixelsWidth = 0;
    int pixelsHeight = 0;
    std::set<ImWchar> glyphs;  // beyond the base ranges
    // Set when a new character turns up or the renderer goes, and cleared by BuildAtlas.
    bool atlasDirty = true;
    float fontPixels = 0;
    std::string fontPath;
    std::string composition;  // the input method's text being composed (UTF-8)
    std::function<void()> afterDraw;
    std::function<bool()> drawBackground;
};

// Made on first use, so the hooks at the end of the file can be called before any dialog has
// opened.
View& V() {
    static View view;
    return view;
}

// IPA Gothic of Debian's fonts-ipafont-gothic.
std::string FindFont() {
    static const char* const kPaths[] = {
        "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
        "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf",
    };
    for (const char* path : kPaths) {
        // Opened just to learn whether the file can be read; ImGui loads it later by its path.
        if (SDL_RWops* f = SDL_RWFromFile(path, "rb")) {
            SDL_RWclose(f);
            return path;
        }
    }
    std::fprintf(stderr, "ziza: IPA Gothic (fonts-ipafont-gothic) is missing; dialogs show no Japanese\n");
    return std::string();
}

// Forgets every object of the renderer ImGui was set up for (it may be gone).
void DropRenderer() {
    View& v = V();
    // Nothing to forget before the first set-up or after an earlier drop, so repeated calls do no
    // harm.
    if (!v.context || !v.renderer) return;
    ImGui::SetCurrentContext(v.context);
    v.draw.Detach(false);
    v.renderer = nullptr;
    // The pointer is dropped without destroying the texture: SDL frees textures with their
    // renderer, which may already be gone. Setup builds a new one from the saved pixels.
    v.background = nullptr;
    v.atlasDirty = true;
}

// Collects the characters the atlas needs beyond its base ranges. The set only grows, so a text
// seen before causes no rebuild.
void NoteGlyphs(const std::string& cp932) {
    std::string utf8;
    if (!GsCp932ToUtf8(cp932, &utf8)) return;
    const char* p = utf8.c_str();
    const char* end = p + utf8.size();
    while (p < end) {
        unsigned int c = 0;
        int n = ImTextCharFromUtf8(&c, p, end);
        // A step of zero would loop forever.
        if (n <= 0) break;
        p += n;
        // Characters below 0x80 are in the default ranges, and those above 0xFFFF are skipped
        // because they do not fit a 16-bit ImWchar.
        if (c >= 0x80 && c <= 0xFFFF && !V().glyphs.count(static_cast<ImWchar>(c))) {
            V().glyphs.insert(static_cast<ImWchar>(c));
            V().atlasDirty = true;
        }
    }
}

void BuildAtlas(float scale) {
    View& v = V();
    // Rounded to whole pixels, so a tiny change of scale does not rebuild the font: scale 1.5
    // gives 27, and 1.33 gives 23.94, which becomes 24.
    float pixels = static_cast<float>(static_cast<int>(kFontSize * scale + 0.5f));
    if (!v.atlasDirty && pixels == v.fontPixels) return;
    ImGuiIO& io = ImGui::GetIO();
    // The texture goes before the atlas it was made from is cleared. All of this has to happen
    // between frames, as ImGui locks the atlas during one; Draw calls it before NewFrame.
    v.draw.DropFontTexture();
    io.Fonts->Clear();
    io.Fonts->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    ImFontGlyphRangesBuilder builder;
    builder.AddRanges(io.Fonts->GetGlyphRangesDefault());
    // CJK punctuation with both kana blocks, and the full-width and half-width forms; the zero
    // ends the list. Having them from the start means that only other characters, mainly kanji,
    // force a rebuild.
    static const ImWchar kana[] = {0x3000, 0x30FF, 0xFF00, 0xFFEF, 0};
    builder.AddRanges(kana);
    for (ImWchar c : v.glyphs) builder.AddChar(c);
    // ImGui keeps a pointer to this array and does not copy it, so it has to outlive this call.
    static ImVector<ImWchar> ranges;
    ranges.clear();
    builder.BuildRanges(&ranges);
    ImFontConfig config;
    config.OversampleH = config.OversampleV = 1;
    config.PixelSnapH = true;
    // The font's own hinting drops thin strokes (the underscore) at this size.
    config.FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
    // Without a font path, ImGui's built-in font is used and Japanese characters have no glyphs.
    if (v.fontPath.empty() || !io.Fonts->AddFontFromFileTTF(v.fontPath.c_str(), pixels, &config, ranges.Data))
        io.Fonts->AddFontDefault();
    io.Fonts->Build();
    // Lines get a little more room than the font's size.
    if (!io.Fonts->Fonts.empty()) io.Fonts->Fonts[0]->FontSize = static_cast<float>(static_cast<int>(pixels * 1.3f));
    v.draw.MakeFontTexture();
    v.fontPixels = pixels;
    v.atlasDirty = false;
}

// Sets ImGui up for the window's renderer (again after a reset); takes the
// background picture when the first dialog opens.
bool Setup(HWND main, bool takeBackground) {
    // Called again on every pass of the modal loop, so a renderer that was replaced is noticed
    // before the next frame. When nothing changed, it does little more than select the context.
    View& v = V();
    SDL_Renderer* renderer = gs::sdl::RendererOf(main);
    if (!renderer) return false;
    if (!v.context) {
        IMGUI_CHECKVERSION();
        v.context = ImGui::CreateContext();
        ImGui::SetCurrentContext(v.context);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        // Unmaps everything first. The entries below are virtual-key codes, the same indices Route
        // uses in KeysDown. Enter, Escape, Tab and Space stay unmapped because the dialog host
        // handles them.
        for (int k = 0; k < ImGuiKey_COUNT; ++k) io.KeyMap[k] = -1;
        io.KeyMap[ImGuiKey_LeftArrow] = VK_LEFT;
        io.KeyMap[ImGuiKey_RightArrow] = VK_RIGHT;
        io.KeyMap[ImGuiKey_UpArrow] = VK_UP;
        io.KeyMap[ImGuiKey_DownArrow] = VK_DOWN;
        io.KeyMap[ImGuiKey_PageUp] = VK_PRIOR;
        io.KeyMap[ImGuiKey_PageDown] = VK_NEXT;
        io.KeyMap[ImGuiKey_Home] = VK_HOME;
        io.KeyMap[ImGuiKey_End] = VK_END;
        io.KeyMap[ImGuiKey_Delete] = VK_DELETE;
        io.KeyMap[ImGuiKey_Backspace] = VK_BACK;
        io.KeyMap[ImGuiKey_A] = 'A';
        io.KeyMap[ImGuiKey_C] = 'C';
        io.KeyMap[ImGuiKey_V] = 'V';
        io.KeyMap[ImGuiKey_X] = 'X';
        ImGui::StyleColorsLight();
        ImGuiStyle& style = ImGui::GetStyle();
        style.WindowRounding = 4;
        style.FrameRounding = 3;
        style.WindowBorderSize = 1;
        style.FrameBorderSize = 1;
        v.fontPath = FindFont();
    }
    ImGui::SetCurrentContext(v.context);
    if (v.renderer != renderer) {
        // The old renderer's objects must be forgotten before attaching to the new one; this also
        // clears `background`, so the code below recreates it.
        DropRenderer();
        v.draw.Attach(renderer);
        v.renderer = renderer;
    }
    if (takeBackground) {
        // The picture the window shows now, kept so a new renderer gets it too.
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer, &w, &h);
        // Starts as opaque black. A zero or negative size gives an empty picture, and then no
        // texture is made.
        v.pixels.assign(static_cast<size_t>(w > 0 ? w : 0) * static_cast<size_t>(h > 0 ? h : 0), 0xFF000000u);
        v.pixelsWidth = w;
        v.pixelsHeight = h;
        // The rows are packed, 4 bytes a pixel. If reading fails the picture is emptied, and the
        // dialogs appear over the black that Draw clears to.
        if (w > 0 && h > 0 &&
            SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, v.pixels.data(), w * 4) != 0)
            v.pixels.clear();
        // A pointer still set here belongs to the current renderer, since a change of renderer has
        // cleared it above, so destroying it is valid.
        if (v.background) SDL_DestroyTexture(v.background);
        v.background = nullptr;
    }
    // Reached after a new capture and after a change of renderer; if creating the texture fails,
    // the next pass tries again.
    if (!v.background && !v.pixels.empty()) {
        v.background = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, v.pixelsWidth,
                                         v.pixelsHeight);
        if (v.background) SDL_UpdateTexture(v.background, nullptr, v.pixels.data(), v.pixelsWidth * 4);
    }
    return true;
}

// Something the player did during a frame, held back until the frame is finished. Applying it at
// once could run the dialog procedure, and even a nested dialog with frames of its own, between
// NewFrame and Render.
struct Action {
    enum Kind { Press, Close, Edit, Focus } kind;
    int id;
    std::string text;  // cp932
    Action(Kind k, int i = 0, std::string t = {}) : kind(k), id(i), text(std::move(t)) {}
};

// Desktop to window coordinates: x 500 with the window's left edge at 120 gives 380.
ImVec2 ClientPoint(LONG x, LONG y, POINT origin) {
    return ImVec2(static_cast<float>(x - origin.x), static_cast<float>(y - origin.y));
}

// One dialog; the top one takes input. Actions are applied after the frame.
void DrawDialog(HostDialog& d, bool top, POINT origin, std::vector<Action>* actions) {
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                             ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar |
                             ImGuiWindowFlags_NoScrollWithMouse;
    if (!top) flags |= ImGuiWindowFlags_NoInputs;
    ImGui::SetNextWindowPos(ClientPoint(d.rect.left, d.rect.top, origin), ImGuiCond_Always);
    ImGui::SetNextWindowSize(
        ImVec2(static_cast<float>(d.rect.right - d.rect.left), static_cast<float>(d.rect.bottom - d.rect.top)),
        ImGuiCond_Always);
    // Asked for in every frame, so the newest dialog stays in front of the others.
    if (top) ImGui::SetNextWindowFocus();
    std::string caption;
    if (!GsCp932ToUtf8(d.caption, &caption)) caption.assign(1, '?');
    char name[32];
    // ImGui hides what follows ## but includes it in the window's id, so two open dialogs with the
    // same caption remain separate windows.
    std::snprintf(name, sizeof name, "##dialog%p", static_cast<void*>(&d));
    caption += name;
    bool open = true;
    ImGui::Begin(caption.c_str(), &open, flags);
    // The title bar's close button clears `open`. This is only a request: the procedure decides
    // whether the dialog ends.
    if (!open) actions->push_back({Action::Close});
    HostControl* focused = Focused(d);
    for (auto& c : d.controls) {
        ImVec2 pos = ClientPoint(c->rect.left, c->rect.top, origin);
        ImVec2 size(static_cast<float>(c->rect.right - c->rect.left), static_cast<float>(c->rect.bottom - c->rect.top));
        ImGui::SetCursorScreenPos(pos);
        // The control's address scopes the ids below it, so buttons with equal texts and the many
        // "##edit" fields do not clash.
        ImGui::PushID(c.get());
        std::string text;
        if (!GsCp932ToUtf8(c->text, &text)) text.assign(1, '?');
        bool hasFocus = focused == c.get();
        switch (c->def.kind) {
            case GS_CONTROL_BUTTON: {
                // The thick border marks the button Enter would press, by the same rule as
                // PressEnter: the focused button, or the default one while no button has the
                // focus.
                bool isDefault = hasFocus || (!(focused && focused->def.kind == GS_CONTROL_BUTTON) &&
                                              (c->def.flags & GS_CONTROL_DEFAULT));
                if (isDefault) ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 2.0f * d.scale);
                if (ImGui::Button(text.c_str(), size)) {
                    // Queued ahead of the press, so the focus is already on the button when the
                    // procedure handles the click.
                    actions->push_back({Action::Focus, c->def.id});
                    actions->push_back({Action::Press, c->def.id});
                }
                if (isDefault) ImGui::PopStyleVar();
                break;
            }
            case GS_CONTROL_STATIC:
                ImGui::PushTextWrapPos(pos.x + size.x);
                ImGui::TextUnformatted(text.c_str());
                ImGui::PopTextWrapPos();
                break;
            case GS_CONTROL_GROUP: {
                ImDrawList* draw = ImGui::GetWindowDrawList();
                float half = ImGui::GetTextLineHeight() / 2;
                // The frame's top edge runs through the middle of the caption's line. The filled
                // rectangle drawn next wipes the edge behind the caption, so the order of the
                // three draws matters.
                draw->AddRect(ImVec2(pos.x, pos.y + half), ImVec2(pos.x + size.x, pos.y + size.y),
                              ImGui::GetColorU32(ImGuiCol_Border), 3.0f);
                ImVec2 textSize = ImGui::CalcTextSize(text.c_str());
                ImVec2 at(pos.x + 10 * d.scale, pos.y);
                draw->AddRectFilled(ImVec2(at.x - 3, at.y), ImVec2(at.x + textSize.x + 3, at.y + textSize.y),
                                    ImGui::GetColorU32(ImGuiCol_WindowBg));
                draw->AddText(at, ImGui::GetColorU32(ImGuiCol_Text), text.c_str());
                break;
            }
            case GS_CONTROL_ICON: {
                ImDrawList* draw = ImGui::GetWindowDrawList();
                ImVec2 centre(pos.x + size.x / 2, pos.y + size.y / 2);
                float r = (size.x < size.y ? size.x : size.y) / 2;
                draw->AddCircleFilled(centre, r, IM_COL32(40, 110, 200, 255), 32);
                draw->AddText(ImGui::GetFont(), r * 1.4f, ImVec2(centre.x - r * 0.2f, centre.y - r * 0.7f),
                              IM_COL32(255, 255, 255, 255), "i");
                break;
            }
            case GS_CONTROL_EDIT: {
                bool readOnly = (c->def.flags & GS_CONTROL_READONLY) != 0;
                if (c->def.flags & GS_CONTROL_MULTILINE) {
                    // The whole text, with both scroll bars when it needs them.
                    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImGui::GetColorU32(ImGuiCol_FrameBg));
                    ImGui::BeginChild("text", size, true, ImGuiWindowFlags_HorizontalScrollbar);
                    ImGui::TextUnformatted(text.c_str());
                    ImGui::EndChild();
                    ImGui::PopStyleColor();
                    break;
                }
                // Filled again from the control's text in every frame, so changes made by the
                // procedure show up. The 256 extra zero bytes hold the terminator and leave room
                // for typing.
                std::vector<char> buffer(text.begin(), text.end());
                buffer.resize(text.size() + 256, '\0');
                // Carries the host's focus over to ImGui, and stops asking once the edit is the
                // active item.
                if (top && hasFocus && !readOnly && ImGui::GetActiveID() != ImGui::GetID("##edit"))
                    ImGui::SetKeyboardFocusHere();
                ImGui::SetNextItemWidth(size.x);
                ImGuiInputTextFlags f = readOnly ? ImGuiInputTextFlags_ReadOnly : 0;
                if (ImGui::InputText("##edit", buffer.data(), buffer.size(), f)) {
                    std::string cp932;
                    // A text that has no cp932 form is not passed on, so the control keeps its
                    // previous one.
                    if (GsUtf8ToCp932(buffer.data(), &cp932)) actions->push_back({Action::Edit, c->def.id, cp932});
                }
                // The other direction: a click that activates the edit in ImGui moves the host's
                // focus there.
                if (ImGui::IsItemActivated() && !hasFocus) actions->push_back({Action::Focus, c->def.id});
                if (top && hasFocus && !readOnly) {
                    SDL_Rect r{static_cast<int>(pos.x), static_cast<int>(pos.y), static_cast<int>(size.x),
                               static_cast<int>(size.y)};
                    // Tells the input method where the edit is, so it can put its candidate window
                    // nearby.
                    SDL_SetTextInputRect(&r);
                    if (!V().composition.empty()) {
                        ImVec2 at(pos.x, pos.y + size.y + 2);
                        ImVec2 extent = ImGui::CalcTextSize(V().composition.c_str());
                        // The foreground list lies above all windows, so controls below the edit
                        // do not cover the composed text.
                        ImDrawList* draw = ImGui::GetForegroundDrawList();
                        draw->AddRectFilled(at, ImVec2(at.x + extent.x + 6, at.y + extent.y + 4),
                                            IM_COL32(255, 255, 224, 255));
                        draw->AddText(ImVec2(at.x + 3, at.y + 2), IM_COL32(0, 0, 0, 255), V().composition.c_str());
                        draw->AddLine(ImVec2(at.x + 3, at.y + extent.y + 2),
                                      ImVec2(at.x + 3 + extent.x, at.y + extent.y + 2), IM_COL32(0, 0, 0, 255));
                    }
                }
                break;
            }
            default:
                break;
        }
        ImGui::PopID();
    }
    ImGui::End();
}

void Draw(HWND main) {
    View& v = V();
    auto& open = OpenDialogs();
    if (open.empty()) return;
    for (HostDialog* d : open) {
        // Glyphs are gathered from every open dialog before the atlas is built, because the atlas
        // cannot change once NewFrame has run.
        NoteGlyphs(d->caption);
        for (auto& c : d->controls) NoteGlyphs(c->text);
    }
    // All dialogs share one font, sized for the top one.
    BuildAtlas(open.back()->scale);
    ImGuiIO& io = ImGui::GetIO();
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(gs::sdl::WindowOf(main), &ww, &wh);
    SDL_GetRendererOutputSize(v.renderer, &ow, &oh);
    io.DisplaySize = ImVec2(static_cast<float>(ww), static_cast<float>(wh));
    // Output pixels per window unit: 2560 over 1280 gives 2. A window of size zero gets 1, which
    // avoids a division by zero.
    io.DisplayFramebufferScale =
        ImVec2(ww ? static_cast<float>(ow) / ww : 1.0f, wh ? static_cast<float>(oh) / wh : 1.0f);
    // A fixed step, not measured time, so ImGui's blinking and key repeat follow the number of
    // frames.
    io.DeltaTime = 1.0f / 60.0f;
    RECT area{};
    GetWindowRect(main, &area);
    POINT origin{area.left, area.top};

    if (!v.draw.FontTexture()) v.draw.MakeFontTexture();
    ImGui::NewFrame();
    std::vector<Action> actions;
    // Oldest first; only the last dialog is drawn with input.
    for (size_t i = 0; i < open.size(); ++i) DrawDialog(*open[i], i + 1 == open.size(), origin, &actions);
    ImGui::Render();
    SDL_SetRenderDrawColor(v.renderer, 0, 0, 0, 255);
    SDL_RenderClear(v.renderer);
    // The callback's true means it has painted the background itself; otherwise the saved picture
    // is used if there is one.
    if (!(v.drawBackground && v.drawBackground()) && v.background)
        SDL_RenderCopy(v.renderer, v.background, nullptr, nullptr);
    v.draw.Draw(ImGui::GetDrawData());
    // Runs before the present, so whatever it draws belongs to this frame.
    if (v.afterDraw) v.afterDraw();
    SDL_RenderPresent(v.renderer);

    // This refers to the dialog and not to the slot in the list, so it stays valid when a press
    // opens a nested dialog and the list grows. That dialog has run to its end by the time Press
    // returns.
    HostDialog& top = *open.back();
    for (const Action& a : actions) {
        // Once the procedure has ended the dialog, the remaining actions of the frame are dropped.
        if (top.ended) break;
        switch (a.kind) {
            case Action::Press:
                Press(top, a.id);
                break;
            case Action::Close:
                TitleClose(top);
                break;
            case Action::Edit:
                UserEdit(top, a.id, a.text);
                break;
            case Action::Focus:
                if (HostControl* c = Control(top, a.id)) FocusItem(&c->handle);
                break;
        }
    }
}

// Text typed through the keyboard or the input method (in its place among
// the keys); what does not convert to cp932 is refused. True: ImGui sees a
// frame before the next message.
bool TypedText(const MSG& m) {
    auto& typed = gs::win::S().typed;
    // The message carries only a key; the text waits in this map and is taken out on use, so one
    // message delivers it once.
    auto it = typed.find(m.wParam);
    if (it == typed.end()) return false;
    std::string utf8 = std::move(it->second);
    typed.erase(it);
    if (m.message == gs::win::kComposingText) {
        V().composition = utf8;
        // Composed text is only displayed and gives ImGui no input, so no extra frame is needed.
        return false;
    }
    V().composition.clear();
    std::string cp932;
    // The conversion serves as a test; ImGui itself receives the UTF-8 form.
    if (GsUtf8ToCp932(utf8, &cp932)) ImGui::GetIO().AddInputCharactersUTF8(utf8.c_str());
    return true;
}

// Gives one message to the top dialog (or the main window); true when ImGui
// must see a frame before the next one (a button went down or up).
bool Route(const MSG& m, HostDialog& top) {
    ImGuiIO& io = ImGui::GetIO();
    // lPrivate holds the modifiers as they were at this message: bit 1 Shift, 2 Ctrl, 4 Alt.
    // Reading them here keeps them in step with queued keys.
    bool shift = (m.lPrivate & 1) != 0;
    io.KeyShift = shift;
    io.KeyCtrl = (m.lPrivate & 2) != 0;
    io.KeyAlt = (m.lPrivate & 4) != 0;
    switch (m.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: {
            int vk = static_cast<int>(m.wParam);
            // Bit 30 of lParam is set when the key was already down. Ignoring repeats here keeps a
            // held Enter from pressing button after button.
            bool repeat = (m.lParam & (1 << 30)) != 0;
            if (vk == VK_F4 && (m.lPrivate & 4)) {
                if (!repeat) TitleClose(top);
                return false;
            }
            if (vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_TAB ||
                (vk == VK_SPACE && Focused(top) && Focused(top)->def.kind == GS_CONTROL_BUTTON)) {
                if (!repeat) DialogKey(top, vk, shift);
                return false;
            }
            if (vk >= 0 && vk < 512) io.KeysDown[vk] = true;
            return true;
        }
        case WM_KEYUP:
        case WM_SYSKEYUP: {
            // ImGui sees a key's state once a frame: a release it has not seen
            // would swallow the next press of the key (two Backspaces in one
            // pump would delete one character).
            int vk = static_cast<int>(m.wParam);
            // The dialog keys return here too, as their presses were not recorded in KeysDown.
            if (vk < 0 || vk >= 512 || !io.KeysDown[vk]) return false;
            io.KeysDown[vk] = false;
            return true;
        }
        case WM_MOUSEMOVE:
            // The casts through SHORT keep the sign, so a pointer left of the window works: 0xFFF6
            // becomes -10.
            io.MousePos = ImVec2(static_cast<float>(static_cast<SHORT>(LOWORD(m.lParam))),
                                 static_cast<float>(static_cast<SHORT>(HIWORD(m.lParam))));
            return false;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
            io.MousePos = ImVec2(static_cast<float>(static_cast<SHORT>(LOWORD(m.lParam))),
                                 static_cast<float>(static_cast<SHORT>(HIWORD(m.lParam))));
            io.MouseDown[0] = m.message == WM_LBUTTONDOWN;
            // Asks for a frame so that a press and a release read in one pump are not merged into
            // no click at all.
            return true;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
            return false;
        case WM_MOUSEWHEEL:
            // Added up, since several wheel messages may arrive before a frame: one of 240 counts
            // as 2 notches.
            io.MouseWheel += static_cast<float>(static_cast<SHORT>(HIWORD(m.wParam))) / WHEEL_DELTA;
            return false;
        case WM_CLOSE:
            return false;  // the window's close button waits for the dialog
        case WM_SYSCOMMAND:
            return false;  // the about key does not open a second dialog
        case gs::win::kTypedText:
        case gs::win::kComposingText:
            return TypedText(m);
        default:
            DispatchMessageA(&m);
            return false;
    }
}

}  // namespace

bool ViewAvailable(HWND owner) { return gs::sdl::RendererOf(owner) != nullptr; }

void ViewRun(HostDialog& d) {
    HWND main = gs::win::MainWindow();
    // RunModal has already registered this dialog, so a count of 1 means no other is open. A
    // nested dialog must not take the picture, or it would capture the dialog beneath it.
    bool first = OpenDialogs().size() == 1;
    if (!Setup(main, first)) return;
    if (first) {
        // ImGui's state lasts between dialogs, and a key released while none was open would still
        // count as held.
        for (bool& k : ImGui::GetIO().KeysDown) k = false;
        ImGui::GetIO().MouseDown[0] = false;
        POINT cursor{};
        RECT area{};
        GetCursorPos(&cursor);
        GetWindowRect(main, &area);
        // Without this the pointer would stay at its old place until the first mouse move.
        ImGui::GetIO().MousePos =
            ImVec2(static_cast<float>(cursor.x - area.left), static_cast<float>(cursor.y - area.top));
    }
    auto& state = gs::win::S();
    while (!d.ended && !Closing()) {
        // When the renderer has gone the loop stops without ending the dialog, and RunModal
        // returns the result it holds, 0 by default.
        if (!Setup(main, false)) break;
        gs::win::PumpEvents();
        while (!state.input.empty() && !d.ended) {
            // Copied and looked at before removal, because a WM_ENDSESSION has to remain at the
            // front of the queue.
            MSG m = state.input.front();
            if (m.message == WM_ENDSESSION) {
                CloseAll();  // the message stays for the main loop
                break;
            }
            // Removed before Route, which may open a nested dialog whose loop reads the same queue
            // and would otherwise handle this message again.
            state.input.pop_front();
            if (Route(m, d)) break;  // the rest after the next frame
        }
        if (d.ended || Closing()) break;
        HWND__* w = gs::win::Valid(main);
        if (w && w->paintPending) {
            // Cleared before the message is sent, so a request set during WM_PAINT survives to the
            // next pass.
            w->paintPending = false;
            SendMessageA(main, WM_PAINT, 0, 0);
        }
        Draw(main);
        // Limits the loop to roughly 60 passes a second.
        Sleep(16);
    }
    V().composition.clear();
    gs::win::DropTypedText();  // what this dialog did not take
}

}  // namespace gs::ui

// To be called when the window's renderer is destroyed or replaced; the next pass of an open
// dialog then sets everything up again.
void GsDialogHostRendererReset() { gs::ui::DropRenderer(); }

// Stays in effect for later dialogs until replaced; an empty function turns it off.
void GsDialogHostAfterDraw(std::function<void()> action) { gs::ui::V().afterDraw = std::move(action); }

void GsDialogHostSetBackground(std::function<bool()> draw) { gs::ui::V().drawBackground = std::move(draw); }
