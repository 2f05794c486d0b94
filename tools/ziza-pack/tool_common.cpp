/*
 * Gives the commands their error output, file access and text display. Fail prints a message and
 * returns false; Error wraps it to return an exit status, and the file helpers report through
 * Fail, so their callers need not print again. Files are read by their Linux path, but written
 * through the engine's path form and its atomic write. SplitEnginePath and ShowCp932 convert
 * between the terminal's UTF-8 and the engine's cp932, and SplitEnginePath leaves its message to
 * the caller.
 */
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

namespace {

// What a path that is not a regular file is, for the refusal.
std::string WhatItIs(const std::filesystem::file_status& s) {
    namespace fs = std::filesystem;
    switch (s.type()) {
        case fs::file_type::not_found:
            return "no such file";
        case fs::file_type::directory:
            return "a folder, not a file";
        case fs::file_type::fifo:
            return "a FIFO (named pipe), not a file";
        case fs::file_type::socket:
            return "a socket, not a file";
        case fs::file_type::block:
        case fs::file_type::character:
            return "a device, not a file";
        default:
            return "not a file";
    }
}

}  // namespace

bool ReadFile(const std::string& linuxPath, std::vector<uint8_t>* bytes) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(linuxPath, ec);
    // The type is tested before opening because opening a FIFO could block, and on Linux a folder
    // can be opened as a stream.
    if (status.type() != std::filesystem::file_type::regular) {
        // A missing file is left to WhatItIs, whether or not ec is set for it; other failures,
        // such as a denied permission, show the system's own text.
        if (ec && status.type() != std::filesystem::file_type::not_found)
            return Fail("cannot open " + linuxPath + ": " + ec.message());
        return Fail("cannot open " + linuxPath + ": " + WhatItIs(status));
    }
    std::ifstream in(linuxPath, std::ios::binary);
    if (!in) return Fail("cannot open " + linuxPath + ": " + std::strerror(errno));
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Reaching the end of the file is normal and does not set bad(), so an empty file succeeds
    // with no bytes.
    if (in.bad()) return Fail("cannot read " + linuxPath);
    return true;
}

bool WriteFile(const std::string& linuxPath, const std::vector<uint8_t>& bytes) {
    std::string engine;
    if (!GsLinuxPathToEngine(std::filesystem::absolute(linuxPath).string().c_str(), &engine))
        return Fail("cannot name " + linuxPath + " as an engine path");
    if (!GsWriteFileAtomic(engine.c_str(), bytes.data(), bytes.size())) return Fail("cannot write " + linuxPath);
    return true;
}

bool SplitEnginePath(const std::string& linuxPath, std::string* folder, std::string* name) {
    std::filesystem::path p = std::filesystem::absolute(linuxPath);
    std::string f, n;
    // Both conversions go into locals first, so a failure leaves the caller's strings unchanged.
    if (!GsLinuxPathToEngine(p.parent_path().string().c_str(), &f)) return false;
    if (!GsUtf8ToCp932(p.filename().string(), &n)) return false;
    *folder = f;
    *name = n;
    return true;
}

std::string ShowCp932(const std::string& cp932) {
    std::string utf8;
    // Conversion is all or nothing: if one part fails, the whole text is shown byte by byte, and
    // bytes 41 0A FF become A\x0A\xFF.
    if (GsCp932ToUtf8(cp932, &utf8)) return utf8;
    std::string out;
    for (unsigned char c : cp932) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            // Backslash, x, two digits and the terminator make 5; the unsigned loop variable keeps
            // the number to two digits.
            char buf[5];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

}  // namespace tool
