// Modal dialogs, controls and message boxes of the Win32-shaped seam.
// ASCII only, standard headers only.
#pragma once

#include "win32/types.h"
#include "win32/window.h"

// Message boxes
#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_YESNO 0x00000004L
#define MB_ICONERROR 0x00000010L
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONWARNING 0x00000030L
#define MB_ICONINFORMATION 0x00000040L

// Dialog results and standard control ids
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// Notification codes
#define BN_CLICKED 0
#define EN_CHANGE 0x0300

typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

// Shows a message box (cp932 text and caption). Always also written to
// stderr. Returns the button pressed (IDOK for a plain box).
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// Modal dialogs. A dialog that cannot be made returns 0, never -1.
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM initParam);
BOOL EndDialog(HWND dialog, INT_PTR result);
BOOL IsDialogMessageA(HWND dialog, LPMSG msg);
HWND GetDlgItem(HWND dialog, int id);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int size);

// ---------------------------------------------------------------------------
// Dialog templates of the resource module (app/resources/ defines them).
// Positions and sizes are in pixels of the 1280x720 game screen; the host
// scales them like the picture.
enum GsControlKind {
    GS_CONTROL_BUTTON,  // push button; GS_CONTROL_DEFAULT makes it the default
    GS_CONTROL_EDIT,    // edit box
    GS_CONTROL_STATIC,  // text
    GS_CONTROL_GROUP,   // group box (a frame with a caption)
    GS_CONTROL_ICON,    // the program icon (id of the icon resource in text)
};

// Control flags.
#define GS_CONTROL_DEFAULT 0x0001u    // button pressed by Enter
#define GS_CONTROL_MULTILINE 0x0002u  // edit of several lines
#define GS_CONTROL_READONLY 0x0004u   // edit the player cannot change
#define GS_CONTROL_SCROLL 0x0008u     // edit with both scroll bars
#define GS_CONTROL_NOTAB 0x0010u      // not reached by Tab

struct GsDialogControl {
    int id;  // -1: a control the dialog never addresses
    int kind;
    unsigned flags;
    int x, y, width, height;  // in the dialog's client area
    const char* text;         // cp932
};

struct GsDialogResource {
    UINT id;
    const char* caption;  // cp932
    int width, height;    // client area
    const GsDialogControl* controls;
    size_t count;
};
extern const GsDialogResource gsDialogResources[];
extern const size_t gsDialogResourceCount;
// The template `id` of the resource module, or null.
const GsDialogResource* GsFindDialogResource(UINT id);

// ---------------------------------------------------------------------------
// File dialogs and the folder browser.
#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000

struct OPENFILENAMEA {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCSTR lpstrFilter;  // pairs of NUL-ended strings, ended by an empty one
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPSTR lpstrFile;  // in: the default name; out: the chosen path
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;  // out: the chosen name
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCSTR lpstrDefExt;
};
typedef OPENFILENAMEA* LPOPENFILENAMEA;
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn);
BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn);

#define BIF_RETURNONLYFSDIRS 0x00000001
#define BIF_DONTGOBELOWDOMAIN 0x00000002
#define BFFM_INITIALIZED 1
#define BFFM_SETSELECTIONA (WM_USER + 102)
typedef int(CALLBACK* BFFCALLBACK)(HWND hwnd, UINT message, LPARAM lParam, LPARAM data);
struct BROWSEINFOA {
    HWND hwndOwner;
    void* pidlRoot;
    LPSTR pszDisplayName;  // MAX_PATH bytes: the chosen folder's name
    LPCSTR lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
};
typedef BROWSEINFOA* LPBROWSEINFOA;
typedef struct GsItemIdList* LPITEMIDLIST;
// The chosen folder (free it with CoTaskMemFree), or null when cancelled.
LPITEMIDLIST SHBrowseForFolderA(LPBROWSEINFOA info);
BOOL SHGetPathFromIDListA(LPITEMIDLIST list, LPSTR path);
void CoTaskMemFree(void* memory);
