// Small file helpers for the seam's tests (Linux paths).
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace seamtest {

// Gives the tests plain file access: WriteText makes the parent folders through MakeDirs, where a
// folder that already exists simply makes mkdir fail without effect.
inline void MakeDirs(const std::string& path) {
    for (size_t i = 1; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
}

inline void WriteText(const std::string& path, const std::string& text) {
    MakeDirs(path.substr(0, path.rfind('/')));
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadText(const std::string& path) {
    // A missing file reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

inline bool Exists(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a link with no target still counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

inline std::vector<std::string> List(const std::string& folder) {
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list.
    if (DIR* dir = opendir(folder.c_str())) {
        while (struct dirent* e = readdir(dir)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
    // readdir promises no order, and tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

// The engine form of an ASCII Linux path: "C:" + backslashes.
inline std::string Engine(const std::string& linuxPath) {
    // For example, /tmp/a becomes C:\tmp\a.
    std::string out = "C:";
    for (char c : linuxPath) out.push_back(c == '/' ? '\\' : c);
    return out;
}

}  // namespace seamtest
