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

#include "movie_fixture.h"

using namespace movietest;

namespace {

// Each refusal is said once on stderr, with the file and why; a movie
// that plays says nothing.
TEST_F(Movie, RefusesFilesThatAreNoPlainMovie) {
    const std::string good = Make("good.mkv", {});
    moviewriter::Spec mp4;
    mp4.container = "mp4";
    const std::string whole = seamtest::ReadText(Make("whole.mp4", mp4));
    seamtest::WriteText(folder + "/cut.mp4", whole.substr(0, whole.size() / 2));  // its index is at its end
    std::string noise(4096, '\0');
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = char((i * 2654435761u) >> 13);
    seamtest::WriteText(folder + "/noise.mkv", noise);
    const std::string bytes = seamtest::ReadText(good);
    seamtest::WriteText(folder + "/empty.mkv", "");
    seamtest::WriteText(folder + "/cut.mkv", bytes.substr(0, 120));
    seamtest::WriteText(folder + "/text.mkv", "this is not a movie at all, only some words\n");
    seamtest::WriteText(folder + "/list.m3u8",
                        "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\ngood.mkv\n#EXT-X-ENDLIST\n");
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
        const char* why;  // a word of the line said
    } cases[] = {
        {"good.mkv", true, nullptr},
        {"whole.mp4", true, nullptr},
        {"missing.mkv", false, "No such file"},
        {"empty.mkv", false, "empty"},
        {"cut.mkv", false, "no movie"},
        {"cut.mp4", false, "no pictures"},
        {"text.mkv", false, "no movie"},
        {"noise.mkv", false, "no movie"},
        {"list.m3u8", false, "no movie"},
        {"list.ffconcat", false, "no movie"},
        {"sound.ogg", false, "no pictures"},
        {"wide.mkv", false, "4112 x 16 are larger than 4096 x 4096"},
        {"fifo.mkv", false, "not a plain file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/" + c.name;
        for (int again = 0; again < 2; ++again) {
            IGraphBuilder* g = NewGraph();
            testing::internal::CaptureStderr();
            const HRESULT hr = g->RenderFile(Wide(path).c_str(), nullptr);
            const std::string said = testing::internal::GetCapturedStderr();
            EXPECT_EQ(SUCCEEDED(hr), c.opens) << std::hex << hr;
            if (c.why && again == 0) {
                EXPECT_EQ(said.rfind("ziza: movie " + path + " is not played: ", 0), 0u) << said;
                EXPECT_NE(said.find(c.why), std::string::npos) << said;
                EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
            } else {
                EXPECT_EQ(said, "");  // said once only
            }
        }
    }
}

// Picture n shows from n / fps on, stretched into the rectangle; the
// movie ends after its last picture's time.
TEST_F(Movie, ShowsEachPictureAtItsTimeInTheRectangle) {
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

TEST_F(Movie, EndsAfterItsLastPictureAndItsLastSound) {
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

TEST_F(Movie, GoesOnWithinAPictureOfTheSavedPosition) {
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
TEST_F(Movie, GoesOnWithoutSoundOnceItsSoundHasRunOut) {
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
TEST_F(Movie, KeepsTheGapBeforeItsSoundSilent) {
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
TEST_F(Movie, PlaysItsSoundOnceAcrossASwitchOfTheWindow) {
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

// The picture's colour matrix and range as its stream is tagged (where it
// is not: BT.601 below 720 lines, BT.709 from there on, and video range).
TEST_F(Movie, ConvertsPicturesByTheirColourMatrix) {
    const int y = 110, cb = 170, cr = 190;
    const struct {
        const char* name;
        AVColorSpace matrix;
        AVColorRange range;
        double kr, kb;
        bool full;
        int width = 64, height = 36;
    } cases[] = {
        {"untagged", AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, 0.299, 0.114, false},
        {"bt601", AVCOL_SPC_SMPTE170M, AVCOL_RANGE_MPEG, 0.299, 0.114, false},
        {"bt709", AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, 0.2126, 0.0722, false},
        {"bt709full", AVCOL_SPC_BT709, AVCOL_RANGE_JPEG, 0.2126, 0.0722, true},
        // Untagged pictures of 720 lines or more are taken as BT.709.
        {"untagged720", AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, 0.2126, 0.0722, false, 1280, 720},
        {"untagged719", AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, 0.299, 0.114, false, 1280, 718},
        {"bt601hd", AVCOL_SPC_SMPTE170M, AVCOL_RANGE_MPEG, 0.299, 0.114, false, 1280, 720},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        moviewriter::Spec spec;
        spec.frames = 3;
        spec.width = c.width;
        spec.height = c.height;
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
TEST_F(Movie, ItsSoundIsPastTheMasterGainAtItsOwnVolume) {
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

// converting only the pictures it shows.
TEST_F(Formats, PlaysEachCodecAndContainerInStep) {
    UseSound();
    const struct {
        const char* name;
        const char* video;
        const char* audio;
        bool optional;  // an encoder ffmpeg may lack
    } cases[] = {
        {"h264-aac.mkv", "-c:v libx264 -qp 4", "-c:a aac", false},
        {"h264-mp3.mkv", "-c:v libx264 -qp 4", "-c:a libmp3lame -q:a 2", false},
        {"h264-opus.mkv", "-c:v libx264 -qp 4", "-c:a libopus", false},
        {"h264-aac.mp4", "-c:v libx264 -qp 4", "-c:a aac", false},
        {"h264-pcm.mov", "-c:v libx264 -qp 4", "-c:a pcm_s16le", false},
        {"mpeg4-mp3.avi", "-c:v mpeg4 -q:v 2", "-c:a libmp3lame -q:a 2", false},
        {"mpeg4-pcm.avi", "-c:v mpeg4 -q:v 2", "-c:a pcm_s16le", false},
        {"mpeg4-aac.mov", "-c:v mpeg4 -q:v 2", "-c:a aac", false},
        {"vp8-vorbis.webm", "-c:v libvpx -crf 4 -b:v 2M", "-c:a libvorbis", false},
        {"vp9-opus.webm", "-c:v libvpx-vp9 -crf 10 -b:v 0 -deadline realtime -cpu-used 8", "-c:a libopus", false},
        {"vp9-flac.mkv", "-c:v libvpx-vp9 -crf 10 -b:v 0 -deadline realtime -cpu-used 8", "-c:a flac", false},
        {"theora-vorbis.ogg", "-c:v libtheora -q:v 10", "-c:a libvorbis", false},
        {"theora-flac.ogg", "-c:v libtheora -q:v 10", "-c:a flac", false},
        {"mpeg1-mp2.mpg", "-c:v mpeg1video -q:v 2", "-c:a mp2", false},
        {"av1-opus.webm", "-c:v libaom-av1 -crf 10 -cpu-used 8", "-c:a libopus", true},
    };
    std::vector<std::pair<std::string, moviewriter::Encoding>> movies;
    for (const auto& c : cases) {
        moviewriter::Encoding e;
        e.video = c.video;
        e.audio = c.audio;
        e.soundFrom = 0.5;
        movies.emplace_back(folder + "/" + c.name, e);
    }
    moviewriter::EncodeAll(movies);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/" + c.name;
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) {
            EXPECT_TRUE(c.optional) << "ffmpeg made no " << c.name;
            continue;
        }
        IGraphBuilder* g = Start(path);
        Play play = Watch(g, 4000);
        Get<IMediaControl>(g, IID_IMediaControl)->Stop();
        // Picture n shows at base + n * 40 ms, base lying where the file
        // puts the pictures' first time (picture 0 shows at once).
        ASSERT_EQ(play.pictures.size(), 50u);
        const int base = play.shownMs[1] - 40;
        EXPECT_GE(base, 0);
        EXPECT_LE(base, 60);
        for (int n = 0; n < 50; ++n) {
            EXPECT_EQ(play.pictures[n], n);
            if (n > 0) {
                EXPECT_NEAR(play.shownMs[n], base + n * 40, 10) << n;
            }
        }
        EXPECT_GE(play.endMs, base + 2000 - 20);
        EXPECT_LE(play.endMs, base + 2000 + 60);
        // Pass i plays from (i + 1) * 10 ms on; the tone starts at 0.5 s.
        EXPECT_NEAR((FirstHeardPass(play.sound) + 1) * 10, base + 500, 20);
        EXPECT_NEAR(HeardPasses(play.sound), 150, 5);

        // The resume at 1.53 s, the key frame before lying at 1 s.
        IGraphBuilder* again = Start(path);
        LONGLONG at = 15300000;
        ASSERT_EQ(Get<IMediaSeeking>(again, IID_IMediaSeeking)
                      ->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
                  S_OK);
        play = Watch(again, 3000);
        Get<IMediaControl>(again, IID_IMediaControl)->Stop();
        // The first picture shown is the one at the position: from
        // (base - 10) + n * 40 ms to the next on the clock.
        const int first = (1530 - (base - 10)) / 40;
        ASSERT_FALSE(play.pictures.empty());
        EXPECT_EQ(play.pictures.front(), first);
        EXPECT_LE(play.shownMs.front(), 20);
        for (size_t i = 0; i < play.pictures.size(); ++i) EXPECT_EQ(play.pictures[i], first + int(i));
        EXPECT_EQ(play.pictures.size(), size_t(50 - first));
        EXPECT_EQ(play.converted, int(play.pictures.size()));
        // The sound goes on at the position, each sample at its time: the
        // tone heard from the voice's first pass to the end.
        EXPECT_LE(FirstHeardPass(play.sound), 1);
        EXPECT_NEAR(HeardPasses(play.sound), (base + 2000 - 1530) / 10, 3);
        EXPECT_GE(play.endMs, base + 470 - 20);
        EXPECT_LE(play.endMs, base + 470 + 60);
    }
}

// A switch between window and full screen lets the graph go in the middle
// of the movie and builds a new one for the file, which goes on with the
// file the old graph had open: set to the saved position, at once with the
// picture shown there, the pictures decoded ahead and the sound not yet
// played (converting only pictures it shows); set elsewhere, it seeks
// there; run without a position, it starts over.
TEST_F(Formats, ANewGraphGoesOnWithTheFileOfTheGraphLetGo) {
    UseSound();
    const std::string path = folder + "/switch.mkv";
    moviewriter::Encoding e;
    e.video = "-c:v libx264 -qp 4";
    e.audio = "-c:a aac";
    e.soundFrom = 0.5;
    moviewriter::EncodeAll({{path, e}});
    const struct {
        const char* what;
        LONGLONG shift;  // from the saved position (-1: none set)
        bool takesOver;  // goes on with the old graph's pictures
    } cases[] = {
        {"the saved position", 0, true},
        {"a position 0.3 s on", 3000000, false},
        {"no position", -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IGraphBuilder* g = Start(path);
        Play before = Watch(g, 1100);
        ASSERT_FALSE(before.pictures.empty());
        LONGLONG at = 0;
        ASSERT_EQ(Get<IMediaSeeking>(g, IID_IMediaSeeking)->GetPositions(&at, nullptr), S_OK);
        Get<IMediaControl>(g, IID_IMediaControl)->Stop();
        for (IUnknown* u : held) u->Release();
        held.clear();

        const int opened = gs::movie::MovieFile::Opened();
        IGraphBuilder* again = NewGraph();
        ASSERT_EQ(again->RenderFile(Wide(path).c_str(), nullptr), S_OK);
        auto* window = Get<IVideoWindow>(again, IID_IVideoWindow);
        window->put_Owner(reinterpret_cast<OAHWND>(hwnd));
        window->SetWindowPosition(160, 90, 960, 540);
        window->put_Visible(OATRUE);
        ASSERT_EQ(Get<IMediaControl>(again, IID_IMediaControl)->Run(), S_OK);
        LONGLONG to = c.shift < 0 ? 0 : at + c.shift;
        if (c.shift >= 0) {
            ASSERT_EQ(Get<IMediaSeeking>(again, IID_IMediaSeeking)
                          ->SetPositions(&to, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
                      S_OK);
        }
        const int shown = gsfake::movie::PicturesShown();
        Play after = Watch(again, 3000);
        Get<IMediaControl>(again, IID_IMediaControl)->Stop();
        EXPECT_EQ(gs::movie::MovieFile::Opened(), opened);
        // The first picture is the one at the position, shown at the first
        // pump (the first picture of the movie at its time, the clock
        // starting at the first pump); then each picture once in order up
        // to the last (49).
        const int base = before.shownMs[1] - 40;
        const int first = int((to / 10000 - (base - 10)) / 40);
        ASSERT_FALSE(after.pictures.empty());
        EXPECT_EQ(after.pictures.front(), first);
        if (c.shift < 0) {
            EXPECT_NEAR(after.shownMs.front(), before.shownMs.front() + 10, 10);
        } else {
            EXPECT_EQ(after.shownMs.front(), 10);
        }
        for (size_t i = 0; i < after.pictures.size(); ++i) EXPECT_EQ(after.pictures[i], first + int(i));
        EXPECT_EQ(after.pictures.size(), size_t(50 - first));
        EXPECT_EQ(gsfake::movie::PicturesShown() - shown, int(after.pictures.size()));
        if (c.takesOver) {
            EXPECT_LT(after.converted, int(after.pictures.size()));
        } else {
            EXPECT_EQ(after.converted, int(after.pictures.size()));
        }
        // The sound goes on from the position (the tone from 0.5 s to 2 s):
        // heard from the voice's first pass on, and the end on time.
        const int left = base + 2000 - int(to / 10000);
        EXPECT_NEAR(HeardPasses(after.sound), std::min(150, left / 10), 3);
        if (to / 10000 >= 500) {
            EXPECT_LE(FirstHeardPass(after.sound), 1);
        }
        EXPECT_GE(after.endMs, left - 20);
        EXPECT_LE(after.endMs, left + 60);
        for (IUnknown* u : held) u->Release();
        held.clear();
    }
}

// Sound that outlasts the pictures by far plays whole, and the movie ends
// with it.
TEST_F(Formats, EndsWithSoundThatOutlastsItsPictures) {
    UseSound();
    for (const int extra : {1, 6, 10, 30}) {
        SCOPED_TRACE(extra);
        moviewriter::Spec spec;
        spec.soundSeconds = 1 + extra;  // after 10 pictures at 10 a second
        IGraphBuilder* g = Start(Make("tail" + std::to_string(extra) + ".mkv", spec));
        Play play = Watch(g, (extra + 3) * 1000);
        Get<IMediaControl>(g, IID_IMediaControl)->Stop();
        EXPECT_EQ(play.pictures.size(), 10u);
        EXPECT_GE(play.endMs, (1 + extra) * 1000 - 20);
        EXPECT_LE(play.endMs, (1 + extra) * 1000 + 150);
        EXPECT_NEAR(HeardPasses(play.sound), (1 + extra) * 100, 5);
    }
}

// The sound ends between two passes of the mixer, long before the
// pictures: the clock goes on from the moment its last sample played, so
// every picture shows as long after its time as before the sound's end,
// and so does the end.
TEST_F(Formats, GoesOnFromTheLastSampleOfItsSound) {
    UseSound();
    moviewriter::Spec spec;
    spec.frames = 20;
    spec.soundSeconds = 1.04;  // ends 6 ms into a pass of the mixer
    IGraphBuilder* g = Start(Make("ends-between.mkv", spec));
    Play play = Watch(g, 4000);
    ASSERT_EQ(play.shownMs.size(), 20u);
    const int lag = play.shownMs[1] - 100;
    for (int n = 1; n < 20; ++n) EXPECT_EQ(play.shownMs[n] - n * 100, lag) << n;
    EXPECT_EQ(play.endMs - 2000, lag);
}

// A seek anywhere into a movie (with the decoder's own threads) hands out
// first the picture at the position, and converts none before it: also
// where the container has no index and lands after the key frame before
// the position (MPEG program streams), and where its packets carry only
// their decoding times (B-frames in AVI).
TEST_F(Formats, SeeksToThePictureAtThePosition) {
    const struct {
        const char* name;
        const char* video;
        int gop;
    } cases[] = {
        {"long-gop.mkv", "-c:v libx264 -qp 4", 100},
        {"mpeg1.mpg", "-c:v mpeg1video -q:v 2", 25},
        {"mpeg4.avi", "-c:v mpeg4 -q:v 2", 25},
        {"h264-bframes.avi", "-c:v libx264 -qp 4 -bf 3", 25},
    };
    std::vector<std::pair<std::string, moviewriter::Encoding>> movies;
    for (const auto& c : cases) {
        moviewriter::Encoding e;
        e.video = c.video;
        e.audio = "-c:a mp2";
        e.seconds = e.soundSeconds = 4;
        e.gop = c.gop;
        movies.emplace_back(folder + "/" + c.name, e);
    }
    moviewriter::EncodeAll(movies);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = gs::movie::MovieFile::Open(folder + "/" + c.name, 0);
        ASSERT_NE(file, nullptr);
        for (int64_t at = 700000; at < 39000000; at += 700000) {
            SCOPED_TRACE(at);
            ASSERT_TRUE(file->Seek(at));
            const int converted = gs::movie::MovieFile::Converted();
            std::vector<gs::movie::Picture> pictures;
            std::vector<int16_t> sound;
            for (int steps = 0; pictures.empty() && steps < 5000; ++steps)
                ASSERT_EQ(file->Decode(&pictures, &sound, true), gs::movie::MovieFile::Step::More);
            ASSERT_EQ(pictures.size(), 1u);
            EXPECT_LE(pictures[0].time, at);
            EXPECT_GT(pictures[0].time + file->FrameDuration(), at);
            EXPECT_EQ(gs::movie::MovieFile::Converted() - converted, 1);
        }
    }
}

// A damaged time stamp far past the movie's stated length (a cluster of
// pictures stamped a minute on) holds no picture for that long: they follow
// the one before, each once, and the movie ends near its length.
TEST_F(Formats, DoesNotHoldAPictureForADamagedTimeStamp) {
    moviewriter::Spec spec;
    spec.frames = 60;  // 6 s, a key frame each second
    std::string bytes = seamtest::ReadText(Make("whole.mkv", spec));
    // The last cluster's time (element E7, in ms) set to 65.535 s.
    const std::string cluster = "\x1F\x43\xB6\x75";
    const size_t at = bytes.rfind(cluster);
    ASSERT_NE(at, std::string::npos);
    ASSERT_GT(at, bytes.find(cluster));  // not the first
    const size_t time = bytes.find('\xE7', at + 4);
    ASSERT_LT(time, at + 16);
    ASSERT_EQ(bytes[time + 1], '\x82');  // two bytes
    bytes[time + 2] = '\xFF';
    bytes[time + 3] = '\xFF';
    seamtest::WriteText(folder + "/stamped.mkv", bytes);
    IGraphBuilder* g = Start(folder + "/stamped.mkv");
    const Play play = Watch(g, 20000);
    EXPECT_EQ(play.pictures.size(), 60u);
    EXPECT_GT(play.endMs, 0);
    EXPECT_LE(play.endMs, 7000);
}
