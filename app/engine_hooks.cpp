// What the engine's folders below app/ reach of the folders above them, lent
// at start-up (before the entry function): each lower folder declares its
// hook in a small header of its own and calls it; this file fills them in.
// The input reads the player's settings, the resource manager the disc
// prompt and the picture reader, the layer manager hides the menu bar for a
// capture, the chips play their hover sound through the script host, the
// script host opens the engine's dialogs.
#include <cstdio>

#include "app/dialogs.h"
#include "data/config_manager.h"
#include "data/resource_manager.h"
#include "graphics/surface.h"
#include "layers/layer_manager.h"
#include "message/chips.h"
#include "message/menu_bar.h"
#include "script/engine_dialogs.h"
#include "script/host.h"
#include "window/input.h"

namespace {

GsInputSettings InputSettings() {
    const SsSettings& settings = CSsConfigManager::GetInstance()->m_settings;
    GsInputSettings out;
    out.EscMinimizes = settings.EscMinimizes;
    out.SpaceCancels = settings.SpaceCancels;
    return out;
}

int DiscPrompt(HWND owner, UINT prompt) {
    CBaseDialog dialog;
    return static_cast<int>(dialog.DoModal(owner, prompt));
}

int LoadPackImage(CGsSurface* surface, const char* name, CGsPackFile* pack, int bpp) {
    return surface->LoadPngFromPack(name, pack, bpp);
}

void HideMenuBar(int hide) {
    CSsMenuBar* bar = CSsMenuBar::GetInstance();
    if (!bar) return;
    if (hide)
        bar->PushHide();
    else
        bar->PopHide();
}

int HostSkips(CSsScript* host) { return host->IsSkipping(); }

void HostPlaysSe(CSsScript* host, const char* name, int channel) { host->PlaySystemSeOn(name, channel); }

INT_PTR AskName(HWND owner) {
    CNameInputDlg dialog;
    return dialog.DoModal(owner, 145);
}

void ShowError(const char* text) { CSsLocalError::GetInstance()->Show("%s", text); }

struct Lent {
    Lent() {
        CSsInput::SetSettingsReader(InputSettings);
        CSsResourceManager::SetDiscPrompt(DiscPrompt);
        CSsResourceManager::SetPackImageLoader(LoadPackImage);
        CSsLayerManager::SetMenuBarHider(HideMenuBar);
        CSsChipManager::SetHostCalls({HostSkips, HostPlaysSe});
        SsEngineDialogs dialogs;
        dialogs.askName = AskName;
        dialogs.showError = ShowError;
        SsSetEngineDialogs(dialogs);
    }
};
const Lent g_lent;

}  // namespace
