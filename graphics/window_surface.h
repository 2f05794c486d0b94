// CGsWindowSurface: a 32-bit surface that remembers where it was drawn (a
// dirty grid of 32x8 cells) and copies only those areas to a device context.
// Its pixels live in a DIB section, so it has a device context of its own.
#pragma once

#include "graphics/dirty_grid.h"
#include "graphics/surface.h"

class CGsWindowSurface : public CGsSurface {
public:
    CGsWindowSurface();
    ~CGsWindowSurface() override;  // deletes the grid, then the surface

    void OnAreaDrawn(const RECT* rect) override;
    // A 32-bit buffer of that size with a new grid. 1/0.
    /* 85 */ virtual int CreateBuffer(int width, int height);
    // Copies the drawn areas (every area with all set) to the same place of
    // the target device context. 1.
    /* 86 */ virtual int Present(HDC target, int all);

    CGsDirtyGrid* Grid() { return m_grid; }

private:
    CGsDirtyGrid* m_grid = nullptr;
};
