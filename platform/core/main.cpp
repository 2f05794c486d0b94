// Process entry of the game: answers --version, otherwise hands over to the
// engine's WinMain. The seam's start-up (signal handlers, SDL hints, window
// class) grows here as the back ends land.
#include <cstdio>
#include <cstring>

#include "win32/types.h"

namespace gs { const char* BuildString(); }
int WinMain(HINSTANCE instance, HINSTANCE prev, LPSTR cmdLine, int showCmd);

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s\n", gs::BuildString());
            return 0;
        }
    }
    std::fprintf(stderr, "ziza: the game cannot start yet; only --version is answered\n");
    return 1;
}
