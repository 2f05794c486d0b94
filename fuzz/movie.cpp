// Fuzz target of the movie graph: mutated bytes of a small movie (the
// corpus holds also movies whose sound changes its channels or rate
// part-way, joined from two files, and B-frames in AVI), written to a
// file, go through RenderFile, Run and the synchronous decode on the
// virtual clock to the end of the movie (or a time limit). Whatever opens
// must end with EC_COMPLETE or EC_ERRORABORT, never hang or fault.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gs/platform_ext.h"
#include "gsfake/fake.h"
#include "win32/directshow.h"
#include "win32/kernel.h"
#include "win32/window.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 18)) return 0;
    static gsfake::Fake fake;
    static const bool synchronous = [] {
        gsfake::movie::UseSynchronousDecode();
        return true;
    }();
    (void)synchronous;
    gsfake::RestartFrameCount();  // every input is a run of its own
    static const std::string path = gsfake::TempRoot() + "/fuzz.mkv";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::string engine;
    if (!GsLinuxPathToEngine(path.c_str(), &engine)) std::abort();
    WCHAR wide[1024] = {};
    MultiByteToWideChar(CP_ACP, 0, engine.c_str(), -1, wide, 1024);

    void* made = nullptr;
    if (CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, &made) != S_OK)
        std::abort();
    auto* graph = static_cast<IGraphBuilder*>(made);
    if (graph->RenderFile(wide, nullptr) == S_OK) {
        void* p = nullptr;
        graph->QueryInterface(IID_IMediaControl, &p);
        auto* control = static_cast<IMediaControl*>(p);
        graph->QueryInterface(IID_IMediaEvent, &p);
        auto* events = static_cast<IMediaEvent*>(p);
        if (control->Run() != S_OK) std::abort();
        LONG code = 0;
        LONG_PTR a = 0, b = 0;
        bool ended = false;
        // At most ten seconds of movie time (a damaged file can claim more).
        for (int step = 0; step < 1000 && !ended; ++step) {
            gsfake::Advance(10);
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            }
            ended = events->GetEvent(&code, &a, &b, 0) == S_OK;
        }
        if (ended && code != EC_COMPLETE && code != EC_ERRORABORT) std::abort();
        LONGLONG current = -1, stop = -1;
        void* s = nullptr;
        graph->QueryInterface(IID_IMediaSeeking, &s);
        auto* seeking = static_cast<IMediaSeeking*>(s);
        if (seeking->GetPositions(&current, &stop) != S_OK || current < 0) std::abort();
        LONGLONG back = current / 2;
        seeking->SetPositions(&back, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
        for (int step = 0; step < 20; ++step) {
            gsfake::Advance(10);
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            }
        }
        control->Stop();
        seeking->Release();
        events->Release();
        control->Release();
    }
    graph->Release();
    return 0;
}
