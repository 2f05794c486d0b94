// The engine's dialogs that the script host opens (the player's name, the
// error report) are app/'s; app/ lends them at start-up. Without them the
// name dialog ends at once with 0 and an error report goes to stderr.
#pragma once

#include "win32/types.h"

struct SsEngineDialogs {
    INT_PTR (*askName)(HWND owner) = nullptr;       // template 145 over `owner`: its end code
    void (*showError)(const char* text) = nullptr;  // template 9 with the text as it stands
};

void SsSetEngineDialogs(const SsEngineDialogs& dialogs);
const SsEngineDialogs& SsGetEngineDialogs();
