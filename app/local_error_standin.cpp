/*
 * Makes the shared error report on first use; deletion calls gsstandin::Call only if one exists,
 * then clears the pointer.
 */
#include "app/local_error_standin.h"

#include "app/startup_standin.h"

namespace {
CSsLocalError* g_instance = nullptr;
}

CSsLocalError* CSsLocalError::GetInstance() {
    if (!g_instance) g_instance = new CSsLocalError();
    return g_instance;
}
void CSsLocalError::DeleteInstance() {
    if (g_instance) gsstandin::Call("CSsLocalError::~CSsLocalError");
    delete g_instance;
    g_instance = nullptr;
}

