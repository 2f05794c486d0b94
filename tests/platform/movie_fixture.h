// The movie tests' fixture: a window, the fake's synchronous decode on the
// virtual clock, optional sound through the manual mixer, movies made by
// the test, and the reading of what a play showed (each picture's number,
// when it showed, the sound heard, the end).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gs/platform_ext.h"
#include "gsfake/fake.h"
#include "movie/movie_file.h"
#include "movie_writer.h"
#include "seam_files.h"
#include "win32/directshow.h"
#include "win32/kernel.h"
#include "win32/window.h"
#include "win32/xaudio2.h"

namespace movietest {

inline LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

inline std::u16string Wide(const std::string& linuxPath) {
    std::string engine;
    EXPECT_TRUE(GsLinuxPathToEngine(linuxPath.c_str(), &engine)) << linuxPath;
    WCHAR wide[1024] = {};
    MultiByteToWideChar(CP_ACP, 0, engine.c_str(), -1, wide, 1024);
    return std::u16string(wide);
}

// The mean of the green channel of the last presented picture.
inline double Level() {
    const std::vector<uint32_t>& f = gsfake::LastFrame();
    if (f.empty()) return -1;
    double sum = 0;
    for (uint32_t p : f) sum += (p >> 8) & 0xFF;
    return sum / double(f.size());
}

// The grey a picture of luma `y` shows as (video range to full range).
inline double Shown(int y) { return (y - 16) * 255.0 / 219.0; }

// The mean of each channel (red, green, blue) of the last presented picture.
inline std::vector<double> Colour() {
    const std::vector<uint32_t>& f = gsfake::LastFrame();
    std::vector<double> sum(3, 0.0);
    for (uint32_t p : f)
        for (int c = 0; c < 3; ++c) sum[c] += (p >> (16 - 8 * c)) & 0xFF;
    for (double& v : sum) v /= double(std::max<size_t>(1, f.size()));
    return sum;
}

// Red, green and blue of Y, Cb, Cr by the matrix with luma weights kr, kb.
inline std::vector<double> Rgb(int y, int cb, int cr, double kr, double kb, bool full) {
    const double l = full ? y : (y - 16) * 255.0 / 219.0;
    const double u = full ? cb - 128 : (cb - 128) * 255.0 / 224.0;
    const double v = full ? cr - 128 : (cr - 128) * 255.0 / 224.0;
    const double r = l + 2 * (1 - kr) * v, b = l + 2 * (1 - kb) * u;
    return {r, (l - kr * r - kb * b) / (1 - kr - kb), b};
}

// 10-ms passes of the sound that are not silent.
inline int HeardPasses(const std::vector<float>& sound) {
    int heard = 0;
    for (size_t at = 0; at + 960 <= sound.size(); at += 960) {
        float peak = 0;
        for (size_t i = at; i < at + 960; ++i) peak = std::max(peak, std::fabs(sound[i]));
        if (peak > 0.01f) ++heard;
    }
    return heard;
}

inline int FirstHeardPass(const std::vector<float>& sound) {
    for (size_t at = 0; at + 960 <= sound.size(); at += 960)
        for (size_t i = at; i < at + 960; ++i)
            if (std::fabs(sound[i]) > 0.01f) return int(at / 960);
    return -1;
}

// The number of the last presented picture of a movie made by
// moviewriter::EncodeAll, read from the lumas of its two halves (-1 when
// they are no digits).
inline int ShownNumber() {
    const std::vector<uint32_t>& f = gsfake::LastFrame();
    const int w = gsfake::LastFrameSize().cx, h = gsfake::LastFrameSize().cy;
    if (w < 16 || h < 16 || f.size() != size_t(w) * size_t(h)) return -1;
    auto digit = [&](int y0, int y1) {
        double sum = 0;
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 4; x < w - 4; ++x, ++n) sum += (f[size_t(y) * w + x] >> 8) & 0xFF;
        const double luma = 16 + (sum / n) * 219.0 / 255.0;
        const double d = (luma - moviewriter::PictureLuma(0)) / 16.0;
        return std::fabs(d - std::round(d)) < 0.3 ? int(std::lround(d)) : -100;
    };
    const int units = digit(4, h / 2 - 4), tens = digit(h / 2 + 4, h - 4);
    return units < 0 || units > 9 || tens < 0 ? -1 : tens * 10 + units;
}

class Movie : public ::testing::Test {
protected:
    void SetUp() override {
        gsfake::movie::UseSynchronousDecode();
        folder = gsfake::TempRoot() + "/movies";
        seamtest::MakeDirs(folder);
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &Proc;
        wc.lpszClassName = "MovieTest";
        ASSERT_NE(RegisterClassExA(&wc), 0);
        hwnd =
            CreateWindowExA(0, "MovieTest", "movie", WS_CAPTION, 0, 0, 1280, 720, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        ShowWindow(hwnd, SW_SHOWNORMAL);
        Pump();
    }
    void TearDown() override {
        for (IUnknown* u : held) u->Release();
        held.clear();
        if (engine) engine->Release();
    }

    std::string Make(const std::string& name, const moviewriter::Spec& spec) {
        const std::string path = folder + "/" + name;
        EXPECT_TRUE(moviewriter::Write(path, spec)) << name;
        return path;
    }
    // A graph interface; released at the end of the test.
    template <class T>
    T* Get(IUnknown* graph, REFIID iid) {
        void* p = nullptr;
        EXPECT_EQ(graph->QueryInterface(iid, &p), S_OK);
        held.push_back(static_cast<IUnknown*>(p));
        return static_cast<T*>(p);
    }
    IGraphBuilder* NewGraph() {
        void* p = nullptr;
        EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, &p), S_OK);
        held.push_back(static_cast<IUnknown*>(p));
        return static_cast<IGraphBuilder*>(p);
    }
    // A graph for the file, placed and shown, running.
    IGraphBuilder* Start(const std::string& path, RECT rect = {160, 90, 1120, 630}) {
        IGraphBuilder* g = NewGraph();
        EXPECT_EQ(g->RenderFile(Wide(path).c_str(), nullptr), S_OK);
        auto* window = Get<IVideoWindow>(g, IID_IVideoWindow);
        window->put_Owner(reinterpret_cast<OAHWND>(hwnd));
        window->SetWindowPosition(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
        window->put_Visible(OATRUE);
        EXPECT_EQ(Get<IMediaControl>(g, IID_IMediaControl)->Run(), S_OK);
        return g;
    }
    void UseSound() {
        gsfake::audio::UseManual();
        ASSERT_EQ(CoCreateInstance(CLSID_XAudio2, nullptr, CLSCTX_INPROC_SERVER, IID_IXAudio2,
                                   reinterpret_cast<void**>(&engine)),
                  S_OK);
        ASSERT_EQ(engine->Initialize(0, XAUDIO2_ANY_PROCESSOR), S_OK);
        ASSERT_EQ(engine->CreateMasteringVoice(&master), S_OK);
    }
    static void Pump() {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    }
    // Advances the clock by 10 ms (and the sound by one pass) and pumps.
    void Step(std::vector<float>* sound = nullptr) {
        gsfake::Advance(10);
        if (engine) {
            float pass[960];
            gsfake::audio::RenderPasses(1, pass);
            if (sound) sound->insert(sound->end(), pass, pass + 960);
        }
        Pump();
    }
    // Milliseconds until the graph's first event (-1 after `limit` ms).
    int UntilEvent(IGraphBuilder* g, LONG* code, int limit = 5000) {
        auto* events = Get<IMediaEvent>(g, IID_IMediaEvent);
        LONG_PTR a = 0, b = 0;
        for (int ms = 0; ms <= limit; ms += 10) {
            if (events->GetEvent(code, &a, &b, 0) == S_OK) return ms;
            Step();
        }
        return -1;
    }

    gsfake::Fake fake;
    std::string folder;
    HWND hwnd = nullptr;
    std::vector<IUnknown*> held;
    IXAudio2* engine = nullptr;
    IXAudio2MasteringVoice* master = nullptr;
};

// What a play of a movie showed: the number of each picture shown (in
// order) and the time it first showed, the sound heard, the time of the end.
struct Play {
    std::vector<int> pictures;
    std::vector<int> shownMs;
    std::vector<float> sound;
    int endMs = -1;
    int converted = 0;
};

class Formats : public Movie {
protected:
    // Steps until the end (or `limit` ms), watching each picture shown
    // (its number read by `number`).
    Play Watch(IGraphBuilder* g, int limit, int (*number)() = ShownNumber) {
        Play play;
        auto* events = Get<IMediaEvent>(g, IID_IMediaEvent);
        int shown = gsfake::movie::PicturesShown();
        const int converted = gs::movie::MovieFile::Converted();
        for (int ms = 10; ms <= limit; ms += 10) {
            Step(&play.sound);
            if (gsfake::movie::PicturesShown() != shown) {
                shown = gsfake::movie::PicturesShown();
                play.pictures.push_back(number());
                play.shownMs.push_back(ms);
            }
            LONG code = 0;
            LONG_PTR a = 0, b = 0;
            if (events->GetEvent(&code, &a, &b, 0) == S_OK) {
                EXPECT_EQ(code, EC_COMPLETE);
                play.endMs = ms;
                break;
            }
        }
        play.converted = gs::movie::MovieFile::Converted() - converted;
        return play;
    }
};

// Movies made by ffmpeg with the picture and sound codecs and containers
// game authors use (2 s at 25 pictures a second, a key frame each second,
// the sound silent for its first half second): each opens (also where its
// first packets are sound that decodes at once), shows every picture once
// in order at its time with its sound in step, ends on time, and resumes in
// the middle of a group of pictures with the picture at the position,

}  // namespace movietest
