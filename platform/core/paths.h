// Internal helpers of the path translation.
#pragma once

#include <string>

namespace gs::paths {

// a + "/" + b without doubling the slash ("" + b = b).
std::string Join(const std::string& a, const std::string& b);
// The entry of `folder` ("" = ".") equal to `name` without regard to ASCII
// case: the exact name when present, else the first match in byte order.
// Empty when none matches.
std::string FindNoCase(const std::string& folder, const std::string& name);
// The folder part of a Linux path ("" for a bare name, "/" for "/x").
std::string Folder(const std::string& path);

}  // namespace gs::paths
