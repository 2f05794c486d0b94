// The movie player and the sound manager's movie front end over a recording
// filter graph (registered in place of the real one): the order of the
// graph's building, the hide counter, mute and volume, the poll, stop,
// suspend and resume, the volume the settings give and the names a script
// may play.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/config_manager.h"
#include "platform/core/com.h"
#include "sound/movie.h"
#include "sound/sound_fixture.h"
#include "win32/directshow.h"
#include "win32/kernel.h"

namespace {

// Everything the graphs see and answer, kept in one global because the player creates its graph
// through COM and a test never gets a pointer to it. Tests set the answers (renderResult, events,
// position) before the call under test and read the logs afterwards; the logs run on across
// several graphs of one test.
struct Record {
    std::vector<std::string> calls;
    std::vector<LONG> volumes;
    std::u16string file;
    RECT rect{};
    LONG visible = OAFALSE;
    // What RenderFile returns; a failure code set here makes the next Open or Resume fail at that
    // step.
    HRESULT renderResult = S_OK;
    std::vector<LONG> events;  // handed out oldest first
    LONGLONG position = 0;
    std::vector<LONGLONG> seeks;
    // made counts the factory's calls and only grows, while alive goes down again with each
    // destructor, so one shows that a graph was built and the other that it was released.
    int made = 0;
    int alive = 0;
};
Record g_record;

// One object answers for all six interfaces. The single AddRef and Release override those of every
// base, so references taken through different interfaces share m_refs and the object lives until
// the last of them is given back.
class RecordingGraph final : public IGraphBuilder,
                             public IMediaControl,
                             public IMediaEvent,
                             public IMediaSeeking,
                             public IVideoWindow,
                             public IBasicAudio {
public:
    RecordingGraph() { ++g_record.alive; }
    ~RecordingGraph() { --g_record.alive; }
    // Each static_cast picks the base whose method table the caller expects; the bases lie at
    // different addresses, so storing plain this for all of them would hand out the wrong table.
    // Only a successful answer adds a reference.
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IGraphBuilder)
            *out = static_cast<IGraphBuilder*>(this);
        else if (iid == IID_IMediaControl)
            *out = static_cast<IMediaControl*>(this);
        else if (iid == IID_IMediaEvent)
            *out = static_cast<IMediaEvent*>(this);
        else if (iid == IID_IMediaSeeking)
            *out = static_cast<IMediaSeeking*>(this);
        else if (iid == IID_IVideoWindow)
            *out = static_cast<IVideoWindow*>(this);
        else if (iid == IID_IBasicAudio)
            *out = static_cast<IBasicAudio*>(this);
        else
            return E_NOINTERFACE;
        ++m_refs;
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        if (--m_refs == 0) {
            delete this;
            // Returns a literal 0, since m_refs went away with the object.
            return 0;
        }
        return m_refs;
    }
    // Logs the call before giving the result, so a failed render still leaves "render" in the
    // calls.
    HRESULT RenderFile(LPCWSTR file, LPCWSTR) override {
        g_record.file = file;
        g_record.calls.push_back("render");
        return g_record.renderResult;
    }
    HRESULT Run() override { return Log("run"); }
    HRESULT Stop() override { return Log("stop"); }
    // Hands out one event per call and ignores the timeout: an empty queue gives E_ABORT at once
    // instead of waiting.
    HRESULT GetEvent(LONG* code, LONG_PTR* a, LONG_PTR* b, LONG) override {
        if (g_record.events.empty()) return E_ABORT;
        *code = g_record.events.front();
        *a = *b = 0;
        g_record.events.erase(g_record.events.begin());
        return S_OK;
    }
    HRESULT FreeEventParams(LONG, LONG_PTR, LONG_PTR) override { return Log("free"); }
    HRESULT GetPositions(LONGLONG* current, LONGLONG* stop) override {
        *current = g_record.position;
        *stop = 40000000;
        return S_OK;
    }
    HRESULT SetPositions(LONGLONG* current, DWORD flags, LONGLONG*, DWORD stopFlags) override {
        // Only an absolute seek that leaves the stop position alone is recorded. Any other flags
        // still succeed, so a wrong seek shows up as a missing entry in seeks.
        if (flags == AM_SEEKING_AbsolutePositioning && stopFlags == AM_SEEKING_NoPositioning)
            g_record.seeks.push_back(*current);
        return S_OK;
    }
    HRESULT put_WindowStyle(LONG style) override {
        // The style must match exactly; an extra or missing bit is logged as "other style" and
        // breaks the expected order.
        return Log(style == (WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN) ? "style" : "other style");
    }
    HRESULT put_Owner(OAHWND) override { return Log("owner"); }
    HRESULT put_MessageDrain(OAHWND) override { return Log("drain"); }
    HRESULT put_AutoShow(LONG show) override { return Log(show == OAFALSE ? "no autoshow" : "autoshow"); }
    HRESULT SetWindowPosition(LONG l, LONG t, LONG w, LONG h) override {
        // The window call gives a size, the record keeps edges: top 60 with height 720 is stored
        // as bottom 780, which compares directly with the RECT given to Open.
        g_record.rect = {l, t, l + w, t + h};
        return Log("position");
    }
    HRESULT put_Visible(LONG v) override {
        // Kept so that get_Visible answers with the last value put.
        g_record.visible = v;
        return Log(v == OAFALSE ? "hide" : "show");
    }
    HRESULT get_Visible(LONG* v) override {
        *v = g_record.visible;
        return S_OK;
    }
    HRESULT put_Volume(LONG v) override {
        // Volumes go to their own list and not to calls, so the expected call orders need not say
        // when the volume is applied.
        g_record.volumes.push_back(v);
        return S_OK;
    }
    HRESULT get_Volume(LONG* v) override {
        *v = g_record.volumes.empty() ? 0 : g_record.volumes.back();
        return S_OK;
    }

private:
    static HRESULT Log(const char* what) {
        g_record.calls.push_back(what);
        return S_OK;
    }
    // Starts at 1 for the creator's own reference, which MakeRecordingGraph gives back.
    ULONG m_refs = 1;
};

// The class factory registered for CLSID_FilterGraph. The new graph has one reference,
// QueryInterface makes it two and Release leaves the caller's one; if the interface is refused,
// the same Release drops the count to zero and deletes the graph.
HRESULT MakeRecordingGraph(REFIID iid, void** out) {
    ++g_record.made;
    auto* g = new RecordingGraph;
    HRESULT hr = g->QueryInterface(iid, out);
    g->Release();
    return hr;
}

// Runs the sound manager's fixture with the recording graph registered as the filter graph class,
// both for players a test makes itself and for the one behind sound.
class MoviePlayer : public soundfx::SoundManager {
protected:
    void SetUp() override {
        // The record is global and would otherwise carry the previous test's calls and counts. The
        // class is registered before the base set-up runs, so a graph made from there on is a
        // recording one.
        g_record = Record{};
        gs::RegisterComClass(CLSID_FilterGraph, &MakeRecordingGraph);
        soundfx::SoundManager::SetUp();
    }
    void TearDown() override {
        // The base goes first, so that a graph still held by the sound manager is released before
        // alive is checked. The registration outlives the test, so the real factory is put back.
        soundfx::SoundManager::TearDown();
        gs::RegisterComClass(CLSID_FilterGraph, &gs::CreateFilterGraph);
        EXPECT_EQ(g_record.alive, 0);  // every graph was released
    }
    // A reference into the configuration singleton: what a test writes here is what the sound
    // manager reads.
    static SsSettings& Settings() { return CSsConfigManager::GetInstance()->GetSettings(); }
};

// The window is styled, owned and placed before it is shown, and the graph runs last. The second
// half opens a file that fails to render: Open gives 0 and the player does not count as playing.
TEST_F(MoviePlayer, OpensInItsOrderAndReleasesEverything) {
    CGsMoviePlayer player;
    const RECT rect{0, 60, 1280, 780};
    const DWORD before = timeGetTime();  // the virtual clock: the main thread's sleeps
    ASSERT_EQ(player.Open(nullptr, "C:\\game\\movie\\op.mkv", &rect), 1);
    EXPECT_EQ(g_record.calls, (std::vector<std::string>{"render", "style", "owner", "drain", "no autoshow", "position",
                                                        "show", "run"}));
    EXPECT_EQ(g_record.rect.top, 60);
    EXPECT_EQ(g_record.rect.bottom, 780);
    EXPECT_EQ(g_record.file, u"C:\\game\\movie\\op.mkv");
    // The graph is ready once built: the opening waits for nothing.
    EXPECT_EQ(timeGetTime() - before, 0u);
    EXPECT_EQ(player.IsPlaying(), 1);
    g_record.calls.clear();
    EXPECT_EQ(player.Stop(), 1);
    EXPECT_EQ(g_record.calls, std::vector<std::string>{"stop"});
    EXPECT_EQ(player.IsPlaying(), 0);
    EXPECT_EQ(g_record.alive, 0);

    g_record.renderResult = VFW_E_UNSUPPORTED_STREAM;
    EXPECT_EQ(player.Open(nullptr, "C:\\game\\movie\\bad.mkv", &rect), 0);
    EXPECT_EQ(player.IsPlaying(), 0);
}

// Show takes back one Hide and the count stops at zero: after two hides the first show leaves 1
// and the window hidden, the second leaves 0 and shows it, and a third stays at 0.
TEST_F(MoviePlayer, HidesAreCounted) {
    CGsMoviePlayer player;
    EXPECT_EQ(player.Hide(), 0);  // no video window
    EXPECT_EQ(player.Show(), 0);
    ASSERT_EQ(player.Open(nullptr, "C:\\m.mkv", nullptr), 1);
    const struct {
        char op;
        int count;
        int visible;
    } steps[] = {{'s', 0, 1}, {'h', 1, 0}, {'h', 2, 0}, {'s', 1, 0}, {'s', 0, 1}, {'s', 0, 1}, {'h', 1, 0}};
    int i = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(i++);
        EXPECT_EQ(s.op == 'h' ? player.Hide() : player.Show(), s.count);
        EXPECT_EQ(player.IsVisible(), s.visible);
    }
    // The last step left one hide open, so the 0 that follows shows that Stop resets the count.
    player.Stop();
    EXPECT_EQ(player.GetHideCount(), 0);
    EXPECT_EQ(player.IsVisible(), 0);
}

// The graph gets five times the player's volume, but nothing below -10000: -512 gives -2560, while
// -2048 would give -10240 and is clamped. Muted, it gets -10000 for either volume tried, and
// SetVolume still returns the value it was given.
TEST_F(MoviePlayer, VolumeIsFiveTimesClampedAndMuteSilences) {
    CGsMoviePlayer player;
    ASSERT_EQ(player.Open(nullptr, "C:\\m.mkv", nullptr), 1);
    const struct {
        int mute, volume;
        LONG given;
    } cases[] = {{0, 100, 0},        {0, 0, 0},          {0, -512, -2560}, {0, -1024, -5120},
                 {0, -2048, -10000}, {0, -3000, -10000}, {1, 0, -10000},   {1, -512, -10000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volume);
        player.SetMute(c.mute);
        EXPECT_EQ(player.SetVolume(c.volume), c.volume);
        EXPECT_EQ(g_record.volumes.back(), c.given);
    }
    g_record.volumes.clear();
    // The last case left the player muted at -512, so clearing the flag alone must put -2560.
    // Clearing it again changes nothing and adds no entry.
    player.SetMute(0);  // a change of the flag applies the volume again
    EXPECT_EQ(g_record.volumes, std::vector<LONG>{-2560});
    player.SetMute(0);
    EXPECT_EQ(g_record.volumes.size(), 1u);
}

TEST_F(MoviePlayer, AnEndedMoviePlaysUntilStoppedAndIsNotResumedAfter) {
    CGsMoviePlayer player;
    ASSERT_EQ(player.Open(nullptr, "C:\\m.mkv", nullptr), 1);
    EXPECT_EQ(player.Poll(), 1);  // no event
    // Each Poll takes one event. If it emptied the queue in one go, the first of the two polls
    // would already return 0.
    g_record.events = {0x0D, EC_COMPLETE};
    EXPECT_EQ(player.Poll(), 1);  // another event
    EXPECT_EQ(player.Poll(), 0);
    EXPECT_EQ(player.IsPlaying(), 1);
    player.Stop();
    EXPECT_EQ(player.IsPlaying(), 0);
    EXPECT_EQ(player.Poll(), 0);
    const int made = g_record.made;
    // Resume reports success with nothing to resume; the unchanged made count shows that no graph
    // was built for it.
    EXPECT_EQ(player.Resume(nullptr, 0, nullptr), 1);
    EXPECT_EQ(g_record.made, made);  // no graph
    EXPECT_EQ(player.IsPlaying(), 0);
}

TEST_F(MoviePlayer, ResumeGoesOnAtTheSuspendedPosition) {
    CGsMoviePlayer player;
    player.SetVolume(-100);
    ASSERT_EQ(player.Open(nullptr, "C:\\m.mkv", nullptr), 1);
    g_record.position = 12345678;
    // Suspend reads the position, then releases the graph but keeps the path, so Resume can build
    // a new graph, seek it and apply the volume again (-100 times five is -500).
    EXPECT_EQ(player.Suspend(nullptr, 0), 1);
    EXPECT_EQ(player.IsPlaying(), 0);
    EXPECT_EQ(g_record.alive, 0);
    EXPECT_EQ(player.GetPath(), "C:\\m.mkv");
    g_record.volumes.clear();
    const RECT rect{160, 0, 1120, 540};
    EXPECT_EQ(player.Resume(nullptr, 0, &rect), 1);
    EXPECT_EQ(player.IsPlaying(), 1);
    EXPECT_EQ(g_record.seeks, std::vector<LONGLONG>{12345678});
    EXPECT_EQ(g_record.rect.left, 160);
    EXPECT_EQ(g_record.volumes.back(), -500);
    // The saved point is used once: a resume after a plain release starts over.
    player.ReleaseGraph();
    player.Resume(nullptr, 0, &rect);
    EXPECT_EQ(g_record.seeks.size(), 1u);
    // A resume whose file has gone leaves no running graph (the failed one
    // goes with the next release).
    player.Suspend(nullptr, 0);
    g_record.renderResult = VFW_E_NOT_FOUND;
    g_record.calls.clear();
    player.Resume(nullptr, 0, &rect);
    EXPECT_EQ(player.IsPlaying(), 0);
    // Only "render" is logged: after the failure the window is not set up and the graph is not
    // run.
    EXPECT_EQ(g_record.calls, std::vector<std::string>{"render"});
    player.Stop();
    EXPECT_EQ(g_record.alive, 0);
}

// The settings' movie volume: master and effect volume, the music switch.
TEST_F(MoviePlayer, TheFrontEndsVolumeFollowsTheSettings) {
    // Full settings give 0. Lowering either volume from 10 to 5 costs 512, and master at 0 or the
    // music switched off gives -1024.
    const struct {
        int master, se, bgmOn;
        int volume;
    } cases[] = {{10, 10, 1, 0},
                 {10, 5, 1, -512},
                 {5, 10, 1, -512},
                 {0, 10, 1, -1024},
                 {10, 10, 0, -1024},
                 // Settings a script stored outside 0..10 saturate.
                 {INT32_MAX, 10, 1, INT32_MAX - 1024},
                 {INT32_MIN, INT32_MAX, 1, INT32_MIN},
                 {INT32_MAX, INT32_MIN, 1, INT32_MIN}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.master) + " " + std::to_string(c.se) + " " + std::to_string(c.bgmOn));
        Settings().MasterVolume = c.master;
        Settings().SeVolume = c.se;
        Settings().BgmOn = c.bgmOn;
        // No movie is open yet, so the result is read from the player, which keeps its volume
        // without a graph.
        sound->ApplyMovieVolume();
        EXPECT_EQ(sound->GetMoviePlayer()->GetVolume(), c.volume);
    }
    Settings().MasterVolume = Settings().SeVolume = 10;
    Settings().BgmOn = 1;
    ASSERT_EQ(sound->PlayMovie("op.mkv"), 1);
    EXPECT_EQ(g_record.volumes.back(), 0);
    sound->MuteMovie();
    EXPECT_EQ(g_record.volumes.back(), -10000);
    EXPECT_EQ(sound->StopMovie(), 1);
    EXPECT_EQ(sound->IsMoviePlaying(), 0);
    EXPECT_EQ(sound->StopMovie(), 1);  // also with nothing playing
}

// Only a plain name under the movie folder is opened; a cp932 name whose
// trail byte is 0x5C is a plain name.
TEST_F(MoviePlayer, ThePlayedNameStaysInTheMovieFolder) {
    const std::string longName(300, 'a');
    const struct {
        const char* name;
        int opens;
    } cases[] = {
        {"op.mkv", 1},  {"\x95\x5C.mkv", 1}, {"..\\x.mkv", 0}, {"a\\b.mkv", 0}, {"a/b.mkv", 0},
        {"C:x.mkv", 0}, {"..", 0},           {"", 0},          {"x\x95", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each name, so that a file left by the case before cannot pass for an
        // opening.
        g_record.file.clear();
        EXPECT_EQ(sound->PlayMovie(c.name), c.opens);
        EXPECT_EQ(g_record.file.empty(), c.opens == 0);
        sound->StopMovie();
    }
    EXPECT_EQ(sound->PlayMovie(longName.c_str()), 0);
    ASSERT_EQ(sound->PlayMovie("\x95\x5C.mkv"), 1);
    // The graph gets the name as UTF-16, so the two cp932 bytes 0x95 0x5C must arrive as one
    // character and not as a letter and a folder separator.
    EXPECT_TRUE(g_record.file.ends_with(u"\\movie\\表.mkv"));
}

}  // namespace
