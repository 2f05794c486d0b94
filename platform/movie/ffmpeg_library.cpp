// FFmpeg's libraries, loaded on a thread of their own (see ffmpeg_library.h):
// each by the name its major version gives it, the functions the movie
// reader calls looked up in it.
#include "movie/ffmpeg_library.h"

#include <dlfcn.h>

#include <mutex>
#include <string>
#include <thread>

namespace gs::movie {

namespace ff {
#define GS_FFMPEG_DEFINE(library, name) decltype(&::name) name = nullptr;
GS_FFMPEG_FUNCTIONS(GS_FFMPEG_DEFINE)
#undef GS_FFMPEG_DEFINE
}  // namespace ff

namespace {

struct Loader {
    std::once_flag started, joined;
    std::thread thread;
    bool loaded = false;
};

// Never destroyed: a load still running when the process ends is no fault.
Loader& L() {
    static Loader* const loader = new Loader;
    return *loader;
}

void* Open(const char* stem, int major) {
    const std::string name = std::string("lib") + stem + ".so." + std::to_string(major);
    return dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL);
}

void Load() {
    // The libraries that others need first (dlopen would bring them anyway).
    void* avutil = Open("avutil", LIBAVUTIL_VERSION_MAJOR);
    void* swresample = Open("swresample", LIBSWRESAMPLE_VERSION_MAJOR);
    void* swscale = Open("swscale", LIBSWSCALE_VERSION_MAJOR);
    void* avcodec = Open("avcodec", LIBAVCODEC_VERSION_MAJOR);
    void* avformat = Open("avformat", LIBAVFORMAT_VERSION_MAJOR);
    if (!avutil || !swresample || !swscale || !avcodec || !avformat) return;
    bool all = true;
#define GS_FFMPEG_FIND(library, name)                                       \
    ff::name = reinterpret_cast<decltype(ff::name)>(dlsym(library, #name)); \
    all = all && ff::name;
    GS_FFMPEG_FUNCTIONS(GS_FFMPEG_FIND)
#undef GS_FFMPEG_FIND
    L().loaded = all;
}

}  // namespace

void StartLoadingFfmpeg() {
    Loader& l = L();
    std::call_once(l.started, [&l] {
        try {
            l.thread = std::thread(Load);
        } catch (...) {
            Load();  // no thread to be had: loaded here and now
        }
    });
}

bool FfmpegLoaded() {
    StartLoadingFfmpeg();
    Loader& l = L();
    std::call_once(l.joined, [&l] {
        if (l.thread.joinable()) l.thread.join();
    });
    return l.loaded;
}

}  // namespace gs::movie
