// The resource module's string table.
#include <cstring>

#include "win32/kernel.h"
#include "win32/resource.h"

// Finds a text by id in the table gsResourceModule and copies it to the caller's buffer. The
// table's own address serves as the module handle, which LoadStringA accepts along with null.
HINSTANCE GsModuleHandle() { return reinterpret_cast<HINSTANCE>(const_cast<GsResourceModule*>(&gsResourceModule)); }

int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size) {
    if (buffer == nullptr || size <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    buffer[0] = '\0';
    if (module != nullptr && module != GsModuleHandle()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    for (size_t i = 0; i < gsResourceModule.stringCount; ++i) {
        const GsStringResource& entry = gsResourceModule.strings[i];
        if (entry.id != id || entry.text == nullptr) continue;
        size_t n = std::strlen(entry.text);
        // One byte is kept for the NUL: with size 4, "Hello" becomes "Hel" and 3 is returned.
        if (n > static_cast<size_t>(size - 1)) n = static_cast<size_t>(size - 1);
        std::memcpy(buffer, entry.text, n);
        buffer[n] = '\0';
        return static_cast<int>(n);
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
}
