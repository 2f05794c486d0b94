// Stand-in for the accelerator commands of the main window: only the exit
// command acts (it asks for the close, as the title-bar button does); the
// system screens, modes, screenshot and full-screen switch come later.
#include "app/main_window.h"

void CMainWindow::RunCommand(int id) {
    if (id == IDM_EXIT) PostMessage(WM_CLOSE, 0, 0);
}
