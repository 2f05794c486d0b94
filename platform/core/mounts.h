// The mount table (/proc/self/mounts) and the optical drives found in it.
// Optical: type iso9660 or udf, or a /dev/sr* device; letters from D: in
// file order. Used by the path translation and the drive calls.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gs::mounts {

struct Mount {
    std::string device;
    std::string mountPoint;  // unescaped (\040 space, \011 tab, \012 newline, \134 backslash)
    std::string type;
};

std::vector<Mount> Parse(std::string_view procMountsText);
std::string Unescape(std::string_view field);
bool IsOptical(const Mount& mount);

// The optical mount points, in file order: [0] is D:, [1] E:, ... (at most
// 23, up to Z:).
std::vector<std::string> OpticalRoots();

// The fake's text in place of /proc/self/mounts (nullopt: the real file).
void SetMountsText(std::optional<std::string> text);

}  // namespace gs::mounts
