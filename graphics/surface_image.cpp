// Image loading and saving of CGsSurface: each operation hands the surface's
// pixel buffer to its reader or writer, then fits the clip rectangle to what
// the buffer holds now (the whole picture after a load).
#include "graphics/image_io.h"
#include "graphics/surface.h"

namespace {

// After a load: the whole picture, or what is left after a failure.
int Reloaded(CGsSurface* surface, int ok) {
    if (ok) {
        surface->SetClipRect(nullptr);
    } else {
        surface->FitClipToBuffer();
    }
    return ok;
}

}  // namespace

int CGsSurface::LoadBmp(const char* path, int bpp) { return Reloaded(this, GsLoadBmp(bpp, m_buffer, path)); }

int CGsSurface::LoadPicture(const char* path, int bpp) { return Reloaded(this, GsLoadPicture(path, m_buffer, bpp)); }

int CGsSurface::LoadBmpFromMemory(const void* data, size_t size, int bpp) {
    return Reloaded(this, GsLoadBmpFromMemory(m_buffer, data, size, bpp));
}

int CGsSurface::LoadDib(const void* packedDib, size_t size, int bpp) {
    return Reloaded(this, GsLoadDib(m_buffer, packedDib, size, bpp));
}

int CGsSurface::LoadImage(const char* path, int bpp) { return Reloaded(this, GsLoadImage(bpp, m_buffer, path)); }

int CGsSurface::LoadImageFromMemory(const void* data, size_t size, int bpp) {
    return Reloaded(this, GsLoadImageFromMemory(bpp, m_buffer, data, size));
}

int CGsSurface::LoadImageFromPack(const char* entryName, CGsPackFile* pack, int bpp) {
    return Reloaded(this, GsLoadImageFromPack(pack, m_buffer, entryName, bpp));
}

int CGsSurface::SaveBmp(const char* path, int bpp) { return GsSaveBmpFile(bpp, path, m_buffer); }

int CGsSurface::SaveBmpToMemory(void* buffer, size_t capacity, int bpp) {
    return GsSaveBmpToMemory(m_buffer, buffer, capacity, bpp);
}

int CGsSurface::SaveBmpWithAnchors(const char* path, int bpp) { return GsSaveBmpWithAnchors(bpp, path, m_buffer); }

int CGsSurface::GetBmpSize(DWORD* sizeOut) { return GsGetBmpFileSize(m_buffer, sizeOut); }

int CGsSurface::GetImageSize(DWORD* sizeOut) { return GsGetImageFileSize(m_buffer, sizeOut); }

int CGsSurface::LoadPng(const char* path, int bpp) { return Reloaded(this, GsLoadPngFile(path, bpp, m_buffer)); }

int CGsSurface::LoadPngFromPack(const char* entryName, CGsPackFile* pack, int bpp) {
    return Reloaded(this, GsLoadPngFromPack(entryName, m_buffer, pack, bpp));
}

int CGsSurface::SavePng(const char* path) { return GsSavePng(m_buffer, path); }
