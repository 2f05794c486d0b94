// Image loading and saving and text drawing of CGsSurface.
//
// PENDING: these slots are connected by the image readers and writers and by
// the surface text code. Until then every one of them fails (returns 0) and
// leaves the surface as it is.
#include "graphics/surface.h"

int CGsSurface::LoadBmp(const char*, int) { return 0; }
int CGsSurface::LoadPicture(const char*, int) { return 0; }
int CGsSurface::LoadBmpFromMemory(const void*, size_t, int) { return 0; }
int CGsSurface::LoadDib(const void*, size_t, int) { return 0; }
int CGsSurface::LoadImage(const char*, int) { return 0; }
int CGsSurface::LoadImageFromMemory(const void*, size_t, int) { return 0; }
int CGsSurface::LoadImageFromPack(const char*, CGsPackFile*, int) { return 0; }
int CGsSurface::SaveBmp(const char*, int) { return 0; }
int CGsSurface::SaveBmpToMemory(void*, size_t, int) { return 0; }
int CGsSurface::SaveBmpWithAnchors(const char*, int) { return 0; }
int CGsSurface::GetBmpSize(DWORD*) { return 0; }
int CGsSurface::GetImageSize(DWORD*) { return 0; }
int CGsSurface::LoadPng(const char*, int) { return 0; }
int CGsSurface::LoadPngFromPack(const char*, CGsPackFile*, int) { return 0; }
int CGsSurface::SavePng(const char*) { return 0; }
