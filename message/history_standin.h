// Stand-in for the message history CSsMessageHistory until the history and
// the backlog view are built: it keeps nothing, so there is no page to show.
#pragma once

#include <cstring>

class CSsMessageHistory {
public:
    virtual ~CSsMessageHistory() = default;
    static constexpr int kSavedBytes = 150532;
    int GetPageCount() const { return 0; }
    int Count() const { return 0; }
    // The saved form of an empty history; a load takes a block of exactly
    // its size and keeps nothing.
    void Save(void* buffer) { std::memset(buffer, 0, kSavedBytes); }
    int Load(const void*, int size) { return size == kSavedBytes ? 1 : 0; }
    void Clear() {}
};
