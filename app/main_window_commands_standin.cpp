// Stand-in for the accelerator commands of the main window: only the exit
// command (it asks for the close, as the title-bar button does) and the
// about dialog act; the system screens, modes, screenshot and full-screen
// switch come later.
#include "app/dialogs.h"
#include "app/main_window.h"

void CMainWindow::RunCommand(int id) {
    if (id == IDM_EXIT) PostMessage(WM_CLOSE, 0, 0);
    if (id == IDM_VERSION) {
        CVersionDlg about;
        about.DoModal(m_hwnd, 113);
    }
}
