// A movie played as the game plays it: a 1280x720, 30-fps, 4-s MPEG-4 movie
// with Vorbis sound (written here with libavcodec) runs in real time through
// the filter graph (worker thread, the sound a mixer voice on SDL's dummy
// audio driver) into a 1920x1080 window on the software renderer, the
// letterbox being the whole window. The figure is the process CPU time per
// shown picture (demux, decode, conversion, present) against, in the same
// run, a plain libavcodec decode loop over the same file plus one present of
// a 1280x720 frame into 1920x1080 through the presenter:
//   movie frame: N × (plain decode + one present)
// and the freeze of a switch between window and full screen (the graph let
// go and a new one set to the saved position, as the movie player does) in
// the middle of a group of pictures of a 1080p H.264 movie made with
// ffmpeg: with the file the seam keeps open, and opened again.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "graphics/d3d9_device.h"
#include "graphics/graphics.h"
#include "graphics/surface.h"
#include "gs/platform_ext.h"
#include "gsfake/fake_movie.h"
#include "tests/movie_writer.h"
#include "win32/directshow.h"
#include "win32/kernel.h"
#include "win32/window.h"
#include "win32/xaudio2.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kWindowWidth = 1920, kWindowHeight = 1080;

double Cpu() {
    std::timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// CPU seconds per decoded picture of a plain demux-and-decode loop (video
// and sound decoded, nothing converted), one pass over the file.
double PlainDecodeSeconds(const std::string& path) {
    double seconds = 0;
    {
        AVFormatContext* format = nullptr;
        if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return 0;
        avformat_find_stream_info(format, nullptr);
        AVCodecContext* codecs[8] = {};
        for (unsigned i = 0; i < format->nb_streams && i < 8; ++i) {
            const AVCodec* c = avcodec_find_decoder(format->streams[i]->codecpar->codec_id);
            codecs[i] = avcodec_alloc_context3(c);
            avcodec_parameters_to_context(codecs[i], format->streams[i]->codecpar);
            codecs[i]->thread_count = 1;
            avcodec_open2(codecs[i], c, nullptr);
        }
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        int pictures = 0;
        const double t0 = Cpu();
        while (av_read_frame(format, packet) >= 0) {
            AVCodecContext* c = packet->stream_index < 8 ? codecs[packet->stream_index] : nullptr;
            if (c && avcodec_send_packet(c, packet) >= 0)
                while (avcodec_receive_frame(c, frame) >= 0)
                    if (c->codec_type == AVMEDIA_TYPE_VIDEO) ++pictures;
            av_packet_unref(packet);
        }
        const double t = Cpu() - t0;
        if (pictures > 0) seconds = t / pictures;
        av_frame_free(&frame);
        av_packet_free(&packet);
        for (AVCodecContext*& c : codecs) avcodec_free_context(&c);
        avformat_close_input(&format);
    }
    return seconds;
}

// CPU seconds of one present of the game frame into the window (the mean of
// a round of 60).
double PresentSeconds() {
    CGsSurface frame(0);
    frame.Create(kWidth, kHeight, 32);
    auto* px = reinterpret_cast<uint32_t*>(frame.GetBits());
    for (size_t i = 0; i < static_cast<size_t>(kWidth) * kHeight; ++i)
        px[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    CGsD3D9Device* d = CGsD3D9Device::GetInstance();
    const int reps = 60;
    const double t0 = Cpu();
    for (int i = 0; i < reps; ++i) {
        d->Clear();
        d->DrawSurface(&frame);
        d->Present();
    }
    return (Cpu() - t0) / reps;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// CPU seconds per shown picture of the movie played in real time.
double MovieSeconds(HWND hwnd, const std::string& path, int* shown) {
    std::string engine;
    GsLinuxPathToEngine(path.c_str(), &engine);
    WCHAR wide[1024] = {};
    MultiByteToWideChar(CP_ACP, 0, engine.c_str(), -1, wide, 1024);
    void* p = nullptr;
    if (CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, &p) != S_OK) return 0;
    auto* graph = static_cast<IGraphBuilder*>(p);
    if (graph->RenderFile(wide, nullptr) != S_OK) {
        graph->Release();
        return 0;
    }
    graph->QueryInterface(IID_IVideoWindow, &p);
    auto* window = static_cast<IVideoWindow*>(p);
    graph->QueryInterface(IID_IMediaControl, &p);
    auto* control = static_cast<IMediaControl*>(p);
    graph->QueryInterface(IID_IMediaEvent, &p);
    auto* events = static_cast<IMediaEvent*>(p);
    window->put_Owner(reinterpret_cast<OAHWND>(hwnd));
    window->SetWindowPosition(0, 0, kWindowWidth, kWindowHeight);
    window->put_Visible(OATRUE);
    const int before = gsfake::movie::PicturesShown();
    const double t0 = Cpu();
    control->Run();
    LONG code = 0;
    LONG_PTR a = 0, b = 0;
    for (;;) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        if (events->GetEvent(&code, &a, &b, 0) == S_OK) break;
        Sleep(2);
    }
    const double t = Cpu() - t0;
    control->Stop();
    *shown = gsfake::movie::PicturesShown() - before;
    events->Release();
    control->Release();
    window->Release();
    graph->Release();
    return *shown > 0 ? t / *shown : 0;
}

double NowMs() {
    std::timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

// One graph for the file as the movie player builds it (`RenderFile`, the
// video window placed and shown, `Run`), and its interfaces.
struct Played {
    IGraphBuilder* graph = nullptr;
    IVideoWindow* window = nullptr;
    IMediaControl* control = nullptr;
    IMediaSeeking* seeking = nullptr;

    bool Open(HWND hwnd, const WCHAR* file) {
        void* p = nullptr;
        if (CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, &p) != S_OK)
            return false;
        graph = static_cast<IGraphBuilder*>(p);
        if (graph->RenderFile(file, nullptr) != S_OK) return false;
        graph->QueryInterface(IID_IVideoWindow, &p);
        window = static_cast<IVideoWindow*>(p);
        graph->QueryInterface(IID_IMediaControl, &p);
        control = static_cast<IMediaControl*>(p);
        graph->QueryInterface(IID_IMediaSeeking, &p);
        seeking = static_cast<IMediaSeeking*>(p);
        window->put_Owner(reinterpret_cast<OAHWND>(hwnd));
        window->SetWindowPosition(0, 0, kWindowWidth, kWindowHeight);
        window->put_Visible(OATRUE);
        control->Run();
        return true;
    }
    bool Seek(LONGLONG at) {
        return seeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning) == S_OK;
    }
    // Lets the graph go, stopped first (as the player's release) or not.
    void Release(bool stop) {
        if (control && stop) control->Stop();
        if (seeking) seeking->Release();
        if (control) control->Release();
        if (window) window->Release();
        if (graph) graph->Release();
        *this = Played{};
    }
};

void PumpFor(double ms) {
    for (const double end = NowMs() + ms; NowMs() < end;) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        Sleep(1);
    }
}

// Milliseconds from the start of a resume at `at` to the first picture the
// new graph shows (`picture`) and to its clock moving on, its sound playing
// again (`sound`); false when they do not come within 5 s.
bool WaitResumed(const Played& g, double t0, int before, LONGLONG at, double* picture, double* sound) {
    *picture = *sound = -1;
    while ((*picture < 0 || *sound < 0) && NowMs() - t0 < 5000) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        if (*picture < 0 && gsfake::movie::PicturesShown() != before) *picture = NowMs() - t0;
        LONGLONG current = 0;
        if (*sound < 0 && g.seeking->GetPositions(&current, nullptr) == S_OK && current > at) *sound = NowMs() - t0;
        Sleep(1);
    }
    return *picture >= 0 && *sound >= 0;
}

// A switch between window and full screen in the middle of the movie, as
// the movie player makes it around the switch: the movie played up to `at`
// (from 0.5 s before it), its position saved and its graph let go
// (`Suspend`), then a new graph built for the file and set to the saved
// position (`Resume`, timed; the player's 100-ms wait for a display mode
// left out). With `cold`, the new graph finds no file left open (as after
// a switch longer than the seam keeps one): it opens the file and seeks.
bool SwitchMs(HWND hwnd, const std::string& path, LONGLONG at, bool cold, double* picture, double* sound) {
    std::string engine;
    GsLinuxPathToEngine(path.c_str(), &engine);
    WCHAR wide[1024] = {};
    MultiByteToWideChar(CP_ACP, 0, engine.c_str(), -1, wide, 1024);
    LONGLONG saved = at;
    if (!cold) {
        Played g;
        if (!g.Open(hwnd, wide) || !g.Seek(at - 5000000)) {
            g.Release(true);
            return false;
        }
        // Played until the clock passes the point.
        LONGLONG current = 0;
        for (const double t0 = NowMs(); NowMs() - t0 < 10000;) {
            PumpFor(5);
            if (g.seeking->GetPositions(&current, nullptr) == S_OK && current >= at) break;
        }
        g.seeking->GetPositions(&saved, nullptr);
        g.Release(true);
    }
    const int before = gsfake::movie::PicturesShown();
    const double t0 = NowMs();
    Played g;
    bool ok = g.Open(hwnd, wide) && g.Seek(saved) && WaitResumed(g, t0, before, saved, picture, sound);
    // Let go unstopped: nothing is left open for the next round.
    g.Release(false);
    return ok;
}

}  // namespace

int main() {
    GsStartPixelEngine();  // the blits and copies in the forms the game runs
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    char folder[] = "/tmp/ziza_bench_movie_XXXXXX";
    if (!mkdtemp(folder)) return 1;
    const std::string path = std::string(folder) + "/bench.mkv";
    moviewriter::Spec spec;
    spec.width = kWidth;
    spec.height = kHeight;
    spec.fps = 30;
    spec.frames = 120;
    spec.pattern = true;
    spec.soundSeconds = 4.0;
    if (!moviewriter::Write(path, spec)) {
        std::fprintf(stderr, "bench_movie: cannot write the movie\n");
        return 1;
    }

    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &Proc;
    wc.lpszClassName = "BenchMovie";
    RegisterClassExA(&wc);
    auto* graphics = new CGsGraphics;  // deleted by its Release
    graphics->Init();
    HWND hwnd = CreateWindowExA(0, "BenchMovie", "bench", WS_POPUP, 0, 0, kWindowWidth, kWindowHeight, nullptr, nullptr,
                                nullptr, nullptr);
    CGsD3D9Device* d = CGsD3D9Device::GetInstance();
    if (!hwnd || !d->Init(hwnd, kWidth, kHeight) || !d->CreateTemporarySurface(kWidth, kHeight) ||
        !d->Resize(1, 0, kWindowWidth, kWindowHeight)) {
        std::fprintf(stderr, "bench_movie: no presenter\n");
        return 1;
    }
    IXAudio2* audio = nullptr;
    IXAudio2MasteringVoice* master = nullptr;
    if (CoCreateInstance(CLSID_XAudio2, nullptr, CLSCTX_INPROC_SERVER, IID_IXAudio2,
                         reinterpret_cast<void**>(&audio)) != S_OK ||
        audio->Initialize(0, XAUDIO2_ANY_PROCESSOR) != S_OK || audio->CreateMasteringVoice(&master) != S_OK) {
        std::fprintf(stderr, "bench_movie: no mixer\n");
        return 1;
    }

    // The three figures taken by turns in each round, so that a change of the
    // machine's load between rounds moves both sides of a round's ratio.
    constexpr int kRounds = 5;
    std::vector<double> ours, plains, presents, ratios;
    int shown = 0;
    for (int round = 0; round < kRounds; ++round) {
        const double plain = PlainDecodeSeconds(path);
        const double present = PresentSeconds();
        int n = 0;
        const double s = MovieSeconds(hwnd, path, &n);
        if (s <= 0 || plain <= 0) continue;
        shown = std::max(shown, n);
        ours.push_back(s);
        plains.push_back(plain);
        presents.push_back(present);
        ratios.push_back(s / (plain + present));
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("movie: 1280x720, 30 fps, 4 s, MPEG-4 and Vorbis, into 1920x1080; %d of 120 pictures shown\n", shown);
    std::printf("our frame %.3f ms; plain decode %.3f ms + one present %.3f ms (medians of %zu rounds)\n",
                Median(ours) * 1e3, Median(plains) * 1e3, Median(presents) * 1e3, ratios.size());
    if (!ratios.empty())
        std::printf(
            "movie frame: %.2f \xC3\x97 (plain decode + one present), median of the rounds' ratios (%.2f to %.2f)\n",
            Median(ratios), ratios.front(), ratios.back());

    // The resume at 10 s of a 1080p H.264 movie with the encoder's default
    // key-frame spacing (250 pictures: the key frame before lies at 8.3 s).
    const std::string hd = std::string(folder) + "/resume.mkv";
    const std::string make =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=s=1920x1080:r=30:d=12 "
        "-f lavfi -i sine=f=440:r=48000:d=12 -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac \"" +
        hd + "\"";
    if (std::system(make.c_str()) == 0) {
        for (const bool cold : {false, true}) {
            std::vector<double> pictures, sounds;
            for (int round = 0; round < 5; ++round) {
                double picture = 0, sound = 0;
                if (SwitchMs(hwnd, hd, 100000000, cold, &picture, &sound)) {
                    pictures.push_back(picture);
                    sounds.push_back(sound);
                }
            }
            std::sort(pictures.begin(), pictures.end());
            std::sort(sounds.begin(), sounds.end());
            const char* what = cold ? "resume at 10 s with the file opened again" : "switch at 10 s";
            if (!pictures.empty())
                std::printf(
                    "%s, 1920x1080 H.264 (key frames 250 apart) and AAC: next picture %.1f ms, sound again "
                    "%.1f ms after the resume (medians of %zu)\n",
                    what, pictures[pictures.size() / 2], sounds[sounds.size() / 2], pictures.size());
            else
                std::printf("%s: the movie did not resume\n", what);
        }
        std::remove(hd.c_str());
    } else {
        std::printf("resume: ffmpeg could not make the movie\n");
    }

    audio->Release();
    CGsD3D9Device::DeleteInstance();
    DestroyWindow(hwnd);
    graphics->Release();
    std::remove(path.c_str());
    rmdir(folder);
    return 0;
}
