/*
 * Finds the mounted optical discs by reading a mount table as text. OpticalRoots takes the text
 * given to SetMountsText or else reads /proc/self/mounts, Parse splits it and undoes the escapes,
 * and IsOptical chooses the entries. The replacement text is shared under one mutex, while parsing
 * works on a private copy outside it. No result is cached, so a later call can give a different
 * list.
 */
#include "core/mounts.h"

#include <fstream>
#include <mutex>
#include <sstream>

namespace gs::mounts {
namespace {

std::mutex g_mutex;
std::optional<std::string> g_text;

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

}  // namespace

std::string Unescape(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && IsOctal(field[i + 1]) && IsOctal(field[i + 2]) &&
            IsOctal(field[i + 3])) {
            // Three octal digits make one byte: \134 is 1*64 + 3*8 + 4 = 92, the backslash. A
            // backslash without three such digits after it is copied as it stands.
            int value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            out.push_back(static_cast<char>(value));
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

std::vector<Mount> Parse(std::string_view text) {
    std::vector<Mount> result;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // Fields are separated by spaces or tabs (escaped inside fields).
        std::vector<std::string_view> fields;
        size_t i = 0;
        // Only device, mount point and type are needed; the rest of the line is left unread.
        while (i < line.size() && fields.size() < 3) {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
            size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
            if (i > start) fields.push_back(line.substr(start, i - start));
        }
        if (fields.size() < 3) continue;
        Mount mount;
        mount.device = Unescape(fields[0]);
        mount.mountPoint = Unescape(fields[1]);
        mount.type = Unescape(fields[2]);
        if (mount.mountPoint.empty() || mount.mountPoint[0] != '/') continue;
        result.push_back(std::move(mount));
    }
    return result;
}

bool IsOptical(const Mount& mount) {
    if (mount.type == "iso9660" || mount.type == "udf") return true;
    return mount.device.compare(0, 7, "/dev/sr") == 0;
}

std::vector<std::string> OpticalRoots() {
    std::string text;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_text) text = *g_text;
    }
    if (text.empty()) {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Tells a replacement text that is empty from none at all: the empty one means no drives
        // and must not fall back to the real table.
        if (!g_text) {
            std::ifstream in("/proc/self/mounts");
            std::ostringstream all;
            all << in.rdbuf();
            text = all.str();
        }
    }
    std::vector<std::string> roots;
    for (const Mount& mount : Parse(text)) {
        if (!IsOptical(mount)) continue;
        bool seen = false;
        // A folder mounted over twice is listed twice, yet gets one letter.
        for (const std::string& root : roots) seen = seen || root == mount.mountPoint;
        if (seen) continue;
        roots.push_back(mount.mountPoint);
        if (roots.size() == 23) break;
    }
    return roots;
}

void SetMountsText(std::optional<std::string> text) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_text = std::move(text);
}

}  // namespace gs::mounts
