/*
 * Creates the one manager on first use and, on deletion, passes its destructor's name to
 * gsstandin::Call before freeing it.
 */
#include "graphics/surface_manager_standin.h"

#include "app/startup_standin.h"

namespace {
CSsSurfaceManager* g_surfaces = nullptr;
}

CSsSurfaceManager* CSsSurfaceManager::GetInstance() {
    if (!g_surfaces) g_surfaces = new CSsSurfaceManager();
    return g_surfaces;
}
void CSsSurfaceManager::DeleteInstance() {
    if (g_surfaces) gsstandin::Call("CSsSurfaceManager::~CSsSurfaceManager");
    delete g_surfaces;
    g_surfaces = nullptr;
}
