// Reads back what the window shows: the pixels of its renderer after the
// last present, as 0xAARRGGBB words row by row, at the renderer's output
// size. For tests and tools; FALSE where no renderer draws the window (the
// fake back end, a window without a renderer).
#pragma once

#include <vector>

#include "win32/types.h"

BOOL GsReadWindowPixels(HWND hwnd, std::vector<uint32_t>* pixels, int* width, int* height);
