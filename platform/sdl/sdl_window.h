// The SDL objects behind a seam window, for the seam's presenter: each
// window has one SDL renderer (vsync off). Until a presenter claims the
// window, the windowing back end shows a black frame once per idle turn.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "win32/types.h"

namespace gs::sdl {

SDL_Window* WindowOf(HWND hwnd);
SDL_Renderer* RendererOf(HWND hwnd);
// true: the presenter draws the window; the back end stops clearing it.
void ClaimPresentation(HWND hwnd, bool claimed);

// Makes the window's renderer anew: software, or accelerated with the
// software renderer as fall-back. Every texture of the old one is gone.
// Returns the new renderer (null when none could be made).
SDL_Renderer* RecreateRenderer(HWND hwnd, bool software);
// Changes whenever the window's renderer is made anew or destroyed, so a
// texture can tell whether its renderer still exists.
uint64_t RendererGeneration(HWND hwnd);
// SDL reported a reset of the render device or its targets since the
// renderer was made (SDL_RENDER_DEVICE_RESET, SDL_RENDER_TARGETS_RESET).
bool RendererResetPending(HWND hwnd);

// The window's size as the X server has it (sdl/x11_size.cpp). SDL takes
// the size a full-screen request asks for as the window's own (its window
// and output sizes both say so) even where no window manager grants it and
// the X window keeps its size (measured: SDL 2.26, Xvfb without a window
// manager). False when the window is not an X window.
bool X11WindowSize(SDL_Window* window, int* width, int* height);
// True when the window is an X window and no window manager runs on its
// screen (none names itself on the root window, by the desktop conventions):
// then nobody carries out a full-screen request, nor answers one.
bool X11WithoutWindowManager(SDL_Window* window);

// SDL's memory from the C heap, its large blocks (a window's surface, a
// texture of the software renderer) with their pages taken at once
// (GsTakePages): SDL clears such a block as soon as it has it. Called by
// GsSetUpHeap, before SDL's first allocation.
void UseMemoryFunctions();

// The renderer's current pixels as 0xAARRGGBB words, row by row (tests).
bool ReadPixels(HWND hwnd, std::vector<uint32_t>* out, int* width, int* height);

}  // namespace gs::sdl
