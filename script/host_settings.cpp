// The settings pages of the script host (command 653), storing the page
// variables into the settings and putting the stored settings in force
// again (command 656, the cancel of a page, the system calls).
#include "message/menu_bar.h"
#include "script/host.h"

int CSsScript::MenuBarTakesCancel()
{
    CSsMenuBar* bar = CSsMenuBar::GetInstance();
    if (!bar->IsVisible() || bar->GetOpenState() == 0)
        return 0;
    if (bar->GetOpenState() == 1) {
        bar->openState = 0;
        if (bar->layout == 0)
            bar->CloseBlockLayout(1);
        else
            bar->CloseStripLayout(1);
    }
    return 1;
}
