/*
 * Walks a folder with the Win32 find functions, one result per call, and keeps its position in
 * m_find and m_handle between calls. Both kinds of listing draw on NextEntry; the recursive one
 * hands each matching sub-folder to a nested finder and resumes its own search when that one is
 * used up. Folder, name pattern and extension should be set before the first result is asked for,
 * because the pattern is read only when a search starts.
 */
#include "base/file_finder.h"
#include "base/lead_byte.h"

#include <cstring>

namespace {

// Copies into a MAX_PATH buffer, never splitting a character.
void CopyOut(const std::string& text, char* out) {
    if (!out) return;
    size_t n = 0;
    while (n < text.size()) {
        // A lead byte and its trail byte count as one step. After 258 single bytes a two-byte
        // character would reach 260, over the limit of 259, so the copy ends at 258 and the NUL
        // still fits.
        size_t step = GsIsLeadByte(static_cast<unsigned char>(text[n])) && n + 1 < text.size() ? 2 : 1;
        if (n + step > MAX_PATH - 1) break;
        n += step;
    }
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// Whether the text ends in a backslash that is not a trail byte.
bool EndsWithSeparator(const std::string& s) {
    // Must walk from the start, since a trail byte can have the value of a backslash: in the pair
    // 0x95 0x5C the last byte belongs to the character and is no separator.
    bool last = false;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (GsIsLeadByte(c) && i + 1 < s.size()) {
            ++i;
            last = false;
            continue;
        }
        last = c == '\\';
    }
    return last;
}

}  // namespace

int CGsFileFinder::AddRef() { return 0; }

int CGsFileFinder::Release() {
    delete this;
    return 0;
}

void CGsFileFinder::SetFolder(const char* path) {
    m_folder = path ? path : "";
    // The pattern and the paths add their own backslash, so "C:\" is kept as "C:".
    if (EndsWithSeparator(m_folder)) m_folder.pop_back();
}

void CGsFileFinder::SetExtension(const char* text) { m_extension = text ? text : ""; }
void CGsFileFinder::SetNamePattern(const char* text) { m_namePattern = text ? text : ""; }

int CGsFileFinder::NextEntry(bool directories) {
    for (;;) {
        // Starts the search on the first call and again after the end was reported, because
        // EndSearch clears m_searching. A caller that goes on after a 0 therefore gets the listing
        // from the beginning.
        if (!m_searching) {
            std::string pattern = m_folder + "\\" + m_namePattern + "." + m_extension;
            m_handle = FindFirstFileA(pattern.c_str(), &m_find);
            if (m_handle == INVALID_HANDLE_VALUE) return 0;
            m_searching = 1;
        } else if (!FindNextFileA(m_handle, &m_find)) {
            EndSearch();
            return 0;
        }
        if (std::strcmp(m_find.cFileName, ".") == 0 || std::strcmp(m_find.cFileName, "..") == 0) continue;
        if ((m_find.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !directories) continue;
        return 1;
    }
}

int CGsFileFinder::NextFile(std::string* name, std::string* path) {
    if (!NextEntry(false)) return 0;
    if (name) *name = m_find.cFileName;
    if (path) *path = m_folder + "\\" + m_find.cFileName;
    return 1;
}

int CGsFileFinder::NextFileC(char* name, char* path) {
    std::string n, p;
    if (!NextFile(&n, &p)) return 0;
    CopyOut(n, name);
    CopyOut(p, path);
    return 1;
}

int CGsFileFinder::NextFileRecursive(std::string* name, std::string* folder, std::string* path) {
    for (;;) {
        // The nested finder comes first, so the files of a sub-folder are returned before the
        // remaining entries of this folder, whose own search handle stays open meanwhile.
        if (m_subInUse) {
            if (m_sub->NextFileRecursive(name, folder, path)) return 1;
            m_sub->Release();
            m_sub = nullptr;
            m_subInUse = 0;
        }
        if (!NextEntry(true)) return 0;
        // Sub-folders pass the same filter as files: with pattern "a*" and extension "txt", a
        // folder "a1.txt" is entered but "data" is not.
        if (m_find.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // A matching sub-folder: searched with the same pattern.
            m_sub = new CGsFileFinder;
            m_sub->SetFolder((m_folder + "\\" + m_find.cFileName).c_str());
            m_sub->SetNamePattern(m_namePattern.c_str());
            m_sub->SetExtension(m_extension.c_str());
            m_subInUse = 1;
            continue;
        }
        if (name) *name = m_find.cFileName;
        if (folder) *folder = m_folder;
        if (path) *path = m_folder + "\\" + m_find.cFileName;
        return 1;
    }
}

int CGsFileFinder::NextFileRecursiveC(char* name, char* folder, char* path) {
    std::string n, f, p;
    if (!NextFileRecursive(&n, &f, &p)) return 0;
    CopyOut(n, name);
    CopyOut(f, folder);
    CopyOut(p, path);
    return 1;
}

void CGsFileFinder::Reset() { EndSearch(); }

void CGsFileFinder::EndSearch() {
    if (m_handle != INVALID_HANDLE_VALUE) FindClose(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
    m_searching = 0;
}

CGsFileFinder::~CGsFileFinder() {
    // Releasing the nested finder deletes it, which in turn releases any finder nested deeper, and
    // each closes its own handle.
    if (m_sub) m_sub->Release();
    EndSearch();
}
