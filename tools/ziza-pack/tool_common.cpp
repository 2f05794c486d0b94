#include "tool_common.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "gs/platform_ext.h"

namespace tool {

bool Fail(const std::string& text) {
    std::fprintf(stderr, "ziza-pack: %s\n", text.c_str());
    return false;
}

int Error(const std::string& text) {
    Fail(text);
    return 1;
}

bool ReadFile(const std::string& linuxPath, std::vector<uint8_t>* bytes) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(linuxPath, ec)) return Fail("cannot open " + linuxPath + ": no such file");
    std::ifstream in(linuxPath, std::ios::binary);
    if (!in) return Fail("cannot open " + linuxPath + ": " + std::strerror(errno));
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return Fail("cannot read " + linuxPath);
    return true;
}

bool WriteFile(const std::string& linuxPath, const std::vector<uint8_t>& bytes) {
    std::string engine;
    if (!GsLinuxPathToEngine(std::filesystem::absolute(linuxPath).string().c_str(), &engine))
        return Fail("cannot name " + linuxPath + " as an engine path");
    if (!GsWriteFileAtomic(engine.c_str(), bytes.data(), bytes.size()))
        return Fail("cannot write " + linuxPath);
    return true;
}

bool ParseNumber(const char* text, uint64_t max, uint64_t* value) {
    if (!text || !*text || *text == '-') return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text, &end, 0);
    if (errno != 0 || *end != '\0' || v > max) return false;
    *value = v;
    return true;
}

bool SplitEnginePath(const std::string& linuxPath, std::string* folder, std::string* name) {
    std::filesystem::path p = std::filesystem::absolute(linuxPath);
    std::string f, n;
    if (!GsLinuxPathToEngine(p.parent_path().string().c_str(), &f)) return false;
    if (!GsUtf8ToCp932(p.filename().string(), &n)) return false;
    *folder = f;
    *name = n;
    return true;
}

std::string ShowCp932(const std::string& cp932) {
    std::string utf8;
    if (GsCp932ToUtf8(cp932, &utf8)) return utf8;
    std::string out;
    for (unsigned char c : cp932) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char buf[5];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

}  // namespace tool
