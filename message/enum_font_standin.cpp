/*
 * Creates one shared font-list object on first request and frees it on demand.
 */
#include "message/enum_font_standin.h"

#include "app/startup_standin.h"

namespace {
CSsEnumFont* g_instance = nullptr;
}

CSsEnumFont* CSsEnumFont::GetInstance() {
    if (!g_instance) g_instance = new CSsEnumFont();
    return g_instance;
}
void CSsEnumFont::DeleteInstance() {
    delete g_instance;
    // Without this reset, the next GetInstance would return the deleted object.
    g_instance = nullptr;
}
int CSsEnumFont::Enumerate() { return gsstandin::Call("CSsEnumFont::Enumerate"); }
