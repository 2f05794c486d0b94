// Image loading and saving and text drawing of CGsSurface.
//
// PENDING: these slots are connected by the image readers and writers and by
// the surface text code. Until then every one of them fails (returns 0) and
// leaves the surface as it is.
#include "graphics/surface.h"

int CGsSurface::DrawText(int, int, const char*, const GsBlitParam*, SIZE*) { return 0; }
int CGsSurface::DrawTextDefault(int, int, const char*, SIZE*) { return 0; }
int CGsSurface::RenderTextMask(const char*, CGsSurface*, SIZE*) { return 0; }
int CGsSurface::MeasureText(const char*, RECT*) { return 0; }
