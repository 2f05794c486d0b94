// Accelerator tables: virtual-key entries matched on the key and the exact
// Shift/Ctrl/Alt state of the key-down; auto-repeated key-downs never match.
#include "core/window_state.h"
#include "win32/resource.h"

using namespace gs::win;

namespace {

// Turns accelerator resources into handles and matches key-down messages against them.
// LoadAcceleratorsA copies the entries into a table owned by the shared window state, and the
// handle is that table's own address. TranslateAcceleratorA looks the handle up in that list
// before reading through it, and sends a match to the window as WM_COMMAND.
HACCEL Make(const ACCEL* entries, size_t count) {
    auto table = std::make_unique<HACCEL__>();
    table->entries.assign(entries, entries + count);
    HACCEL h = table.get();
    S().accelerators.push_back(std::move(table));
    return h;
}

bool Known(HACCEL table) {
    for (auto& t : S().accelerators) {
        if (t.get() == table) return true;
    }
    return false;
}

}  // namespace

HACCEL LoadAcceleratorsA(HINSTANCE instance, LPCSTR name) {
    if (instance && instance != GsModuleHandle()) return nullptr;
    if (!IS_INTRESOURCE(name)) return nullptr;
    UINT id = static_cast<UINT>(reinterpret_cast<uintptr_t>(name));
    for (size_t i = 0; i < gsAcceleratorResourceCount; ++i) {
        const GsAcceleratorResource& r = gsAcceleratorResources[i];
        if (r.id == id) return Make(r.entries, r.count);
    }
    return nullptr;
}

int TranslateAcceleratorA(HWND hwnd, HACCEL table, LPMSG msg) {
    if (!msg || !table || !Known(table) || !Valid(hwnd)) return 0;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return 0;
    if (msg->lParam & (1 << 30)) return 0;  // auto-repeat
    // The modifiers come from the message's own lPrivate bits, so a value of 3 gives FSHIFT |
    // FCONTROL.
    BYTE mods = 0;
    if (msg->lPrivate & 1) mods |= FSHIFT;
    if (msg->lPrivate & 2) mods |= FCONTROL;
    if (msg->lPrivate & 4) mods |= FALT;
    for (const ACCEL& a : table->entries) {
        if (!(a.fVirt & FVIRTKEY) || a.key != msg->wParam) continue;
        // Compared for equality: a Ctrl+S entry is passed over while Shift is held too.
        if ((a.fVirt & (FSHIFT | FCONTROL | FALT)) != mods) continue;
        // The 1 in the high word marks the command as an accelerator's.
        SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}
