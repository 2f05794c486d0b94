// MultiByteToWideChar / WideCharToMultiByte over iconv.
#include <cstring>
#include <string>

#include "core/cp932.h"
#include "gs/platform_ext.h"
#include "win32/kernel.h"

namespace {

// UTF-8 <-> UTF-16 by hand (iconv is kept for cp932).
void AppendUtf16(std::u16string* out, char32_t c) {
    // A code point past the 16-bit range becomes a surrogate pair. U+1F600 less 0x10000 is 0xF600:
    // its upper ten bits (0x3D) give 0xD83D, its lower ten (0x200) give 0xDE00.
    if (c >= 0x10000) {
        c -= 0x10000;
        out->push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out->push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
        out->push_back(static_cast<char16_t>(c));
    }
}

// Stops with false at the first malformed or cut-off sequence; `out` then still holds what was
// decoded before it.
bool Utf8ToUtf16(std::string_view s, std::u16string* out) {
    out->clear();
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte's upper bits give the sequence's length; 0 marks a byte that cannot start
        // one, such as a stray continuation byte.
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + static_cast<size_t>(n) > s.size()) return false;
        char32_t v = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        // Each continuation byte adds six bits. E3 83 BB starts as 3, becomes 0xC3, then 0x30FB.
        for (int k = 1; k < n; ++k) {
            unsigned char t = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((t & 0xC0) != 0x80) return false;
            v = (v << 6) | (t & 0x3F);
        }
        AppendUtf16(out, v);
        i += static_cast<size_t>(n);
    }
    return true;
}

void AppendUtf8(std::string* out, char32_t c) {
    if (c < 0x80) {
        out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (c >> 6)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (c >> 12)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (c >> 18)));
        out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Win32's rule for the output: a size of 0 only asks for the length needed, and a buffer too small
// gets nothing at all. No terminator is added here; the text holds one only if the input's count
// took it in.
template <typename T>
int Deliver(const std::basic_string<T>& text, T* out, int outSize) {
    if (outSize == 0) return static_cast<int>(text.size());
    if (out == nullptr || outSize < 0 || text.size() > static_cast<size_t>(outSize)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(out, text.data(), text.size() * sizeof(T));
    return static_cast<int>(text.size());
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR out, int outSize) {
    if (text == nullptr || length == 0 || length < -1 || (codePage != CP_ACP && codePage != CP_UTF8)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A length of -1 takes the terminating null in as text, so it is converted and counted in the
    // result.
    std::string_view in(text, length == -1 ? std::strlen(text) + 1 : static_cast<size_t>(length));
    std::u16string wide;
    if (codePage == CP_UTF8) {
        if (!Utf8ToUtf16(in, &wide)) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
        return Deliver(wide, out, outSize);
    }
    // Character by character, so one bad byte does not spoil the rest.
    std::string utf8, piece;
    for (size_t i = 0; i < in.size();) {
        // A lead byte that ends the input has no partner and is tried alone, which keeps substr
        // and the step within the text.
        size_t n = gs::cp932::IsLeadByte(static_cast<unsigned char>(in[i])) && i + 1 < in.size() ? 2 : 1;
        if (gs::cp932::ToUtf8(in.substr(i, n), &piece)) {
            utf8 += piece;
        } else if (flags & MB_ERR_INVALID_CHARS) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        } else {
            // Without MB_ERR_INVALID_CHARS a character that does not convert becomes a katakana
            // middle dot and the conversion goes on.
            AppendUtf8(&utf8, 0x30FB);
        }
        i += n;
    }
    Utf8ToUtf16(utf8, &wide);
    return Deliver(wide, out, outSize);
}

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR text, int length, LPSTR out, int outSize, LPCSTR defaultChar,
                        LPBOOL usedDefault) {
    if (text == nullptr || length == 0 || length < -1 || (codePage != CP_ACP && codePage != CP_UTF8)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t count = 0;
    // As in MultiByteToWideChar, -1 counts the terminator in.
    if (length == -1) {
        while (text[count] != 0) ++count;
        ++count;
    } else {
        count = static_cast<size_t>(length);
    }
    // Cleared first, so that TRUE at the end means at least one character was replaced.
    if (usedDefault != nullptr) *usedDefault = FALSE;
    std::string result;
    for (size_t i = 0; i < count; ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            // Joins a surrogate pair: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The
            // second unit is then skipped.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            // Half a pair on its own is no character; the replacement character keeps surrogates
            // out of the UTF-8.
            c = 0xFFFD;
        }
        std::string utf8, bytes;
        AppendUtf8(&utf8, c);
        if (codePage == CP_UTF8) {
            result += utf8;
        } else if (gs::cp932::FromUtf8(utf8, &bytes)) {
            result += bytes;
        } else {
            // The default is a string, so it may add more than one byte. The UTF-8 path never
            // comes here.
            result += defaultChar != nullptr ? defaultChar : "?";
            if (usedDefault != nullptr) *usedDefault = TRUE;
        }
    }
    return Deliver(result, out, outSize);
}
