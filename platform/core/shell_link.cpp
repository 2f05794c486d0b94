// The shell-link class: IShellLinkA and IPersistFile of one object whose
// Save writes a desktop entry (".desktop" file) for the target.
#include <strings.h>

#include <atomic>
#include <string>
#include <vector>

#include "core/com.h"
#include "core/cp932.h"
#include "gs/platform_ext.h"
#include "win32/kernel.h"
#include "win32/ole.h"

namespace {

// Windows command-line words: blanks separate, double quotes group.
std::vector<std::string> SplitArguments(const std::string& text) {
    std::vector<std::string> out;
    std::string word;
    // inWord is kept apart from the word's text so that an empty pair of quotes still yields an
    // argument: a "" "b c" gives a, an empty word and b c. An unclosed quote runs to the end of
    // the text.
    bool inWord = false, quoted = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord) out.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) out.push_back(word);
    return out;
}

// One argument of Exec, quoted: ", `, $ and \ take a backslash.
std::string QuoteArgument(const std::string& utf8) {
    // Going byte by byte is sound in UTF-8, where the bytes of a multi-byte character are all 0x80
    // or above and cannot equal one of these four.
    std::string out = "\"";
    for (char c : utf8) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// A string value of a desktop entry: backslash and control characters escaped.
std::string EscapeValue(const std::string& utf8) {
    std::string out;
    for (char c : utf8) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

bool EndsWithNoCase(const std::string& s, const char* tail) {
    size_t n = std::char_traits<char>::length(tail);
    // The length is tested first, so the pointer to the tail cannot fall before the start of the
    // string.
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

// The last component of a cp932 engine path (trail bytes 0x5C are no
// separators).
std::string LastComponent(const std::string& path) {
    // A path that ends in a separator gives an empty component, as start then equals the path's
    // size.
    size_t start = 0;
    for (size_t i = 0; i < path.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        if (gs::cp932::IsLeadByte(c) && i + 1 < path.size()) {
            ++i;
            continue;
        }
        if (c == '\\' || c == '/') start = i + 1;
    }
    return path.substr(start);
}

// One reference-counted object behind two interfaces. The setters only store cp932 text; Save does
// the converting, so a bad path or string shows up there and not in the setter. It lives on the
// heap and deletes itself on the last Release.
class ShellLink final : public IShellLinkA, public IPersistFile {
public:
    // IUnknown (shared by both faces)
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        // The two bases lie at different addresses within the object, so each interface needs its
        // own cast before the pointer becomes void*.
        if (iid == IID_IShellLinkA)
            *out = static_cast<IShellLinkA*>(this);
        else if (iid == IID_IPersistFile)
            *out = static_cast<IPersistFile*>(this);
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        // The count is kept in a local because m_refs is gone once the object has been deleted.
        ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }

    // IShellLinkA
    HRESULT SetDescription(LPCSTR text) override { return Set(&m_description, text); }
    HRESULT SetWorkingDirectory(LPCSTR path) override { return Set(&m_folder, path); }
    HRESULT SetArguments(LPCSTR text) override { return Set(&m_arguments, text); }
    HRESULT SetHotkey(WORD hotkey) override {
        m_hotkey = hotkey;
        return S_OK;
    }
    HRESULT SetShowCmd(int show) override {
        m_show = show;
        return S_OK;
    }
    HRESULT SetIconLocation(LPCSTR path, int index) override {
        m_iconIndex = index;
        return Set(&m_icon, path);
    }
    HRESULT SetPath(LPCSTR path) override { return Set(&m_target, path); }

    // IPersistFile
    HRESULT Save(LPCOLESTR file, BOOL) override {
        if (!file || m_target.empty()) return E_FAIL;
        // The first call only measures, and its count includes the NUL. A result of 1 is therefore
        // an empty name and 0 a failure.
        int n = WideCharToMultiByte(CP_ACP, 0, file, -1, nullptr, 0, nullptr, nullptr);
        if (n <= 1) return E_FAIL;
        std::string path(static_cast<size_t>(n), '\0');
        WideCharToMultiByte(CP_ACP, 0, file, -1, path.data(), n, nullptr, nullptr);
        // Drops the NUL that the conversion wrote, since text is appended to the path below.
        path.resize(static_cast<size_t>(n - 1));
        // "Game.lnk" loses its ending and becomes "Game.desktop"; a name that already ends in
        // ".desktop" stays as it is.
        if (EndsWithNoCase(path, ".lnk")) path.resize(path.size() - 4);
        if (!EndsWithNoCase(path, ".desktop")) path += ".desktop";

        std::string name = LastComponent(path);
        // The path ends in ".desktop" by now and that holds no separator, so the component has at
        // least these 8 characters.
        name.resize(name.size() - 8);  // without ".desktop"
        std::string text = "[Desktop Entry]\nType=Application\n";
        std::string utf8;
        if (!GsCp932ToUtf8(name, &utf8)) return E_FAIL;
        text += "Name=" + EscapeValue(utf8) + "\n";
        std::string target;
        if (!GsEnginePathToLinux(m_target.c_str(), &target)) return E_FAIL;
        // The target is the first word of Exec and is quoted like the arguments, so blanks in its
        // path do not split it.
        std::string exec = QuoteArgument(target);
        for (const std::string& word : SplitArguments(m_arguments)) {
            if (!GsCp932ToUtf8(word, &utf8)) return E_FAIL;
            exec += ' ';
            exec += QuoteArgument(utf8);
        }
        std::string escaped;
        // Exec is escaped twice, first as an argument and then as a string value: one backslash in
        // an argument becomes two in QuoteArgument and four here. A percent sign begins a field
        // code in Exec, so "50%" is written as "50%%".
        for (char c : EscapeValue(exec)) escaped += c == '%' ? std::string("%%") : std::string(1, c);
        text += "Exec=" + escaped + "\n";
        if (!m_folder.empty()) {
            std::string folder;
            if (!GsEnginePathToLinux(m_folder.c_str(), &folder)) return E_FAIL;
            text += "Path=" + EscapeValue(folder) + "\n";
        }
        if (!m_description.empty()) {
            if (!GsCp932ToUtf8(m_description, &utf8)) return E_FAIL;
            text += "Comment=" + EscapeValue(utf8) + "\n";
        }
        if (!m_icon.empty()) {
            std::string icon;
            if (!GsEnginePathToLinux(m_icon.c_str(), &icon)) return E_FAIL;
            text += "Icon=" + EscapeValue(icon) + "\n";
        }
        // The text is complete before anything is written, so a failed conversion above leaves an
        // existing file untouched.
        return GsWriteFileAtomic(path.c_str(), text.data(), text.size()) ? S_OK : E_FAIL;
    }

private:
    // Null is stored as an empty string, which Save treats as not set: it leaves out the optional
    // line, or fails if the target is empty.
    static HRESULT Set(std::string* field, LPCSTR text) {
        *field = text ? text : "";
        return S_OK;
    }

    // Starts at 1 for the creator's own reference, which CreateShellLink gives back.
    std::atomic<ULONG> m_refs{1};
    std::string m_target, m_arguments, m_description, m_folder, m_icon;
    int m_iconIndex = 0;
    WORD m_hotkey = 0;
    int m_show = 0;
};

}  // namespace

namespace gs {

HRESULT CreateShellLink(REFIID iid, void** out) {
    auto* link = new ShellLink;
    HRESULT hr = link->QueryInterface(iid, out);
    // Drops the creator's reference. After a successful query the caller's is the only one left;
    // after a failed one this deletes the object.
    link->Release();
    return hr;
}

}  // namespace gs
