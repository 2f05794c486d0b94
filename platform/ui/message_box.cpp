// MessageBoxA: always written to stderr; shown by the back end (the fake's
// scripted answers, or SDL's simple message box).
#include <cstdio>

#include "core/window_state.h"
#include "win32/dialog.h"

using namespace gs::win;

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    std::string t = text ? text : "";
    std::string c = caption ? caption : "";
    std::fprintf(stderr, "%s: %s\n", ToUtf8(c.c_str()).c_str(), ToUtf8(t.c_str()).c_str());
    int answer = CurrentBackend()->MessageBox(BackendIdOf(owner), t, c, type);
    return answer;
}
