/*
 * Collects the drawn areas in a dirty grid and blits them to a device context on request;
 * CreateBuffer has to succeed first, since without a grid marking does nothing and Present copies
 * nothing.
 */
#include "graphics/window_surface.h"

namespace {

struct CopyTarget {
    HDC target;
    HDC source;
};

void CopyRect(const RECT* r, void* user) {
    auto* t = static_cast<CopyTarget*>(user);
    BitBlt(t->target, r->left, r->top, r->right - r->left, r->bottom - r->top, t->source, r->left, r->top, SRCCOPY);
}

}  // namespace

CGsWindowSurface::CGsWindowSurface() : CGsSurface(1) {}

CGsWindowSurface::~CGsWindowSurface() {
    if (m_grid) m_grid->Release();
}

void CGsWindowSurface::OnAreaDrawn(const RECT* rect) {
    if (m_grid) m_grid->MarkRect(rect);
}

int CGsWindowSurface::CreateBuffer(int width, int height) {
    // A failed Create returns before the grid is touched, so an earlier grid stays in place.
    if (!Create(width, height, 32)) return 0;
    if (m_grid) m_grid->Release();
    m_grid = new CGsDirtyGrid;
    m_grid->Setup(width, height, 32, 8);
    return 1;
}

int CGsWindowSurface::Present(HDC target, int all) {
    if (!m_grid) return 1;
    if (all) m_grid->MarkAll();
    CopyTarget t{target, GetDC()};
    m_grid->ForEachDirtyRect(GetWidth(), 8, &CopyRect, &t);
    return 1;
}
