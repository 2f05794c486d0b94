// MessageBoxA: always written to stderr; shown in the game window by the
// dialog host when the window and its renderer exist, else by the back end
// (the fake's scripted answers, or SDL's simple message box).
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/window_state.h"
#include "gs/platform_ext.h"
#include "ui/dialog_host.h"
#include "win32/dialog.h"

using namespace gs::win;

namespace {

// The type of the box on screen, read by BoxProc when a message arrives. InWindow puts the former
// value back after RunModal, so a box opened over another leaves the outer one its own type.
UINT g_boxType = 0;

INT_PTR CALLBACK BoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    UINT buttons = g_boxType & 0x0F;
    if (message == WM_COMMAND) {
        int id = LOWORD(wParam);
        if (id == IDCANCEL && buttons == MB_OK) id = IDOK;  // Esc closes a plain box
        // Neither button of a yes/no box means cancel, so IDCANCEL is swallowed and the box stays
        // up.
        if (id == IDCANCEL && buttons == MB_YESNO) return 0;
        EndDialog(dialog, id);
    } else if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) {
        EndDialog(dialog, QuitAnswer(g_boxType));  // the title bar's close, a quit signal
    }
    return 0;
}

// While SDL's video is not initialised the driver is null, which counts as headless too;
// MessageBoxA then leaves the box to the back end.
bool Headless() {
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
    return !driver || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0;
}

constexpr int kTextWidth = 440;  // the text's column in the box

// The box as a dialog in the game window.
int InWindow(HWND owner, const std::string& message, const std::string& caption, UINT type) {
    // Wrapping comes before counting, because the box's height follows from the wrapped lines:
    // three lines give height 112, a button row at y 122 and a dialog 166 high.
    const std::string text = gs::ui::WrapBoxText(message, kTextWidth);
    int lines = 1;
    for (char c : text) lines += c == '\n';
    int height = 40 + lines * 24;
    std::string ok = "OK", cancel = gs::ui::Cp932Text("キャンセル"), yes = gs::ui::Cp932Text("はい"),
                no = gs::ui::Cp932Text("いいえ");
    std::vector<GsDialogControl> controls = {{-1, GS_CONTROL_STATIC, 0, 20, 20, kTextWidth, height - 30, text.c_str()}};
    int y = height + 10;
    switch (type & 0x0F) {
        case MB_OKCANCEL:
            controls.push_back({IDOK, GS_CONTROL_BUTTON, GS_CONTROL_DEFAULT, 130, y, 100, 30, ok.c_str()});
            controls.push_back({IDCANCEL, GS_CONTROL_BUTTON, 0, 250, y, 100, 30, cancel.c_str()});
            break;
        case MB_YESNO:
            controls.push_back({IDYES, GS_CONTROL_BUTTON, GS_CONTROL_DEFAULT, 130, y, 100, 30, yes.c_str()});
            controls.push_back({IDNO, GS_CONTROL_BUTTON, 0, 250, y, 100, 30, no.c_str()});
            break;
        // One OK button, centred: 190 plus half its width of 100 is 240, the middle of the 480
        // wide box.
        default:
            controls.push_back({IDOK, GS_CONTROL_BUTTON, GS_CONTROL_DEFAULT, 190, y, 100, 30, ok.c_str()});
            break;
    }
    GsDialogResource res{0, caption.c_str(), 480, y + 44, controls.data(), controls.size()};
    UINT outer = g_boxType;
    g_boxType = type;
    INT_PTR answer = gs::ui::RunModal(res, owner, &BoxProc, 0);
    g_boxType = outer;
    return answer ? static_cast<int>(answer) : IDOK;
}

}  // namespace

namespace gs::ui {

namespace {

// The first byte of a two-byte CP932 character. The single-byte katakana, 0xA1 to 0xDF, fall
// between the two ranges.
bool Lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// The characters of one line: their byte offsets and pixel widths.
struct Glyph {
    size_t at, bytes;
    int width;
};

bool Closing(const std::string& s, const Glyph& g) {
    static const char* const kMarks[] = {"。", "、", "」", "』", "）", "！", "？"};
    if (g.bytes != 2) return false;
    for (const char* utf8 : kMarks)
        if (s.compare(g.at, 2, Cp932Text(utf8)) == 0) return true;
    return false;
}

bool WordByte(const std::string& s, const Glyph& g) { return g.bytes == 1 && s[g.at] != ' '; }

}  // namespace

// Fills each line as far as it goes, counting 18 pixels for a two-byte character and 9 for a
// single byte. A width of 440 holds 24 wide ones or 48 narrow ones, 432 pixels either way.
std::string WrapBoxText(const std::string& cp932, int width) {
    constexpr int kFull = 18, kHalf = 9;
    std::string out;
    size_t start = 0;
    while (start <= cp932.size()) {
        size_t end = cp932.find('\n', start);
        if (end == std::string::npos) end = cp932.size();
        std::vector<Glyph> glyphs;
        for (size_t i = start; i < end;) {
            // A lead byte at the end of the line has no partner and counts as a single byte, so a
            // pair cannot swallow the newline.
            const bool wide = Lead(static_cast<unsigned char>(cp932[i])) && i + 1 < end;
            glyphs.push_back({i, wide ? 2u : 1u, wide ? kFull : kHalf});
            i += wide ? 2 : 1;
        }
        size_t first = 0;
        while (first < glyphs.size()) {
            size_t next = first;
            int used = 0;
            // The first glyph is taken even when it is wider than the width, so each round moves
            // on and the loop ends.
            while (next < glyphs.size() && (next == first || used + glyphs[next].width <= width))
                used += glyphs[next++].width;
            if (next < glyphs.size()) {
                size_t cut = next;
                // A break inside a word moves back to the word's start. A word that fills the line
                // from its first glyph is cut at the width instead.
                if (WordByte(cp932, glyphs[cut]) && WordByte(cp932, glyphs[cut - 1])) {
                    size_t word = cut;
                    while (word > first && WordByte(cp932, glyphs[word - 1])) --word;
                    if (word > first) cut = word;
                } else if (Closing(cp932, glyphs[cut]) && cut - 1 > first) {
                    // A closing mark should not start a line, so the character before it goes down
                    // too: with 24 wide characters and then a full stop, the line keeps 23.
                    --cut;
                }
                next = cut;
            }
            size_t last = next;
            while (last > first && glyphs[last - 1].bytes == 1 && cp932[glyphs[last - 1].at] == ' ') --last;
            const size_t from = glyphs[first].at;
            const size_t to = last > first ? glyphs[last - 1].at + glyphs[last - 1].bytes : from;
            out.append(cp932, from, to - from);
            while (next < glyphs.size() && glyphs[next].bytes == 1 && cp932[glyphs[next].at] == ' ') ++next;
            // Spaces at the break are already skipped, so trailing spaces add no empty line.
            if (next < glyphs.size()) out += '\n';
            first = next;
        }
        if (end >= cp932.size()) break;
        out += '\n';
        start = end + 1;
    }
    return out;
}

}  // namespace gs::ui

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    std::string t = text ? text : "";
    std::string c = caption ? caption : "";
    std::fprintf(stderr, "%s: %s\n", ToUtf8(c.c_str()).c_str(), ToUtf8(t.c_str()).c_str());
    // During the quit a signal asked for, the box is told on stderr only.
    if (QuitSignalled()) return QuitAnswer(type);
    Backend* backend = CurrentBackend();
    HWND main = MainWindow();
    // The fake back end is kept out even when a window exists, so that its scripted answers are
    // used.
    if (backend != FakeWindowBackend() && main && gs::ui::ViewAvailable(main) && !Headless())
        return InWindow(owner, t, c, type);
    return backend->MessageBox(BackendIdOf(owner), t, c, type);
}
