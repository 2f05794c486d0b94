// The SDL objects behind a seam window, for the seam's presenter: each
// window has one SDL renderer (vsync off). Until a presenter claims the
// window, the windowing back end shows a black frame once per idle turn.
#pragma once

#include <SDL.h>

#include "win32/types.h"

namespace gs::sdl {

SDL_Window* WindowOf(HWND hwnd);
SDL_Renderer* RendererOf(HWND hwnd);
// true: the presenter draws the window; the back end stops clearing it.
void ClaimPresentation(HWND hwnd, bool claimed);

}  // namespace gs::sdl
