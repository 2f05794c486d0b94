// The movie graph over movies made by the test: which files it refuses to
// build a graph for, its pictures in the video window's rectangle at their
// times and in their colours, the end of the movie after its last picture
// and its last sound, the clock once the sound has run out, the sound at
// its own time, the resume at a saved position, and its sound past the
// master gain. The fake decodes synchronously at each pump on the virtual
// clock.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "gs/platform_ext.h"
#include "gsfake/fake.h"
#include "movie_writer.h"
#include "seam_files.h"
#include "win32/directshow.h"
#include "win32/kernel.h"
#include "win32/window.h"
#include "win32/xaudio2.h"

namespace {

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

std::u16string Wide(const std::string& linuxPath)
{
    std::string engine;
    EXPECT_TRUE(GsLinuxPathToEngine(linuxPath.c_str(), &engine)) << linuxPath;
    WCHAR wide[1024] = {};
    MultiByteToWideChar(CP_ACP, 0, engine.c_str(), -1, wide, 1024);
    return std::u16string(wide);
}

// The mean of the green channel of the last presented picture.
double Level()
{
    const std::vector<uint32_t>& f = gsfake::LastFrame();
    if (f.empty()) return -1;
    double sum = 0;
    for (uint32_t p : f) sum += (p >> 8) & 0xFF;
    return sum / double(f.size());
}

// The grey a picture of luma `y` shows as (video range to full range).
double Shown(int y) { return (y - 16) * 255.0 / 219.0; }

// The mean of each channel (red, green, blue) of the last presented picture.
std::vector<double> Colour()
{
    const std::vector<uint32_t>& f = gsfake::LastFrame();
    std::vector<double> sum(3, 0.0);
    for (uint32_t p : f)
        for (int c = 0; c < 3; ++c) sum[c] += (p >> (16 - 8 * c)) & 0xFF;
    for (double& v : sum) v /= double(std::max<size_t>(1, f.size()));
    return sum;
}

// Red, green and blue of Y, Cb, Cr by the matrix with luma weights kr, kb.
std::vector<double> Rgb(int y, int cb, int cr, double kr, double kb, bool full)
{
    const double l = full ? y : (y - 16) * 255.0 / 219.0;
    const double u = full ? cb - 128 : (cb - 128) * 255.0 / 224.0;
    const double v = full ? cr - 128 : (cr - 128) * 255.0 / 224.0;
    const double r = l + 2 * (1 - kr) * v, b = l + 2 * (1 - kb) * u;
    return {r, (l - kr * r - kb * b) / (1 - kr - kb), b};
}

// 10-ms passes of the sound that are not silent.
int HeardPasses(const std::vector<float>& sound)
{
    int heard = 0;
    for (size_t at = 0; at + 960 <= sound.size(); at += 960) {
        float peak = 0;
        for (size_t i = at; i < at + 960; ++i) peak = std::max(peak, std::fabs(sound[i]));
        if (peak > 0.01f) ++heard;
    }
    return heard;
}

int FirstHeardPass(const std::vector<float>& sound)
{
    for (size_t at = 0; at + 960 <= sound.size(); at += 960)
        for (size_t i = at; i < at + 960; ++i)
            if (std::fabs(sound[i]) > 0.01f) return int(at / 960);
    return -1;
}

class Movie : public ::testing::Test {
protected:
    void SetUp() override
    {
        gsfake::movie::UseSynchronousDecode();
        folder = gsfake::TempRoot() + "/movies";
        seamtest::MakeDirs(folder);
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &Proc;
        wc.lpszClassName = "MovieTest";
        ASSERT_NE(RegisterClassExA(&wc), 0);
        hwnd = CreateWindowExA(0, "MovieTest", "movie", WS_CAPTION, 0, 0, 1280, 720, nullptr, nullptr, nullptr,
                               nullptr);
        ASSERT_NE(hwnd, nullptr);
        ShowWindow(hwnd, SW_SHOWNORMAL);
        Pump();
    }
    void TearDown() override
    {
        for (IUnknown* u : held) u->Release();
        held.clear();
        if (engine) engine->Release();
    }

    std::string Make(const std::string& name, const moviewriter::Spec& spec)
    {
        const std::string path = folder + "/" + name;
        EXPECT_TRUE(moviewriter::Write(path, spec)) << name;
        return path;
    }
    // A graph interface; released at the end of the test.
    template <class T>
    T* Get(IUnknown* graph, REFIID iid)
    {
        void* p = nullptr;
        EXPECT_EQ(graph->QueryInterface(iid, &p), S_OK);
        held.push_back(static_cast<IUnknown*>(p));
        return static_cast<T*>(p);
    }
    IGraphBuilder* NewGraph()
    {
        void* p = nullptr;
        EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, &p), S_OK);
        held.push_back(static_cast<IUnknown*>(p));
        return static_cast<IGraphBuilder*>(p);
    }
    // A graph for the file, placed and shown, running.
    IGraphBuilder* Start(const std::string& path, RECT rect = {160, 90, 1120, 630})
    {
        IGraphBuilder* g = NewGraph();
        EXPECT_EQ(g->RenderFile(Wide(path).c_str(), nullptr), S_OK);
        auto* window = Get<IVideoWindow>(g, IID_IVideoWindow);
        window->put_Owner(reinterpret_cast<OAHWND>(hwnd));
        window->SetWindowPosition(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
        window->put_Visible(OATRUE);
        EXPECT_EQ(Get<IMediaControl>(g, IID_IMediaControl)->Run(), S_OK);
        return g;
    }
    void UseSound()
    {
        gsfake::audio::UseManual();
        ASSERT_EQ(CoCreateInstance(CLSID_XAudio2, nullptr, CLSCTX_INPROC_SERVER, IID_IXAudio2,
                                   reinterpret_cast<void**>(&engine)),
                  S_OK);
        ASSERT_EQ(engine->Initialize(0, XAUDIO2_ANY_PROCESSOR), S_OK);
        ASSERT_EQ(engine->CreateMasteringVoice(&master), S_OK);
    }
    static void Pump()
    {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    }
    // Advances the clock by 10 ms (and the sound by one pass) and pumps.
    void Step(std::vector<float>* sound = nullptr)
    {
        gsfake::Advance(10);
        if (engine) {
            float pass[960];
            gsfake::audio::RenderPasses(1, pass);
            if (sound) sound->insert(sound->end(), pass, pass + 960);
        }
        Pump();
    }
    // Milliseconds until the graph's first event (-1 after `limit` ms).
    int UntilEvent(IGraphBuilder* g, LONG* code, int limit = 5000)
    {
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

TEST_F(Movie, RefusesFilesThatAreNoPlainMovie)
{
    const std::string good = Make("good.mkv", {});
    const std::string bytes = seamtest::ReadText(good);
    seamtest::WriteText(folder + "/empty.mkv", "");
    seamtest::WriteText(folder + "/cut.mkv", bytes.substr(0, 120));
    seamtest::WriteText(folder + "/text.mkv", "this is not a movie at all, only some words\n");
    seamtest::WriteText(folder + "/list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\ngood.mkv\n#EXT-X-ENDLIST\n");
    seamtest::WriteText(folder + "/list.ffconcat", "ffconcat version 1.0\nfile 'good.mkv'\n");
    moviewriter::Spec soundOnly;
    soundOnly.container = "ogg";
    soundOnly.frames = 0;
    soundOnly.soundSeconds = 0.5;
    Make("sound.ogg", soundOnly);
    moviewriter::Spec wide;
    wide.width = 4112;
    wide.height = 16;
    wide.frames = 1;
    Make("wide.mkv", wide);
    ASSERT_EQ(mkfifo((folder + "/fifo.mkv").c_str(), 0600), 0);  // would block an open for good
    const struct {
        const char* name;
        bool opens;
    } cases[] = {
        {"good.mkv", true},      {"missing.mkv", false}, {"empty.mkv", false},
        {"cut.mkv", false},      {"text.mkv", false},    {"list.m3u8", false},
        {"list.ffconcat", false}, {"sound.ogg", false},  {"wide.mkv", false},
        {"fifo.mkv", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IGraphBuilder* g = NewGraph();
        const HRESULT hr = g->RenderFile(Wide(folder + "/" + c.name).c_str(), nullptr);
        EXPECT_EQ(SUCCEEDED(hr), c.opens) << std::hex << hr;
    }
}

// Picture n shows from n / fps on, stretched into the rectangle; the
// movie ends after its last picture's time.
TEST_F(Movie, ShowsEachPictureAtItsTimeInTheRectangle)
{
    IGraphBuilder* g = Start(Make("grey.mkv", {}));  // 10 pictures at 10 a second
    const int before = gsfake::movie::PicturesShown();
    for (int i = 0; i < 5; ++i) Step();
    for (int n = 0; n < 10; ++n) {
        SCOPED_TRACE(n);
        if (n > 0)
            for (int i = 0; i < 10; ++i) Step();  // now at n / 10 s + 50 ms: picture n is due
        EXPECT_NEAR(Level(), Shown(moviewriter::LevelOf(n)), 4.0);
        const RECT d = gsfake::LastDestination();
        EXPECT_EQ(d.left, 160);
        EXPECT_EQ(d.top, 90);
        EXPECT_EQ(d.right, 1120);
        EXPECT_EQ(d.bottom, 630);
        EXPECT_EQ(gsfake::LastFrameSize().cx, 64);
    }
    EXPECT_EQ(gsfake::movie::PicturesShown() - before, 10);  // each once
    LONG code = 0;
    EXPECT_GE(UntilEvent(g, &code), 0);
    EXPECT_EQ(code, EC_COMPLETE);
}

TEST_F(Movie, EndsAfterItsLastPictureAndItsLastSound)
{
    UseSound();
    const struct {
        int frames;
        double sound;
        int endMs;  // the later of the two
    } cases[] = {{10, 1.5, 1500}, {15, 0.5, 1500}, {15, 0, 1500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        moviewriter::Spec spec;
        spec.frames = c.frames;
        spec.soundSeconds = c.sound;
        IGraphBuilder* g = Start(Make("both" + std::to_string(c.frames) + ".mkv", spec));
        LONG code = 0;
        const int ms = UntilEvent(g, &code);
        EXPECT_EQ(code, EC_COMPLETE);
        EXPECT_GE(ms, c.endMs - 20);
        EXPECT_LE(ms, c.endMs + 150);
        Get<IMediaControl>(g, IID_IMediaControl)->Stop();
    }
}

TEST_F(Movie, GoesOnWithinAPictureOfTheSavedPosition)
{
    UseSound();
    moviewriter::Spec spec;
    spec.frames = 30;
    spec.soundSeconds = 3.0;
    const std::string path = Make("resume.mkv", spec);
    IGraphBuilder* g = Start(path);
    for (int i = 0; i < 123; ++i) Step();
    LONGLONG at = 0, stop = 0;
    ASSERT_EQ(Get<IMediaSeeking>(g, IID_IMediaSeeking)->GetPositions(&at, &stop), S_OK);
    EXPECT_NEAR(double(at), 1.23e7, 2e5);
    EXPECT_NEAR(double(stop), 3e7, 1e6);
    Get<IMediaControl>(g, IID_IMediaControl)->Stop();

    IGraphBuilder* again = Start(path);
    ASSERT_EQ(Get<IMediaSeeking>(again, IID_IMediaSeeking)
                  ->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
              S_OK);
    Step();
    Step();
    EXPECT_NEAR(Level(), Shown(moviewriter::LevelOf(12)), 4.0);  // the picture of 1.2 s to 1.3 s
    LONGLONG now = 0;
    Get<IMediaSeeking>(again, IID_IMediaSeeking)->GetPositions(&now, nullptr);
    EXPECT_NEAR(double(now), double(at), 1e6);
}

// The sound runs out after a sixth of the pictures: the clock goes on from
// its last sample, every picture shows at its time, and no more than a few
// decoded pictures are held meanwhile.
TEST_F(Movie, GoesOnWithoutSoundOnceItsSoundHasRunOut)
{
    UseSound();
    moviewriter::Spec spec;
    spec.frames = 60;
    spec.soundSeconds = 1.0;
    IGraphBuilder* g = Start(Make("short.mkv", spec));
    auto* events = Get<IMediaEvent>(g, IID_IMediaEvent);
    const int before = gsfake::movie::PicturesShown();
    int completes = 0, endMs = -1;
    for (int ms = 10; ms <= 7000; ms += 10) {
        Step();
        if (ms % 1000 == 50 && ms < 6000) {
            SCOPED_TRACE(ms);
            EXPECT_NEAR(Level(), Shown(moviewriter::LevelOf(ms / 100)), 4.0);
        }
        LONG code = 0;
        LONG_PTR a = 0, b = 0;
        while (events->GetEvent(&code, &a, &b, 0) == S_OK)
            if (code == EC_COMPLETE && completes++ == 0) endMs = ms;
    }
    EXPECT_EQ(gsfake::movie::PicturesShown() - before, 60);
    EXPECT_EQ(completes, 1);
    EXPECT_GE(endMs, 6000 - 20);
    EXPECT_LE(endMs, 6000 + 150);
    EXPECT_LE(gsfake::movie::PicturesHeldPeak(), 4);
}

// A movie's sound starting after its first picture: the time before it is
// silent, and the sound plays whole.
TEST_F(Movie, KeepsTheGapBeforeItsSoundSilent)
{
    UseSound();
    moviewriter::Spec spec;
    spec.frames = 20;
    spec.soundSeconds = 1.0;
    spec.soundDelay = 0.5;
    Start(Make("late.mkv", spec));
    std::vector<float> sound;
    for (int i = 0; i < 200; ++i) Step(&sound);
    // The voice's first sample plays in the second pass.
    EXPECT_NEAR(FirstHeardPass(sound) - 1, 50, 2);
    EXPECT_NEAR(HeardPasses(sound), 100, 3);
}

// A switch to full screen and back in the middle of a movie (its graph let
// go, a new one set to the saved position): the rest of its sound plays
// once, with the picture, from the saved position on.
TEST_F(Movie, PlaysItsSoundOnceAcrossASwitchOfTheWindow)
{
    UseSound();
    moviewriter::Spec spec;
    spec.frames = 30;
    spec.soundSeconds = 3.0;
    const std::string path = Make("switch.mkv", spec);
    std::vector<float> sound;
    IGraphBuilder* g = Start(path);
    for (int i = 0; i < 170; ++i) Step(&sound);  // the key frame before lies at 1 s
    LONGLONG at = 0;
    ASSERT_EQ(Get<IMediaSeeking>(g, IID_IMediaSeeking)->GetPositions(&at, nullptr), S_OK);
    Get<IMediaControl>(g, IID_IMediaControl)->Stop();

    IGraphBuilder* again = Start(path);
    ASSERT_EQ(Get<IMediaSeeking>(again, IID_IMediaSeeking)
                  ->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
              S_OK);
    auto* events = Get<IMediaEvent>(again, IID_IMediaEvent);
    LONG code = 0;
    LONG_PTR a = 0, b = 0;
    int ms = 0;
    for (; ms <= 5000 && events->GetEvent(&code, &a, &b, 0) != S_OK; ms += 10) {
        Step(&sound);
        if (ms == 500) {
            LONGLONG now = 0;
            Get<IMediaSeeking>(again, IID_IMediaSeeking)->GetPositions(&now, nullptr);
            EXPECT_NEAR(double(now), double(at) + 5e6, 2e5);
            EXPECT_NEAR(Level(), Shown(moviewriter::LevelOf(int(now / 1000000))), 4.0);
        }
    }
    EXPECT_EQ(code, EC_COMPLETE);
    EXPECT_NEAR(double(ms), 3000.0 - double(at) / 1e4, 150.0);  // the rest of the movie
    EXPECT_NEAR(HeardPasses(sound), 300, 10);
}

// The picture's colour matrix and range as its stream is tagged (BT.601
// and video range where it is not).
TEST_F(Movie, ConvertsPicturesByTheirColourMatrix)
{
    const int y = 110, cb = 170, cr = 190;
    const struct {
        const char* name;
        AVColorSpace matrix;
        AVColorRange range;
        double kr, kb;
        bool full;
    } cases[] = {
        {"untagged", AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, 0.299, 0.114, false},
        {"bt601", AVCOL_SPC_SMPTE170M, AVCOL_RANGE_MPEG, 0.299, 0.114, false},
        {"bt709", AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, 0.2126, 0.0722, false},
        {"bt709full", AVCOL_SPC_BT709, AVCOL_RANGE_JPEG, 0.2126, 0.0722, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        moviewriter::Spec spec;
        spec.frames = 3;
        spec.luma = y;
        spec.cb = cb;
        spec.cr = cr;
        spec.matrix = c.matrix;
        spec.range = c.range;
        IGraphBuilder* g = Start(Make(std::string(c.name) + ".mkv", spec));
        for (int i = 0; i < 5; ++i) Step();
        const std::vector<double> shown = Colour(), expected = Rgb(y, cb, cr, c.kr, c.kb, c.full);
        for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(shown[ch], std::clamp(expected[ch], 0.0, 255.0), 4.0) << ch;
        Get<IMediaControl>(g, IID_IMediaControl)->Stop();
    }
}

// The movie's volume already holds the master volume: its sound does not
// go through the master gain; put_Volume is 10^(v / 2000).
TEST_F(Movie, ItsSoundIsPastTheMasterGainAtItsOwnVolume)
{
    UseSound();
    master->SetVolume(0.5f);
    moviewriter::Spec spec;
    spec.soundSeconds = 1.0;
    IGraphBuilder* g = Start(Make("tone.mkv", spec));
    auto* audio = Get<IBasicAudio>(g, IID_IBasicAudio);
    auto peak = [&](int passes) {
        std::vector<float> sound;
        for (int i = 0; i < passes; ++i) Step(&sound);
        float p = 0;
        for (size_t i = sound.size() / 2; i < sound.size(); ++i) p = std::max(p, std::fabs(sound[i]));
        return p;
    };
    EXPECT_NEAR(peak(30), 0.3f, 0.03f);
    ASSERT_EQ(audio->put_Volume(-2000), S_OK);
    EXPECT_NEAR(peak(20), 0.03f, 0.006f);
    ASSERT_EQ(audio->put_Volume(-10000), S_OK);
    EXPECT_LT(peak(20), 1e-4f);
    EXPECT_EQ(audio->put_Volume(1), E_INVALIDARG);
}

}  // namespace
