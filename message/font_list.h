// CSsEnumFont: the installed faces the message text may be drawn with in
// place of the built-in glyph fonts: TrueType, fixed pitch, of the Shift-JIS
// character set, and not the vertical-writing variants (names starting with
// "@"). The main window builds the list at start-up; the settings screen
// reads the entries and the selected index, the system values select a face
// and the message window checks the face stored in the settings against it.
#pragma once

#include <cstdint>
#include <vector>

#include "win32/gdi.h"

class CSsEnumFont {
public:
    // The list, created empty on first use; DeleteInstance (at process exit)
    // destroys it.
    static CSsEnumFont* GetInstance();
    static void DeleteInstance();

    CSsEnumFont() = default;
    virtual ~CSsEnumFont();
    CSsEnumFont(const CSsEnumFont&) = delete;
    CSsEnumFont& operator=(const CSsEnumFont&) = delete;

    // Builds the list anew from the faces GDI reports for the Shift-JIS
    // character set, in the order it reports them. -> 1
    int Enumerate();
    // Enumerates, then selects the face of exactly this name (case
    // counts): 1, or 0 with entry 0 selected when it is not listed.
    int SelectFace(const char* face);
    // Enumerates; 1 when the face is listed. The selection stays.
    int HasFace(const char* face);

    int GetCount() const { return count; }
    // The face name of entry i (bytes 28-59 of its record), "" outside the list.
    const char* GetFaceName(int i) const;
    int GetSelected() const { return selected; }

    // Members, in order (the settings screen reads them).
    std::vector<LOGFONTA> entries;  // as GDI reported them, face NUL-terminated
    HFONT font = nullptr;           // never created; released when present
    int32_t count = 0;
    int32_t selected = 0;

private:
    static int Keep(const LOGFONTA* logFont, const TEXTMETRICA* metrics, DWORD fontType, LPARAM list);
};
