// The accelerator commands of the main window: the system screens and
// queries, quick save and load, the auto and skip switches, the full-screen
// switch and the screenshot. Every id, known or not, counts as handled.
#include <memory>
#include <string>

#include "app/dialogs.h"
#include "window/input.h"
#include "app/main_window.h"
#include "base/system_util.h"
#include "data/config_manager.h"
#include "gs/platform_ext.h"
#include "graphics/d3d9_device.h"
#include "graphics/image_io.h"
#include "graphics/surface.h"
#include "layers/layer_manager.h"
#include "script/host.h"
#include "script/script_bin.h"
#include "sound/movie.h"
#include "sound/sound.h"
#include "win32/dialog.h"

namespace {

SsSettings& Settings() { return CSsConfigManager::GetInstance()->m_settings; }

bool MoviePlays() { return CSsSound::GetInstance()->IsMoviePlaying() != 0; }

// The script host's mode word and the top of its mode stack.
int ModeWord(CSsScript* host) { return host->stateWords[0]; }
int ModeTop(CSsScript* host) { return host->modeStack.Top(); }

// The title query is not offered on the title itself nor in "Main" while
// context 0 runs.
bool OnTitleOrMain(CSsScript* host) {
    if (host->GetCurrentContext() != 0) return false;
    CSsScriptBin* story = host->GetContext(0);
    return story && (story->IsCurrentFile("Main") || story->IsCurrentFile("SysTitle"));
}

// A settings page opens unless the mode word is 1 or the top is the page
// itself, a save or load query, the exit query or the title query.
bool SettingsPageAllowed(CSsScript* host, int ownTop) {
    if (MoviePlays() || ModeWord(host) == 1) return false;
    const int top = ModeTop(host);
    return top != ownTop && top != 7 && top != 8 && top != 6 && top != 5;
}

void ToggleAuto(CSsScript* host) {
    if (host->autoMode & 0xF) {
        host->PlaySystemSe("SSE003");
        host->SetAutoMode(0);
        return;
    }
    if (host->skipBits & 0xF) host->SetSkipMode(0);
    host->PlaySystemSe("SSE004");
    host->SetAutoMode(1);
}

void ToggleSkip(CSsScript* host) {
    if (host->skipBits & 0xF) {
        host->PlaySystemSe("SSE003");
        host->SetSkipMode(0);
        return;
    }
    if (host->autoMode & 0xF) host->SetAutoMode(0);
    host->PlaySystemSe("SSE004");
    // Skip from the interface, with the skip button switched on; not while
    // input is suspended.
    host->SetSkipMode(kSsSkipMode);
    CSsInput::GetInstance()->live[int{'K'}] |= 1;
}

}  // namespace

void CMainWindow::RunCommand(int id) {
    CSsScript* host = CSsScript::GetInstance();
    switch (id) {
        case IDM_EXIT:
            PostMessage(WM_CLOSE, 0, 0);
            return;
        case IDM_VERSION: {
            CVersionDlg about;
            about.DoModal(m_hwnd, 113);
            return;
        }
        case IDM_FULLSCREEN:
            ToggleFullScreen();
            return;
        case IDM_SAVEBMP:
            SaveScreenshot();
            return;
        default:
            break;
    }
    if (!host) return;
    switch (id) {
        case IDM_CONFIG:
            if (host->CanCallSystem(4)) host->CallSystem(2);
            return;
        case IDM_SAVEMODE:
            if (host->CanCallSystem(2)) host->CallSystem(0);
            return;
        case IDM_LOADMODE:
            if (host->CanCallSystem(3)) host->CallSystem(1);
            return;
        case IDM_CONFIGTEXT:
            if (SettingsPageAllowed(host, 13)) host->CallSystem(11);
            return;
        case IDM_CONFIGSOUND:
            if (SettingsPageAllowed(host, 14)) host->CallSystem(12);
            return;
        case IDM_CONFIGSCREEN:
            if (SettingsPageAllowed(host, 15)) host->CallSystem(13);
            return;
        default:
            break;
    }
    // The rest never act while a movie plays.
    if (MoviePlays()) return;
    switch (id) {
        case IDM_TITLE:
            if (ModeWord(host) != 1 && ModeTop(host) != 5 && !OnTitleOrMain(host)) host->CallSystem(3);
            return;
        case IDM_QUICKSAVE:
            if (host->IsInPlay()) host->SysQueryQSave();
            return;
        case IDM_QUICKLOAD:
            if (host->quickSavePresent) host->SysQueryQLoad();
            return;
        case IDM_RETURN:
            host->SysQueryReturn();
            return;
        case IDM_QUITSAVELOAD:
            if (host->exitSavePresent) host->SysQueryQASave();
            return;
        case IDM_AUTO:
            ToggleAuto(host);
            return;
        case IDM_SKIP:
            ToggleSkip(host);
            return;
        default:
            return;  // unknown ids do nothing
    }
}

void CMainWindow::ToggleFullScreen() {
    // 1. Full screen without a windowed mode to go back to: the flag only.
    if (m_fullScreen && !m_windowedAllowed) {
        Settings().FullScreen = 1;
        return;
    }
    CGsMoviePlayer* movie = CSsSound::GetInstance()->GetMoviePlayer();
    if (m_fullScreen) {
        // 2.
        if (m_presenter) LeaveFullScreen();
        if (movie) movie->Suspend(m_hwnd, 0);
    } else {
        // 3.
        if (movie) movie->Suspend(m_hwnd, 0);
        SetFullScreen(1);
    }
    // 4. A movie goes on over the new letterbox.
    if (movie && m_presenter) movie->Resume(m_hwnd, 0, &m_presenter->GetDestination());
    // 5.
    Settings().FullScreen = m_fullScreen;
}

void CMainWindow::SaveScreenshot() {
    // 1. The dialog starts in the screenshot folder and moves it to the one
    // chosen; a cancel writes nothing.
    // The dialog proposes "ZIZA_YYYYMMDD_HHMMSS.BMP" for an empty name.
    CGsSystemUtil util;
    std::string path;
    std::string folder = m_screenshotFolder;
    if (!util.SaveFileDialog(m_hwnd, &path, nullptr, &folder, "BMP(*.BMP)\0*.BMP\0", "BMP")) return;
    m_screenshotFolder = folder;
    // 2. The whole layer tree into a 1280x720 picture of its own.
    auto shot = std::make_unique<CGsSurface>();
    if (!shot->Create(kGsGameWidth, kGsGameHeight, 32)) return;
    if (!CSsLayerManager::GetInstance()->CaptureScreen(shot.get())) return;
    // 3. Written at 24 bits; a picture that cannot be written is told.
    if (!GsSaveBmpFile(24, path.c_str(), shot->Buffer())) {
        const std::string text = "スクリーンショットを保存できませんでした。\n" + GsShownPath(path.c_str());
        MessageBoxA(m_hwnd, text.c_str(), "ZIZA", MB_OK | MB_ICONWARNING);
    }
}
