// The installed font list: enumeration through GDI with the faces the
// message text can use kept, and the lookups by face name.
#include "message/font_list.h"

#include <cstring>

#include "win32/window.h"

namespace {

CSsEnumFont* g_instance = nullptr;

// The vertical-writing variant of a face carries its name after an "@".
constexpr char kVerticalMark = '@';

}  // namespace

CSsEnumFont* CSsEnumFont::GetInstance() {
    if (!g_instance) g_instance = new CSsEnumFont();
    return g_instance;
}

void CSsEnumFont::DeleteInstance() {
    delete g_instance;
    g_instance = nullptr;
}

CSsEnumFont::~CSsEnumFont() {
    if (font) DeleteObject(font);
}

int CSsEnumFont::Keep(const LOGFONTA* logFont, const TEXTMETRICA*, DWORD fontType, LPARAM list) {
    auto* self = reinterpret_cast<CSsEnumFont*>(list);
    if (!logFont || !(fontType & TRUETYPE_FONTTYPE) || logFont->lfCharSet != SHIFTJIS_CHARSET ||
        !(logFont->lfPitchAndFamily & FIXED_PITCH) || logFont->lfFaceName[0] == kVerticalMark)
        return 1;
    LOGFONTA entry = *logFont;
    entry.lfFaceName[LF_FACESIZE - 1] = '\0';
    self->entries.push_back(entry);
    self->count = int32_t(self->entries.size());
    return 1;  // always the next face
}

int CSsEnumFont::Enumerate() {
    entries.clear();
    count = 0;
    HDC screen = GetDC(nullptr);
    LOGFONTA all{};
    all.lfCharSet = SHIFTJIS_CHARSET;
    EnumFontFamiliesExA(screen, &all, Keep, reinterpret_cast<LPARAM>(this), 0);
    if (screen) ReleaseDC(nullptr, screen);
    return 1;
}

int CSsEnumFont::SelectFace(const char* face) {
    Enumerate();
    for (int i = 0; face && i < count; ++i)
        if (std::strcmp(entries[size_t(i)].lfFaceName, face) == 0) {
            selected = i;
            return 1;
        }
    selected = 0;
    return 0;
}

int CSsEnumFont::HasFace(const char* face) {
    Enumerate();
    for (int i = 0; face && i < count; ++i)
        if (std::strcmp(entries[size_t(i)].lfFaceName, face) == 0) return 1;
    return 0;
}

const char* CSsEnumFont::GetFaceName(int i) const { return i >= 0 && i < count ? entries[size_t(i)].lfFaceName : ""; }
