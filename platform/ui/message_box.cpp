// MessageBoxA: always written to stderr; shown in the game window by the
// dialog host when the window and its renderer exist, else by the back end
// (the fake's scripted answers, or SDL's simple message box).
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/window_state.h"
#include "gs/platform_ext.h"
#include "ui/dialog_host.h"
#include "win32/dialog.h"

using namespace gs::win;

namespace {

UINT g_boxType = 0;

INT_PTR CALLBACK BoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    UINT buttons = g_boxType & 0x0F;
    if (message == WM_COMMAND) {
        int id = LOWORD(wParam);
        if (id == IDCANCEL && buttons == MB_OK) id = IDOK;  // Esc closes a plain box
        if (id == IDCANCEL && buttons == MB_YESNO) return 0;
        EndDialog(dialog, id);
    } else if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) {
        EndDialog(dialog, buttons == MB_OK ? IDOK : buttons == MB_YESNO ? IDNO : IDCANCEL);
    }
    return 0;
}

bool Headless() {
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
    return !driver || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0;
}

// The box as a dialog in the game window.
int InWindow(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    int lines = 1;
    for (char c : text) lines += c == '\n';
    int height = 40 + lines * 24;
    std::string ok = "OK", cancel = gs::ui::Cp932Text("キャンセル"), yes = gs::ui::Cp932Text("はい"),
                no = gs::ui::Cp932Text("いいえ");
    std::vector<GsDialogControl> controls = {{-1, GS_CONTROL_STATIC, 0, 20, 20, 440, height - 30, text.c_str()}};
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

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    std::string t = text ? text : "";
    std::string c = caption ? caption : "";
    std::fprintf(stderr, "%s: %s\n", ToUtf8(c.c_str()).c_str(), ToUtf8(t.c_str()).c_str());
    Backend* backend = CurrentBackend();
    HWND main = MainWindow();
    if (backend != FakeWindowBackend() && main && gs::ui::ViewAvailable(main) && !Headless())
        return InWindow(owner, t, c, type);
    return backend->MessageBox(BackendIdOf(owner), t, c, type);
}
