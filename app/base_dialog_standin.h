// Stand-in for the engine's OK/Cancel dialog: runs a template modally and
// ends with 1 for button 1010 and 0 for button 1009 (a dialog that cannot
// be made gives 0). Centring and the pointer glide come with the dialogs.
#pragma once

#include "app/dialog.h"

class CBaseDialog : public CGsDialogSync {
public:
    int OnInitDialog(GsWindowMessage* msg) override;
    int OnCommand(GsWindowMessage* msg) override;
};
