/*
 * Converts whole texts between cp932 and UTF-8 through iconv and tells where two-byte characters
 * begin. The global functions convert into a local string with a per-thread Converter, hand the
 * result over only on success, and otherwise set the last error and give back an empty string. A
 * conversion is all or nothing: one character without an exact counterpart fails the text.
 */
#include "core/cp932.h"

#include <iconv.h>

#include <cerrno>

#include "gs/platform_ext.h"
#include "win32/kernel.h"

namespace gs::cp932 {
namespace {

// One converter per direction and thread (iconv_t carries state).
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    bool Run(std::string_view in, std::string* out) {
        out->clear();
        if (cd_ == reinterpret_cast<iconv_t>(-1)) return false;
        // Puts the descriptor back into its initial state, so a conversion that stopped midway
        // leaves nothing behind for the next text on this thread.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char buffer[1024];
        while (srcLeft > 0) {
            char* dst = buffer;
            size_t dstLeft = sizeof buffer;
            size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            out->append(buffer, sizeof buffer - dstLeft);
            if (r == static_cast<size_t>(-1)) {
                // A full buffer is no failure: iconv has already moved src and srcLeft past what
                // it converted, so the next round goes on from there.
                if (errno == E2BIG) continue;
                out->clear();
                return false;  // EILSEQ or EINVAL (incomplete at the end)
            }
            // glibc counts irreversible conversions in r; none is accepted.
            if (r != 0) {
                out->clear();
                return false;
            }
        }
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
        out->append(buffer, sizeof buffer - dstLeft);
        return true;
    }

private:
    iconv_t cd_;
};

}  // namespace

// The gap between the two ranges holds the one-byte half-width katakana, 0xA1 to 0xDF.
bool IsLeadByte(unsigned char value) { return (value >= 0x81 && value <= 0x9F) || (value >= 0xE0 && value <= 0xFC); }

size_t CharLength(std::string_view text, size_t i) {
    if (i + 1 < text.size() && IsLeadByte(static_cast<unsigned char>(text[i])) && text[i + 1] != '\0') return 2;
    return 1;
}

bool ToUtf8(std::string_view cp932, std::string* utf8) {
    thread_local Converter converter("UTF-8", "CP932");
    return converter.Run(cp932, utf8);
}

bool FromUtf8(std::string_view utf8, std::string* cp932) {
    thread_local Converter converter("CP932", "UTF-8");
    return converter.Run(utf8, cp932);
}

}  // namespace gs::cp932

BOOL IsDBCSLeadByte(BYTE value) { return gs::cp932::IsLeadByte(value) ? TRUE : FALSE; }

bool GsCp932ToUtf8(std::string_view cp932, std::string* utf8) {
    // Converting into a local string first lets the input view point into *utf8 itself.
    std::string out;
    bool ok = gs::cp932::ToUtf8(cp932, &out);
    if (!ok) SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    if (utf8 != nullptr) *utf8 = ok ? std::move(out) : std::string();
    return ok;
}

bool GsUtf8ToCp932(std::string_view utf8, std::string* cp932) {
    std::string out;
    bool ok = gs::cp932::FromUtf8(utf8, &out);
    if (!ok) SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    if (cp932 != nullptr) *cp932 = ok ? std::move(out) : std::string();
    return ok;
}
