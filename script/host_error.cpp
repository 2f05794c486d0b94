// The script error report: the formatted message goes to stderr and the
// host's list of reports, and the current context runs on in the next frame.
#include <cstdarg>
#include <cstdio>

#include "app/string_util.h"
#include "gs/platform_ext.h"
#include "script/host.h"
#include "script/script_bin.h"

void CSsScript::ReportError(CSsScript* host, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = GsFormatV(format, args);
    va_end(args);
    std::string shown;
    if (!GsCp932ToUtf8(text, &shown))
        shown = text;
    std::fprintf(stderr, "script error: %s\n", shown.c_str());
    if (!host)
        return;
    host->m_reports.push_back(text);
    if (CSsScriptBin* current = host->GetContext(host->m_current))
        current->SetRunFlag(1);
}
