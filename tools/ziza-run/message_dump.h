// --dump-message: the state of the message window and its interface after a
// frame, one line per part, in the form "NAME key value key value ...".
#pragma once

#include <string>

class CSsScript;

// Writes the lines of the game's script host (none: the parts' empty forms)
// to the file at `path`; false when it cannot be written.
bool WriteMessageDump(const CSsScript* host, const std::string& path);
