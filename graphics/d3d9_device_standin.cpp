/*
 * Answers the presenter's calls without any device: the methods that return an int pass their own
 * name to gsstandin::Call or gsstandin::Answer and return the result, ignoring their arguments,
 * while the point mappings do nothing.
 */
#include "graphics/d3d9_device_standin.h"

#include "app/startup_standin.h"

namespace {
CGsD3D9Device* g_device = nullptr;
}

// Created on first use; after DeleteInstance the next call builds a new object, so earlier
// pointers must not be kept.
CGsD3D9Device* CGsD3D9Device::GetInstance() {
    if (!g_device) g_device = new CGsD3D9Device();
    return g_device;
}
void CGsD3D9Device::DeleteInstance() {
    delete g_device;
    g_device = nullptr;
}
int CGsD3D9Device::Init(HWND, int, int) { return gsstandin::Call("CGsD3D9Device::Init"); }
int CGsD3D9Device::CreateTemporarySurface(int, int) {
    return gsstandin::Call("CGsD3D9Device::CreateTemporarySurface");
}
int CGsD3D9Device::Resize(int, int, int, int) { return gsstandin::Call("CGsD3D9Device::Resize"); }
int CGsD3D9Device::ChooseDisplayMode(SIZE*, int) {
    return gsstandin::Call("CGsD3D9Device::ChooseDisplayMode", 0);
}
int CGsD3D9Device::SetDisplayMode(int, int, int) {
    return gsstandin::Call("CGsD3D9Device::SetDisplayMode", 0);
}
int CGsD3D9Device::RestoreDisplayMode() { return gsstandin::Call("CGsD3D9Device::RestoreDisplayMode"); }
void CGsD3D9Device::WindowToGame(POINT*) {}
void CGsD3D9Device::GameToWindow(POINT*) {}
int CGsD3D9Device::DrawSurface(CGsSurface*) { return gsstandin::Answer("CGsD3D9Device::DrawSurface"); }
