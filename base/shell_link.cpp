/*
 * Collects the settings of a shortcut in strings and numbers, then writes them to a file through
 * the shell's COM link object. The setters only store; Save creates a new link object each time
 * and copies everything into it, so the settings remain for further saves until Clear. COM must be
 * running when Save is called, which AddRef sees to, with a start-up count shared by all objects
 * of the class.
 */
#include "base/shell_link.h"

#include <vector>

#include "win32/kernel.h"
#include "win32/ole.h"

namespace {
int g_comReferences = 0;  // shared by every shortcut object

const char* OrNull(const std::string& s) { return s.empty() ? nullptr : s.c_str(); }
}  // namespace

int CGsShellLink::ComReferences() { return g_comReferences; }

int CGsShellLink::AddRef() {
    if (g_comReferences == 0) CoInitialize(nullptr);
    ++g_comReferences;
    return 0;
}

int CGsShellLink::Release() {
    // The count belongs to COM, not to this object: one Release deletes the object however many
    // AddRef calls it had. The test for more than 0 keeps the count from going negative when
    // AddRef was not called.
    if (g_comReferences > 0 && --g_comReferences == 0) CoUninitialize();
    delete this;
    return 0;
}

int CGsShellLink::Clear() {
    m_arguments.clear();
    m_description.clear();
    m_iconPath.clear();
    m_workingDirectory.clear();
    m_hotkey = 0;
    m_iconIndex = 0;
    m_showCommand = 0;
    return 1;
}

void CGsShellLink::SetArguments(const char* text) { m_arguments = text ? text : ""; }
void CGsShellLink::SetDescription(const char* text) { m_description = text ? text : ""; }
void CGsShellLink::SetIcon(const char* path, int index) {
    m_iconPath = path ? path : "";
    m_iconIndex = index;
}
void CGsShellLink::SetWorkingDirectory(const char* path) { m_workingDirectory = path ? path : ""; }
void CGsShellLink::SetShowCommand(int value) { m_showCommand = value; }
void CGsShellLink::SetHotkey(int value) { m_hotkey = value; }

int CGsShellLink::Save(const char* shortcutPath, const char* targetPath) {
    if (!shortcutPath) return 0;
    // 1.
    IShellLinkA* link = nullptr;
    if (CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                         reinterpret_cast<void**>(&link)) != S_OK ||
        !link)
        return 0;
    // 2.
    link->SetPath(targetPath && *targetPath ? targetPath : nullptr);
    link->SetArguments(OrNull(m_arguments));
    link->SetDescription(OrNull(m_description));
    link->SetWorkingDirectory(OrNull(m_workingDirectory));
    link->SetIconLocation(OrNull(m_iconPath), m_iconIndex);
    link->SetHotkey(static_cast<WORD>(m_hotkey));
    link->SetShowCmd(m_showCommand);
    // 3.
    IPersistFile* file = nullptr;
    // Saving to a file belongs to a second interface of the same link object. Both hold a
    // reference, so each exit from here on has to release what it obtained.
    if (link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)) != S_OK || !file) {
        link->Release();
        return 0;
    }
    // 4. The path in UTF-16, at most 260 characters.
    WCHAR wide[MAX_PATH] = {};
    // Length -1 converts the terminator too, so at most 259 UTF-16 units fit beside it. A longer
    // path gives 0 and Save reports failure without writing a file.
    int n = MultiByteToWideChar(CP_ACP, 0, shortcutPath, -1, wide, MAX_PATH);
    HRESULT saved = n > 0 ? file->Save(wide, TRUE) : E_FAIL;
    file->Release();
    link->Release();
    return saved == S_OK ? 1 : 0;
}
