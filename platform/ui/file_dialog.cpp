// The save dialog, the open dialog and the folder browser as one in-window
// path-field dialog: a field holding the start folder and a proposed name,
// OK and Cancel. The field and the messages show Linux paths; a typed Linux
// path becomes the engine's path again (a bare name or an engine path is
// taken as it stands). The save dialog adds the default extension to a name
// without one and asks before overwriting; a missing folder (or, for the
// open dialog, a missing file) is reported and the dialog stays open.
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <string>

#include "core/cp932.h"
#include "gs/platform_ext.h"
#include "ui/dialog_host.h"
#include "ui/file_dialog.h"
#include "win32/kernel.h"
#include "win32/shell.h"

struct GsItemIdList {
    std::string path;  // cp932 engine path
};

namespace {

enum class Kind { Save, Open, Folder };

bool Stat(const std::string& enginePath, bool* isFolder) {
    std::string linux;
    struct stat st;
    if (!GsEnginePathToLinux(enginePath.c_str(), &linux) || stat(linux.c_str(), &st) != 0) return false;
    *isFolder = S_ISDIR(st.st_mode);
    return true;
}

// The engine path cut before its last separator (lead-byte aware), or "".
std::string FolderOf(const std::string& path, size_t* nameStart) {
    size_t cut = std::string::npos;
    for (size_t i = 0; i < path.size(); i += gs::cp932::CharLength(path, i)) {
        if (path[i] == '\\' || path[i] == '/') cut = i;
    }
    *nameStart = cut == std::string::npos ? 0 : cut + 1;
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

std::string ProgramFolder() {
    char module[4096];
    DWORD n = GetModuleFileNameA(nullptr, module, sizeof module);
    size_t start = 0;
    return FolderOf(std::string(module, n < sizeof module ? n : 0), &start);
}

struct Request {
    Kind kind;
    std::string defaultExt;  // without the dot
    bool overwritePrompt = false;
    std::string chosen;
    std::string shownFolder;  // the folder of the path the field first held
};

Request* g_request = nullptr;

// The folder browser's handle while its callback runs.
HWND__ g_browse;
std::string g_browseSelection;

// What the path field shows for an engine path: its Linux path, except for
// a bare name (no folder part), which stays as it is.
std::string FieldText(const std::string& enginePath) {
    size_t nameStart = 0;
    if (FolderOf(enginePath, &nameStart).empty() && nameStart == 0) return enginePath;
    return GsShownPath(enginePath.c_str());
}

// The engine path of what the field holds (a Linux path typed or shown);
// false when it has none.
bool FromField(const std::string& text, std::string* enginePath) {
    if (text.empty() || text[0] != '/') {
        *enginePath = text;
        return true;
    }
    std::string utf8;
    return GsCp932ToUtf8(text, &utf8) && GsLinuxPathToEngine(utf8.c_str(), enginePath);
}

// Checks the typed path; true when the dialog may end with it.
bool Accept(HWND dialog, Request& r, const std::string& typed) {
    std::string title = gs::ui::Cp932Text(r.kind == Kind::Save   ? "名前を付けて保存"
                                          : r.kind == Kind::Open ? "ファイルを開く"
                                                                 : "フォルダーの選択");
    if (typed.empty()) return false;
    std::string path;
    if (!FromField(typed, &path)) {
        MessageBoxA(dialog, (typed + gs::ui::Cp932Text(" というパスは使えません。")).c_str(), title.c_str(),
                    MB_OK | MB_ICONWARNING);
        return false;
    }
    size_t nameStart = 0;
    std::string folder = FolderOf(path, &nameStart);
    bool isFolder = false;
    if (r.kind == Kind::Folder) {
        if (!Stat(path, &isFolder) || !isFolder) {
            MessageBoxA(dialog,
                        (GsShownPath(path.c_str()) + gs::ui::Cp932Text(" はフォルダーではありません。")).c_str(),
                        title.c_str(), MB_OK | MB_ICONWARNING);
            return false;
        }
        r.chosen = path;
        return true;
    }
    std::string name = path.substr(nameStart);
    if (name.empty()) return false;
    // A bare name is in the folder the dialog shows, not the process's
    // current folder.
    if (folder.empty() && !r.shownFolder.empty()) {
        folder = r.shownFolder;
        path = folder + "\\" + path;
    }
    if (r.kind == Kind::Save && !r.defaultExt.empty() && name.find('.') == std::string::npos)
        path += "." + r.defaultExt;
    if (!folder.empty() && !(Stat(folder + "\\", &isFolder) && isFolder)) {
        MessageBoxA(dialog,
                    (GsShownPath(folder.c_str()) + gs::ui::Cp932Text(" というフォルダーはありません。")).c_str(),
                    title.c_str(), MB_OK | MB_ICONWARNING);
        return false;
    }
    bool exists = Stat(path, &isFolder);
    if (exists && isFolder) {
        MessageBoxA(dialog, (GsShownPath(path.c_str()) + gs::ui::Cp932Text(" はフォルダーです。")).c_str(),
                    title.c_str(), MB_OK | MB_ICONWARNING);
        return false;
    }
    if (r.kind == Kind::Open && !exists) {
        MessageBoxA(dialog, (GsShownPath(path.c_str()) + gs::ui::Cp932Text(" が見つかりません。")).c_str(),
                    title.c_str(), MB_OK | MB_ICONWARNING);
        return false;
    }
    if (r.kind == Kind::Save && exists && r.overwritePrompt) {
        std::string q = GsShownPath(path.c_str()) + gs::ui::Cp932Text(" は既にあります。\n上書きしますか？");
        if (MessageBoxA(dialog, q.c_str(), title.c_str(), MB_YESNO | MB_ICONWARNING) != IDYES) return false;
    }
    r.chosen = path;
    return true;
}

INT_PTR CALLBACK PathDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (!g_request) return 0;
    // The title-bar close is Cancel.
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) {
        EndDialog(dialog, 0);
        return 1;
    }
    if (message != WM_COMMAND) return 0;
    int id = LOWORD(wParam);
    if (id == IDCANCEL) {
        EndDialog(dialog, 0);
    } else if (id == IDOK) {
        char text[4096];
        GetDlgItemTextA(dialog, gs::ui::kPathField, text, sizeof text);
        if (Accept(dialog, *g_request, text)) EndDialog(dialog, 1);
    }
    return 1;
}

// Runs the path-field dialog; the chosen engine path, or false on cancel.
bool RunPathDialog(HWND owner, Kind kind, const std::string& title, const std::string& start, Request& request) {
    std::string label = gs::ui::Cp932Text(kind == Kind::Folder ? "フォルダー:" : "ファイル名:");
    std::string ok = gs::ui::Cp932Text(kind == Kind::Save ? "保存" : kind == Kind::Open ? "開く" : "OK");
    std::string cancel = gs::ui::Cp932Text("キャンセル");
    const std::string field = FieldText(start);
    const GsDialogControl controls[] = {
        {-1, GS_CONTROL_STATIC, 0, 16, 16, 568, 26, label.c_str()},
        {gs::ui::kPathField, GS_CONTROL_EDIT, 0, 16, 46, 568, 28, field.c_str()},
        {IDOK, GS_CONTROL_BUTTON, GS_CONTROL_DEFAULT, 354, 90, 110, 30, ok.c_str()},
        {IDCANCEL, GS_CONTROL_BUTTON, 0, 474, 90, 110, 30, cancel.c_str()},
    };
    GsDialogResource res{0, title.c_str(), 600, 136, controls, 4};
    Request* outer = g_request;
    g_request = &request;
    INT_PTR result = gs::ui::RunModal(res, owner, &PathDialogProc, 0);
    g_request = outer;
    return result == 1;
}

std::string FirstPattern(const char* filter) {
    if (!filter || !*filter) return std::string();
    return std::string(filter + std::strlen(filter) + 1);
}

std::string ProposedName(const OPENFILENAMEA& ofn) {
    if (ofn.lpstrFile && ofn.lpstrFile[0]) return ofn.lpstrFile;
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char name[64];
    std::strftime(name, sizeof name, "ZIZA_%Y%m%d_%H%M%S", &tm);
    std::string out = name;
    if (ofn.lpstrDefExt && *ofn.lpstrDefExt) out += std::string(".") + ofn.lpstrDefExt;
    return out;
}

std::string StartFolder(const char* initial) {
    std::string folder = initial ? initial : "";
    if (folder.empty() || folder == ProgramFolder()) {
        // The first save dialog starts in the pictures folder, not the
        // program's.
        char pictures[MAX_PATH];
        if (SHGetSpecialFolderPathA(nullptr, pictures, CSIDL_MYPICTURES, FALSE)) folder = pictures;
    }
    return folder;
}

BOOL FileDialog(LPOPENFILENAMEA ofn, Kind kind) {
    if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0) return FALSE;
    std::string folder = StartFolder(ofn->lpstrInitialDir);
    std::string name = ProposedName(*ofn);
    // A name with a folder part (a path the buffer already held) is proposed
    // as it stands.
    size_t nameStart = 0;
    const bool hasFolder = !FolderOf(name, &nameStart).empty();
    std::string start = folder.empty() || hasFolder ? name : folder + "\\" + name;
    if (gs::win::CurrentBackend() == gs::win::FakeWindowBackend()) {
        gsfake::FileDialogRecord shown;
        shown.initialFolder = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : "";
        shown.filter = FirstPattern(ofn->lpstrFilter);
        shown.defaultExt = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";
        shown.defaultName = start;
        if (!gs::ui::FakeFileDialog(kind == Kind::Save ? "save" : "open", shown)) return FALSE;
    }
    Request r{kind,
              ofn->lpstrDefExt ? ofn->lpstrDefExt : "",
              (ofn->Flags & OFN_OVERWRITEPROMPT) != 0,
              {},
              FolderOf(start, &nameStart)};
    std::string caption = ofn->lpstrTitle
                              ? std::string(ofn->lpstrTitle)
                              : gs::ui::Cp932Text(kind == Kind::Save ? "名前を付けて保存" : "ファイルを開く");
    if (!RunPathDialog(ofn->hwndOwner, kind, caption, start, r)) return FALSE;
    const std::string& chosen = r.chosen;
    // A path the buffer cannot hold is refused, not cut.
    if (chosen.size() + 1 > ofn->nMaxFile) {
        MessageBoxA(ofn->hwndOwner, gs::ui::Cp932Text("パスが長すぎます。").c_str(), "Error", MB_OK | MB_ICONERROR);
        return FALSE;
    }
    FolderOf(chosen, &nameStart);
    std::string title = chosen.substr(nameStart);
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle) {
        if (title.size() + 1 > ofn->nMaxFileTitle) return FALSE;
        std::memcpy(ofn->lpstrFileTitle, title.c_str(), title.size() + 1);
    }
    std::memcpy(ofn->lpstrFile, chosen.c_str(), chosen.size() + 1);
    ofn->nFileOffset = static_cast<WORD>(nameStart);
    size_t dot = title.rfind('.');
    ofn->nFileExtension = static_cast<WORD>(dot == std::string::npos ? 0 : nameStart + dot + 1);
    return TRUE;
}

}  // namespace

BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn) { return FileDialog(ofn, Kind::Save); }
BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn) { return FileDialog(ofn, Kind::Open); }

LPITEMIDLIST SHBrowseForFolderA(LPBROWSEINFOA info) {
    if (!info) return nullptr;
    std::string start;
    if (info->lpfn) {
        // The callback selects the initial folder with BFFM_SETSELECTIONA.
        g_browse.magic = gs::ui::kItemMagic;
        g_browseSelection.clear();
        info->lpfn(&g_browse, BFFM_INITIALIZED, 0, info->lParam);
        start = g_browseSelection;
    }
    if (gs::win::CurrentBackend() == gs::win::FakeWindowBackend()) {
        gsfake::FileDialogRecord shown;
        shown.initialFolder = start;
        shown.defaultName = start;
        if (!gs::ui::FakeFileDialog("folder", shown)) return nullptr;
    }
    Request r{Kind::Folder, {}, false, {}, {}};
    std::string caption = info->lpszTitle ? info->lpszTitle : gs::ui::Cp932Text("フォルダーの選択");
    if (!RunPathDialog(info->hwndOwner, Kind::Folder, caption, start, r)) return nullptr;
    const std::string& chosen = r.chosen;
    if (info->pszDisplayName) {
        size_t nameStart = 0;
        FolderOf(chosen, &nameStart);
        std::string name = chosen.substr(nameStart).substr(0, MAX_PATH - 1);
        std::memcpy(info->pszDisplayName, name.c_str(), name.size() + 1);
    }
    return new GsItemIdList{chosen};
}

namespace gs::ui {
bool ItemMessage(HWND hwnd, UINT message, WPARAM, LPARAM lParam) {
    if (hwnd != &g_browse || message != BFFM_SETSELECTIONA) return false;
    g_browseSelection = lParam ? reinterpret_cast<const char*>(lParam) : "";
    return true;
}
}  // namespace gs::ui

BOOL SHGetPathFromIDListA(LPITEMIDLIST list, LPSTR path) {
    if (!list || !path || list->path.size() >= MAX_PATH) return FALSE;
    std::memcpy(path, list->path.c_str(), list->path.size() + 1);
    return TRUE;
}

void CoTaskMemFree(void* memory) { delete static_cast<GsItemIdList*>(memory); }
