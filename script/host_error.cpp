// The script error report: the formatted message in the error dialog, after
// which the script goes on; and the report of a picture that did not load.
#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "window/app_frame.h"
#include "base/string_util.h"
#include "gs/platform_ext.h"
#include "script/engine_dialogs.h"
#include "script/script_bin.h"
#include "script/host.h"

namespace {

SsEngineDialogs g_dialogs;

}  // namespace

void SsSetEngineDialogs(const SsEngineDialogs& dialogs) { g_dialogs = dialogs; }

const SsEngineDialogs& SsGetEngineDialogs() { return g_dialogs; }

void CSsScript::ReportError(CSsScript* host, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = GsFormatV(format, args);
    va_end(args);
    CGsAppFrame* frame = CGsAppFrame::GetFrame();
    if (frame && frame->GetInstance() && g_dialogs.showError) {
        // Shown as it stands: percent signs in the message stay.
        g_dialogs.showError(text.c_str());
    } else {
        // No dialog can be made (a tool without the program's frame): the
        // report is not lost.
        std::string shown;
        if (!GsCp932ToUtf8(text, &shown)) shown = text;
        std::fprintf(stderr, "script error: %s\n", shown.c_str());
    }
    if (!host) return;
    if (host->m_reports.size() >= kKeptReports) host->m_reports.erase(host->m_reports.begin());
    host->m_reports.push_back(text);
    if (CSsScriptBin* current = host->GetContext(host->GetCurrentContext())) current->SetRunFlag(1);
}

void CSsScript::ReportPictureFailure(CSsScript* host, const std::string& name) {
    if (name.empty()) return;
    if (host) {
        std::vector<std::string>& told = host->m_failedPictures;
        if (std::find(told.begin(), told.end(), name) != told.end()) return;
        told.push_back(name);
    }
    ReportError(host, "画像ファイル読み込み失敗 : %s", name.c_str());
}
