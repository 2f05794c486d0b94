/*
 * Runs the engine's modal dialogs: OnInitDialog prepares the controls and OnCommand turns button
 * ids into a result. The OK/Cancel class gives its placing, pointer glide and focus to the about
 * dialog, which fills in its texts first. The name dialog writes the name to two places, the
 * config manager's name block and script string 1, and then asks the yes/no query before it ends.
 * The error report is one shared object used again for each message, so its answer travels in
 * m_result and not in DoModal's return value.
 */
#include "app/dialogs.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "window/app_frame.h"
#include "window/frame_timer.h"
#include "window/input.h"
#include "app/main_window.h"
#include "base/registry.h"
#include "base/string_util.h"
#include "gs/platform_ext.h"
#include "data/config_manager.h"
#include "script/script_data.h"
#include "script/host.h"
#include "win32/kernel.h"
#include "win32/resource.h"
#include "win32/shell.h"
#include "base/lead_byte.h"

namespace {

const char kDefaultName[] = "デフォルト１";

void CentreOnMainWindow(HWND dialog) {
    if (CGsGameWindow* main = GsMainWindow()) main->CentreWindow(dialog);
}

bool LeadByte(char c) { return GsIsLeadByte(static_cast<unsigned char>(c)); }

// The check of a name cut after 8 bytes (the rest zero): one to four
// double-byte characters.
bool PassesNameCheck(const char* cut) {
    // Only offsets 0, 2, 4 and 6 are tested, where the characters of a double-byte name begin. A
    // name of two characters passes with zeros at 4 and 6; "A" fails at offset 0, and so does a
    // half-width katakana byte (0xA0-0xDF).
    if (!LeadByte(cut[0])) return false;
    for (int i : {2, 4, 6}) {
        if (cut[i] != '\0' && !LeadByte(cut[i])) return false;
    }
    return true;
}

// A name the dialog keeps as it is: it passes the check without a cut.
bool WholeName(const std::string& name) {
    // The length test must come first: it keeps the copy inside the buffer and leaves zeros behind
    // a short name for the check.
    if (name.empty() || name.size() > 8) return false;
    char cut[16] = {};
    std::memcpy(cut, name.data(), name.size());
    return PassesNameCheck(cut);
}

// The "PrivateBuild" string of the program's version resource, "" when it
// has none.
std::string PrivateBuild() {
    char module[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, module, sizeof module);
    // A length equal to the buffer size means the path was cut, which counts as a failure too.
    if (n == 0 || n >= sizeof module) return std::string();
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(module, &handle);
    if (size == 0) return std::string();
    std::string block(size, '\0');
    if (!GetFileVersionInfoA(module, handle, size, block.data())) return std::string();
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length) || length < 4)
        return std::string();
    WORD language = 0, codePage = 0;
    std::memcpy(&language, value, 2);
    std::memcpy(&codePage, static_cast<char*>(value) + 2, 2);
    // The language fills the high half and the code page the low one: 0x0411 and 0x04b0 give the
    // table name "041104b0".
    std::string query =
        GsFormat("\\StringFileInfo\\%08x\\%s", (static_cast<unsigned>(language) << 16) | codePage, "PrivateBuild");
    if (!VerQueryValueA(block.data(), query.c_str(), &value, &length) || !value) return std::string();
    // The value points into block, so its text is copied into the returned string before block is
    // destroyed.
    return static_cast<const char*>(value);
}

}  // namespace

// --- CBaseDialog -------------------------------------------------------------------

int CBaseDialog::OnInitDialog(GsWindowMessage* msg) {
    // The dialog is moved before the button is measured, so that the glide aims at the button's
    // final place.
    CentreOnMainWindow(msg->hwnd);
    CGsGameWindow* main = GsMainWindow();
    HWND ok = GetDlgItem(msg->hwnd, IDC_GS_OK);
    if (main && ok && CSsConfigManager::GetInstance()->GetSettings().SmartMouse) {
        RECT button{};
        GetWindowRect(ok, &button);
        POINT origin{0, 0};
        main->ClientToScreen(&origin);
        // The button's centre, taken from screen to client coordinates of the main window: edges
        // at 600 and 700 with the client origin at 100 give 550.
        POINT target{(button.left + button.right) / 2 - origin.x, (button.top + button.bottom) / 2 - origin.y};
        CGsCursorGlide glide;
        glide.Start(origin, target, 2000);
        // Each step sleeps a little instead of spinning; the glide ends on time.
        while (glide.Step()) Sleep(1);
    }
    if (ok) SetFocus(ok);
    Bind(msg->hwnd);
    return 1;
}

int CBaseDialog::OnCommand(GsWindowMessage* msg) {
    switch (LOWORD(msg->wParam)) {
        case IDC_GS_CANCEL:
            EndDialog(m_hwnd, 0);
            break;
        case IDC_GS_OK:
            EndDialog(m_hwnd, 1);
            break;
        default:
            break;
    }
    return 0;
}

// --- CVersionDlg -------------------------------------------------------------------

int CVersionDlg::OnInitDialog(GsWindowMessage* msg) {
    HWND hwnd = msg->hwnd;
    char about[1024];
    LoadStringA(CGsAppFrame::GetFrame() ? CGsAppFrame::GetFrame()->GetInstance() : nullptr, IDS_GS_ABOUT, about,
                sizeof about);
    SetDlgItemTextA(hwnd, IDC_GS_ABOUT, about);
    SetDlgItemTextA(hwnd, IDC_GS_BUILD, PrivateBuild().c_str());
    CGsRegistry registry;
    DWORD ext = 0;
    // When the key cannot be opened, ext stays 0 and the control shows 00000000.
    if (registry.Open(HKEY_CURRENT_USER, GS_REGISTRY_GAME_KEY)) ext = registry.GetDword("Ext", 0);
    SetDlgItemTextA(hwnd, IDC_GS_SCR, GsFormat("%08x", ext).c_str());
    SetDlgItemTextA(hwnd, IDC_GS_SAVE, GsShownPath(CSsConfigManager::GetInstance()->GetSaveFolder().c_str()).c_str());
    // The base comes last because its glide holds this call until it ends; by then the texts are
    // set.
    return CBaseDialog::OnInitDialog(msg);
}

// --- CNameInputDlg -----------------------------------------------------------------

int CNameInputDlg::OnInitDialog(GsWindowMessage* msg) {
    Bind(msg->hwnd);
    CGsGameWindow* main = GsMainWindow();
    // ApplyWindowStyle turns the IME off for full screen, but typing a double-byte name needs it.
    // The accepted name turns it off again in OnCommand.
    if (main && main->IsFullScreen()) WINNLSEnableIME(main->GetHandle(), TRUE);
    // The stored default "デフォルト１" is longer than a name may be: a
    // story that put a name of its own into per-save string 1 offers that
    // one instead, whole, where the stored name is not a whole name.
    m_default = kDefaultName;
    std::string story;
    if (CSsScriptData* data = CSsScript::GetInstance()->GetData()) data->GetStringVar(SS_BANK_STR, 1, &story);
    if (WholeName(story)) m_default = story;
    if (SsNameBlock* names = CSsConfigManager::GetInstance()->GetNameBlock()) {
        char first[SsNameBlock::kFieldSize];
        std::memcpy(first, names->userName[0], sizeof first);
        // The copy is ended by force, since a field filled to its last byte would have no
        // terminator.
        first[sizeof first - 1] = '\0';
        // The story's name is shown only when it is whole and the stored one is not; otherwise the
        // stored name is shown, whole or not.
        SetDlgItemTextA(m_hwnd, IDC_GS_BUILD, WholeName(first) || !WholeName(story) ? first : story.c_str());
    }
    CentreOnMainWindow(m_hwnd);
    SetFocus(GetDlgItem(m_hwnd, IDC_GS_BUILD));
    return 0;
}

int CNameInputDlg::ValidateName() {
    char buffer[16] = {};
    GetDlgItemTextA(m_hwnd, IDC_GS_BUILD, buffer, 16);
    // Up to 15 bytes were read; clearing the upper half cuts the name to 8 and also ends it.
    // m_name receives the cut text even when the check refuses it, so the caller has to replace it
    // on 0.
    std::memset(buffer + 8, 0, 8);
    std::memcpy(m_name, buffer, sizeof m_name);
    return PassesNameCheck(buffer) ? 1 : 0;
}

int CNameInputDlg::OnCommand(GsWindowMessage* msg) {
    int id = LOWORD(msg->wParam);
    if (id == IDC_GS_BUILD && HIWORD(msg->wParam) == EN_CHANGE) {
        GetDlgItemTextA(m_hwnd, IDC_GS_BUILD, m_name, sizeof m_name);
    } else if (id == IDC_GS_NAME_OK) {
        if (!ValidateName()) {
            std::memset(m_name, 0, sizeof m_name);
            // The same 8-byte limit holds for the default: in cp932 the built-in one has 12 bytes,
            // so its first four characters remain.
            std::memcpy(m_name, m_default.data(), std::min<size_t>(m_default.size(), 8));
        }
        if (SsNameBlock* names = CSsConfigManager::GetInstance()->GetNameBlock()) {
            // Cleared first, so that a shorter name leaves no tail of the one before.
            std::memset(names->userName[0], 0, sizeof names->userName[0]);
            std::memcpy(names->userName[0], m_name, std::strlen(m_name));
        }
        if (CSsScriptData* data = CSsScript::GetInstance()->GetData()) data->SetStringVar(SS_BANK_STR, 1, m_name);
        Sleep(50);
        CNameQueryDlg query(m_name);
        // Both stores already hold the name here. Any answer but 1, closing the query included,
        // keeps this dialog open for another try, and the next OK overwrites them.
        if (query.DoModal(m_hwnd, 146) == 1) {
            CGsGameWindow* main = GsMainWindow();
            if (main && main->IsFullScreen()) WINNLSEnableIME(main->GetHandle(), FALSE);
            EndDialog(m_hwnd, 1);
        } else {
            Sleep(50);
        }
        // The keys and clicks of the dialogs do not reach the game.
        CSsInput::GetInstance()->Clear();
    } else if (id == IDC_GS_NAME_ALT) {
        // Changes the edit only; the name block and the script string wait for OK.
        SetDlgItemTextA(m_hwnd, IDC_GS_BUILD, m_default.c_str());
    }
    return 0;
}

// --- CNameQueryDlg -----------------------------------------------------------------

CNameQueryDlg::~CNameQueryDlg() = default;

// The query binds its handle, so that the title-bar close (and Alt+F4)
// ends it with 0 as "no" does.
int CNameQueryDlg::OnInitDialog(GsWindowMessage* msg) {
    Bind(msg->hwnd);
    char text[256];
    std::snprintf(text, sizeof text, "【%s】でよろしいですか？", m_name.c_str());
    SetDlgItemTextA(msg->hwnd, IDC_GS_QUESTION, text);
    CentreOnMainWindow(msg->hwnd);
    return 0;
}

int CNameQueryDlg::OnCommand(GsWindowMessage* msg) {
    switch (LOWORD(msg->wParam)) {
        case IDC_GS_NAME_OK:
            EndDialog(msg->hwnd, 1);
            break;
        case IDC_GS_NAME_ALT:
            EndDialog(msg->hwnd, 0);
            break;
        default:
            break;
    }
    return 0;
}

// --- CSsLocalError -----------------------------------------------------------------

namespace {
CSsLocalError* g_localError = nullptr;
}

CSsLocalError* CSsLocalError::GetInstance() {
    if (!g_localError) g_localError = new CSsLocalError();
    return g_localError;
}

void CSsLocalError::DeleteInstance() {
    // Deleting null does nothing, so this may run without a report ever shown; the cleared pointer
    // lets GetInstance make a new one.
    delete g_localError;
    g_localError = nullptr;
}

CSsLocalError::~CSsLocalError() = default;

int CSsLocalError::Show(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int result = ShowV(format, args);
    va_end(args);
    return result;
}

int CSsLocalError::ShowV(const char* format, va_list args) {
    m_message = GsFormatV(format, args);
    // Reset for each message, or a close without a button would give the answer of the report
    // before.
    m_result = 0;
    CGsGameWindow* main = GsMainWindow();
    // Without a main window the report runs with no owner. DoModal's value is dropped because
    // OnCommand ends with 0 for every button.
    DoModal(main ? main->GetHandle() : nullptr, 9);
    return m_result;
}

int CSsLocalError::OnInitDialog(GsWindowMessage* msg) {
    Bind(msg->hwnd);
    SetDlgItemTextA(m_hwnd, IDC_GS_MESSAGE, m_message.c_str());
    RECT rect{};
    GetWindowRect(m_hwnd, &rect);
    // Centred on the primary screen, which works before a main window exists: a 400-wide report on
    // a 1920-wide screen starts at 760.
    int x = (GetSystemMetrics(SM_CXSCREEN) - (rect.right - rect.left)) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) - (rect.bottom - rect.top)) / 2;
    SetWindowPos(m_hwnd, HWND_NOTOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    return 1;
}

int CSsLocalError::OnCommand(GsWindowMessage* msg) {
    switch (LOWORD(msg->wParam)) {
        case 3:
            m_result = 2;
            break;
        case IDC_GS_CANCEL:
            m_result = 1;
            break;
        case IDC_GS_OK:
            m_result = 0;
            break;
        default:
            // Other ids leave before EndDialog, so the report stays open.
            return 1;
    }
    EndDialog(m_hwnd, 0);
    return 1;
}
