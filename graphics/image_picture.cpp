// Pictures in the formats the system's picture loader decodes: the file is
// read into movable global memory, a stream is made on it, and the loader's
// bitmap picture is copied into the buffer's device context, so the target
// must be a DIB-section surface.
#include <cstring>

#include "data/memory_stream.h"
#include "graphics/image_io.h"
#include "win32/gdi.h"
#include "win32/ole.h"

int GsLoadPicture(const char* path, CGsPixelBuffer* buffer, int depth) {
    if (!path || !buffer) return 0;
    if (depth == 0) depth = 32;
    CGsMemoryStream file;
    if (!file.Open(path, GS_OPEN_READ_BINARY)) return 0;
    const int size = file.GetSize();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, SIZE_T(size));
    if (!memory) return 0;
    if (void* p = GlobalLock(memory)) {
        std::memcpy(p, file.GetData(), size_t(size));
        GlobalUnlock(memory);
    }
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(memory, TRUE, &stream)) || !stream) {
        GlobalFree(memory);
        return 0;
    }
    IPicture* picture = nullptr;
    HRESULT hr = OleLoadPicture(stream, size, FALSE, IID_IPicture, reinterpret_cast<LPVOID*>(&picture));
    stream->Release();
    if (FAILED(hr) || !picture) return 0;

    int ok = 0;
    SHORT type = PICTYPE_NONE;
    OLE_HANDLE handle = 0;
    BITMAP info{};
    if (SUCCEEDED(picture->get_Type(&type)) && type == PICTYPE_BITMAP && SUCCEEDED(picture->get_Handle(&handle)) &&
        GetObjectA(reinterpret_cast<HGDIOBJ>(handle), sizeof info, &info) &&
        GsFitBuffer(buffer, info.bmWidth, info.bmHeight, depth) && buffer->GetDC()) {
        HDC dc = CreateCompatibleDC(nullptr);
        if (dc) {
            HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(handle));
            if (old) {
                ok = BitBlt(buffer->GetDC(), 0, 0, info.bmWidth, info.bmHeight, dc, 0, 0, SRCCOPY) ? 1 : 0;
                SelectObject(dc, old);
            }
            DeleteDC(dc);
        }
    }
    picture->Release();
    return ok;
}
