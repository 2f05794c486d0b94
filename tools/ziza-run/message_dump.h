// --dump-message: the state of the message window and its interface after a
// frame, one line per part, in the form "NAME key value key value ...".
#pragma once

#include <string>

// Writes the lines to the file at `path`; false when it cannot be written.
bool WriteMessageDump(const std::string& path);
