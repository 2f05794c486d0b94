/*
 * Binds the window on init and ends the modal run with 1 or 0 by button.
 */
#include "app/base_dialog_standin.h"

int CBaseDialog::OnInitDialog(GsWindowMessage* msg) {
    Bind(msg->hwnd);
    msg->result = 1;
    return 1;
}

int CBaseDialog::OnCommand(GsWindowMessage* msg) {
    const int id = LOWORD(msg->wParam);
    if (id == 1009) EndDialog(m_hwnd, 0);
    if (id == 1010) EndDialog(m_hwnd, 1);
    return 0;
}
