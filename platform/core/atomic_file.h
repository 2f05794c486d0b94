// The atomic file replace on Linux paths, and its fault injection.
#pragma once

#include <cstddef>
#include <string>

namespace gs::atomic_file {

enum class Step { None, Open, Write, Fsync, Rename, DirSync };

// Writes `data` to `linuxPath` atomically (see GsWriteFileAtomic). On
// failure returns false with errno-like `*error` (an ERROR_* value).
bool Write(const std::string& linuxPath, const void* data, size_t size, unsigned* error);

// Removes the temp files that a Write in a process no longer running left
// in the folder (a kill between the temp file and its rename). -> how many.
int RemoveStale(const std::string& linuxFolder);

// The next Write fails at this step (fake back end).
void FailNext(Step step);

}  // namespace gs::atomic_file
