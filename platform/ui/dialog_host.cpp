// Modal dialogs. The in-window dialog host is not built yet: a dialog cannot
// be made, which the engine sees as the result 0 (never -1).
#include "core/window_state.h"
#include "win32/dialog.h"

INT_PTR DialogBoxParamA(HINSTANCE, LPCSTR, HWND, DLGPROC, LPARAM) { return 0; }
BOOL EndDialog(HWND, INT_PTR) { return FALSE; }
BOOL IsDialogMessageA(HWND, LPMSG) { return FALSE; }
HWND GetDlgItem(HWND, int) { return nullptr; }
BOOL SetDlgItemTextA(HWND, int, LPCSTR) { return FALSE; }
UINT GetDlgItemTextA(HWND, int, LPSTR text, int size) {
    if (text && size > 0) text[0] = '\0';
    return 0;
}
