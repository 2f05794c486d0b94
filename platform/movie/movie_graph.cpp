// The filter graph: one object with the graph, control, event, seeking,
// video-window and audio interfaces, built for one movie file. Running, a
// worker thread (or, under the fake's synchronous decode, the pump itself)
// decodes a few pictures ahead (no more) and keeps the sound voice fed, each
// sample at its time; the pump on the main thread shows each picture once
// when it is due, stretched into the video window's rectangle with black
// bars around it. The clock is the sound voice's samples played; the seam
// clock when there is no sound, and from the last sample on while the sound
// has run out before the pictures. EC_COMPLETE follows the last picture and
// the last sound, EC_ERRORABORT a fatal decoding error.
//
// A graph let go in the middle of its movie leaves its open file, the
// picture it shows, the pictures decoded ahead and the sound not yet played
// behind for a few seconds: a new graph for the same file set to the same
// position (a switch between window and full screen lets the graph go and
// builds a new one) goes on with them, without opening the file again or
// decoding from a key frame.
#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "audio/mixer.h"
#include "core/com.h"
#include "core/com_object.h"
#include "core/present_backend.h"
#include "core/seam.h"
#include "gs/platform_ext.h"
#include "movie/movie_file.h"
#include "movie/movie_pump.h"
#include "ui/dialog_host.h"
#include "ui/dialog_view.h"
#include "win32/directshow.h"
#include "win32/kernel.h"
#include "win32/window.h"

namespace gs::movie {

namespace {

constexpr IID kIidUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr int64_t kSecond = 10000000;
constexpr size_t kChunkFrames = kAudioRate / 10;       // sound is submitted in 100-ms buffers
constexpr size_t kWorkerPictures = 3;                  // the worker keeps this many ahead
constexpr size_t kHeldPictures = kWorkerPictures + 1;  // and holds no more decoded pictures
constexpr int64_t kSoundAhead = kSecond * 3 / 10;      // and this much sound
constexpr int64_t kSyncSoundAhead = kSecond / 4;
// The reader looks this far past the end of the sound for more of it (a
// file may carry its sound late), and counts the sound as run out once it
// is further past it than kSoundSlack.
constexpr int64_t kSoundLookahead = 2 * kSecond;
constexpr int64_t kSoundSlack = kSecond / 10;
// Reading on for a picture decodes the sound it meets, but never while this
// much of it waits to play (the sound may outlast the pictures by far).
constexpr int64_t kMaxSoundQueued = 5 * kSecond;
// The sound's last sample is taken to have played when the voice was last
// seen playing plus what it had left then, if that is no more than this
// long ago; else when it was seen to have run out.
constexpr int64_t kLastSampleSlack = kSecond / 50;
// The longest gap between two pictures (unless the movie's stated length
// reaches further: a picture held for long), or the sound's start and the
// clock; a time stamp beyond is damaged.
constexpr int64_t kMaxLeap = 5 * kSecond;
constexpr int64_t kNoTime = MovieFile::kNoTime;
// What a graph let go leaves behind waits this long for a new graph, which
// takes it over when set within kKeptReach of where the old one stood.
constexpr uint32_t kKeptMs = 3000;
constexpr int64_t kKeptReach = kSecond / 10;

std::atomic<int> g_shown{0};
std::atomic<int> g_heldPeak{0};

struct SyncFlag {
    uint64_t generation = 0;
    bool on = false;
};
SyncFlag& Sync() {
    static SyncFlag flag;
    return flag;
}

class Graph;
std::mutex& GraphsLock() {
    static std::mutex lock;
    return lock;
}
std::vector<Graph*>& Graphs() {
    static std::vector<Graph*> graphs;
    return graphs;
}

int64_t SamplesToTime(uint64_t samples) { return static_cast<int64_t>(samples * kSecond / kAudioRate); }

// The file of a graph let go in the middle of its movie, where it stood,
// and what it had decoded and not yet played.
struct Kept {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    uint32_t keptMs = 0;
    uint64_t generation = 0;
    std::unique_ptr<MovieFile> file;
    int64_t position = 0;
    std::deque<Picture> pictures;  // the one shown at the position first
    std::vector<int16_t> sound;    // not yet played
    int64_t soundTime = kNoTime;   // of its first sample
    bool inputEnded = false;
    int64_t lastEnd = 0;
    int64_t lastTime = 0;
};
std::mutex& KeptLock() {
    static std::mutex lock;
    return lock;
}
std::unique_ptr<Kept>& KeptSlot() {
    static std::unique_ptr<Kept> slot;
    return slot;
}
// What waits in the slot, when it is still for `path` (null: none for it;
// anything else in the slot goes).
std::unique_ptr<Kept> TakeKept(const std::string* path, const struct stat* st) {
    std::unique_ptr<Kept> k;
    {
        std::lock_guard<std::mutex> hold(KeptLock());
        k = std::move(KeptSlot());
    }
    if (!k) return nullptr;
    const bool fresh = timeGetTime() - k->keptMs <= kKeptMs && k->generation == gs::seam::FakeGeneration();
    if (fresh && path && st && *path == k->path && st->st_dev == k->device && st->st_ino == k->inode) return k;
    return nullptr;  // freed here, outside the lock
}
void PutKept(std::unique_ptr<Kept> k) {
    std::unique_ptr<Kept> old;
    std::lock_guard<std::mutex> hold(KeptLock());
    old = std::move(KeptSlot());
    KeptSlot() = std::move(k);
}
// Lets go of what waits too long (at each pump).
void ExpireKept() {
    {
        std::lock_guard<std::mutex> hold(KeptLock());
        const std::unique_ptr<Kept>& k = KeptSlot();
        if (!k || (timeGetTime() - k->keptMs <= kKeptMs && k->generation == gs::seam::FakeGeneration())) return;
    }
    TakeKept(nullptr, nullptr);
    malloc_trim(0);  // as when a graph goes
}

// A line on stderr for a movie the game goes on without (or without its
// sound), once a process for each file and reason.
void Say(const std::string& line) {
    static std::mutex lock;
    static std::set<std::string> said;
    {
        std::lock_guard<std::mutex> hold(lock);
        if (!said.insert(line).second) return;
    }
    std::fprintf(stderr, "ziza: movie %s\n", line.c_str());
}

class Graph final : public IGraphBuilder,
                    public IMediaControl,
                    public IMediaEvent,
                    public IMediaSeeking,
                    public IVideoWindow,
                    public IBasicAudio {
public:
    Graph() = default;
    ~Graph() {
        Halt();
        if (m_file && m_stoppedOnce && !m_fatal && !m_endPosted && !m_kept) Keep();
        ReleaseVoice();
        if (m_texture) gs::present::Current()->DestroyTexture(m_texture);
    }

    // --- IUnknown ---
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid == IID_IGraphBuilder || iid == kIidUnknown)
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
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        ULONG left = --m_refs;
        if (left == 0) {
            delete this;
            // The decoder's pictures and tables were freed into the heaps of
            // its threads, which keep freed pages: they go back to the system
            // now, not at the end of the game.
            malloc_trim(0);
        }
        return left;
    }

    // --- IGraphBuilder ---
    HRESULT RenderFile(LPCWSTR file, LPCWSTR playList) override {
        if (!file || playList) return E_INVALIDARG;
        if (m_file) return VFW_E_WRONG_STATE;
        char engine[1024];
        if (WideCharToMultiByte(CP_ACP, 0, file, -1, engine, sizeof engine, nullptr, nullptr) <= 0)
            return VFW_E_NOT_FOUND;
        std::string path;
        if (!GsEnginePathToLinux(engine, &path)) return VFW_E_NOT_FOUND;
        struct stat st {};
        const bool there = stat(path.c_str(), &st) == 0;
        m_kept = TakeKept(there ? &path : nullptr, &st);
        if (m_kept) {
            // The file stands where the graph let go left it.
            m_file = std::move(m_kept->file);
        } else {
            // The fake's synchronous decode keeps to one thread, as the runs
            // it repeats were made with.
            std::string why;
            m_file = MovieFile::Open(path, SynchronousDecode() ? 1 : 0, &why);
            if (!m_file) {
                Say(path + " is not played: " + why);
                return VFW_E_UNSUPPORTED_STREAM;
            }
            if (!m_file->SoundRefused().empty()) Say(path + " plays without its sound: " + m_file->SoundRefused());
        }
        if (!m_file) return VFW_E_UNSUPPORTED_STREAM;
        m_path = path;
        m_device = st.st_dev;
        m_inode = st.st_ino;
        return S_OK;
    }

    // --- IMediaControl ---
    HRESULT Run() override {
        if (!m_file) return VFW_E_WRONG_STATE;
        if (m_running) return S_OK;
        if (m_kept && !m_stoppedOnce) {
            // A file taken over from a graph let go: where it starts is
            // settled at the first pump, so that a position set before then
            // goes on with what that graph had decoded.
            m_position = 0;
            m_beginPending = true;
            m_running = true;
            Join();
            return S_OK;
        }
        if (m_stoppedOnce) Reposition(m_position);  // a run after a stop goes on from there
        m_running = true;
        Join();
        Begin();
        return S_OK;
    }
    HRESULT Stop() override {
        if (!m_running) return S_OK;
        m_position = Clock();
        Halt();
        if (m_voice) m_voice->Stop(0, 0);
        m_stoppedOnce = true;
        return S_OK;
    }

    // --- IMediaEvent ---
    HRESULT GetEvent(LONG* code, LONG_PTR* p1, LONG_PTR* p2, LONG) override {
        if (!code || !p1 || !p2) return E_POINTER;
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_events.empty()) return E_ABORT;
        *code = m_events.front();
        m_events.pop_front();
        *p1 = 0;
        *p2 = 0;
        return S_OK;
    }
    HRESULT FreeEventParams(LONG, LONG_PTR, LONG_PTR) override { return S_OK; }

    // --- IMediaSeeking ---
    HRESULT GetPositions(LONGLONG* current, LONGLONG* stop) override {
        if (!m_file) return VFW_E_WRONG_STATE;
        const int64_t duration = m_file->Duration();
        int64_t now = m_running ? Clock() : m_position;
        now = std::max<int64_t>(0, duration > 0 ? std::min(now, duration) : now);
        if (current) *current = now;
        if (stop) *stop = duration;
        return S_OK;
    }
    HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG*, DWORD stopFlags) override {
        if (!m_file) return VFW_E_WRONG_STATE;
        if ((stopFlags & 3) != AM_SEEKING_NoPositioning) return E_INVALIDARG;
        if ((currentFlags & 3) == AM_SEEKING_NoPositioning) return S_OK;
        if ((currentFlags & 3) != AM_SEEKING_AbsolutePositioning || !current) return E_INVALIDARG;
        const bool running = m_running;
        if (running) Stop();
        if (!Reposition(std::max<int64_t>(0, *current))) return E_FAIL;
        m_stoppedOnce = false;
        if (running) return Run();
        return S_OK;
    }

    // --- IVideoWindow ---
    HRESULT put_WindowStyle(LONG) override { return S_OK; }
    HRESULT put_Owner(OAHWND owner) override {
        m_owner = reinterpret_cast<HWND>(owner);
        return S_OK;
    }
    HRESULT put_MessageDrain(OAHWND) override { return S_OK; }
    HRESULT put_AutoShow(LONG) override { return S_OK; }
    HRESULT SetWindowPosition(LONG left, LONG top, LONG width, LONG height) override {
        if (width < 0 || height < 0) return E_INVALIDARG;
        m_rect = {left, top, left + width, top + height};
        return S_OK;
    }
    HRESULT put_Visible(LONG visible) override {
        const bool show = visible != OAFALSE;
        if (show && !m_visible) m_showAgain = true;
        m_visible = show;
        return S_OK;
    }
    HRESULT get_Visible(LONG* visible) override {
        if (!visible) return E_POINTER;
        *visible = m_visible ? OATRUE : OAFALSE;
        return S_OK;
    }

    // --- IBasicAudio ---
    HRESULT put_Volume(LONG volume) override {
        if (volume < -10000 || volume > 0) return E_INVALIDARG;
        m_volume = volume;
        if (m_voice) m_voice->SetVolume(Gain(), 0);
        return S_OK;
    }
    HRESULT get_Volume(LONG* volume) override {
        if (!volume) return E_POINTER;
        *volume = m_volume;
        return S_OK;
    }

    // --- the pump (main thread) ---
    void PumpOnce() {
        if (m_beginPending) {
            // Run without a position set: the movie starts over.
            m_beginPending = false;
            Reposition(0);
            Begin();
        }
        if (SynchronousDecode()) Fill(kSyncSoundAhead, 1);
        Picture due;
        bool have = false;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            // The sound decoded keeps going out as the voice plays it,
            // also once nothing more is decoded.
            if (!m_pendingSound.empty()) SubmitSoundLocked();
            const int64_t now = ClockLocked();
            while (!m_pictures.empty() && m_pictures.front().time <= now) {
                if (have) m_file->Recycle(std::move(due.pixels));  // overtaken before it was shown
                due = std::move(m_pictures.front());
                m_pictures.pop_front();
                have = true;
            }
            if (!m_endPosted) {
                if (m_fatal) {
                    m_events.push_back(EC_ERRORABORT);
                    m_endPosted = true;
                } else if (m_inputEnded && m_pictures.empty() && SoundDryLocked() && now >= m_lastEnd) {
                    m_events.push_back(EC_COMPLETE);
                    m_endPosted = true;
                }
            }
        }
        if (m_running) m_wake.notify_one();
        if (have) {
            Upload(due);
            // The picture shown stays, for a graph that takes over from this one.
            if (!m_current.pixels.empty()) m_file->Recycle(std::move(m_current.pixels));
            m_current = std::move(due);
            ++g_shown;
        }
        if ((have || m_showAgain) && m_visible && m_texture) {
            m_showAgain = false;
            if (gs::ui::OpenDialogs().empty() && DrawInto()) gs::present::Current()->Present(m_owner);
        }
    }

private:
    float Gain() const { return m_volume <= -10000 ? 0.0f : static_cast<float>(std::pow(10.0, m_volume / 2000.0)); }

    // Joins the pump's list (running).
    void Join() {
        {
            std::lock_guard<std::mutex> hold(GraphsLock());
            Graphs().push_back(this);
        }
        GsDialogHostSetBackground([this] { return DrawInto(); });
    }

    // Starts the sound, the clock at m_base and the decoding (running).
    void Begin() {
        StartSound();
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_seamClock = m_voice == nullptr;
            m_seamFrom = m_base;
            m_seamMs = timeGetTime();
            m_segmentTime = m_base;
            m_segmentSamples = m_soundSubmitted;
            m_soundPlaced = false;
            m_voiceSeen = false;
        }
        if (!SynchronousDecode()) {
            m_quit = false;
            m_worker = std::thread([this] { Work(); });
        }
    }

    // Stops decoding and leaves the pump's list.
    void Halt() {
        if (!m_running) return;
        m_beginPending = false;
        if (m_worker.joinable()) {
            {
                std::lock_guard<std::mutex> hold(m_lock);
                m_quit = true;
            }
            m_wake.notify_all();
            m_worker.join();
        }
        m_running = false;
        {
            std::lock_guard<std::mutex> hold(GraphsLock());
            auto& list = Graphs();
            list.erase(std::remove(list.begin(), list.end(), this), list.end());
        }
        GsDialogHostSetBackground(nullptr);
    }

    void StartSound() {
        if (!m_file->HasAudio()) return;
        if (!m_voice) {
            WAVEFORMATEX f{};
            f.wFormatTag = WAVE_FORMAT_PCM;
            f.nChannels = 2;
            f.nSamplesPerSec = kAudioRate;
            f.wBitsPerSample = 16;
            f.nBlockAlign = 4;
            f.nAvgBytesPerSec = kAudioRate * 4;
            gs::audio::WithActiveEngine([&](gs::audio::Engine* engine) {
                IXAudio2SourceVoice* voice = nullptr;
                if (engine && engine->CreateSourceVoice(&voice, &f, 0, 2.0f, nullptr, nullptr, nullptr) == S_OK) {
                    static_cast<gs::audio::SourceVoice*>(voice)->SetPastMaster(true);
                    m_voice = voice;
                }
            });
            if (!m_voice) return;
            m_voice->SetVolume(Gain(), 0);
        }
        m_voice->Start(0, 0);
    }

    void ReleaseVoice() {
        if (m_voice) m_voice->DestroyVoice();
        m_voice = nullptr;
        std::lock_guard<std::mutex> hold(m_lock);
        m_sound.clear();
        m_pendingSound.clear();
        m_soundSubmitted = 0;
    }

    // Seeks to `time` (decoding and dropping up to it as pictures arrive)
    // with a new, empty sound voice; the clock starts there.
    bool Reposition(int64_t time) {
        ReleaseVoice();
        std::unique_ptr<Kept> kept = std::move(m_kept);
        std::lock_guard<std::mutex> hold(m_lock);
        for (Picture& p : m_pictures) m_file->Recycle(std::move(p.pixels));
        m_pictures.clear();
        if (!m_current.pixels.empty()) m_file->Recycle(std::move(m_current.pixels));
        m_current = Picture{};
        if (kept && time >= kept->position - kKeptReach && time <= kept->position + kKeptReach) {
            // Where the graph let go stood: its pictures and its sound go on.
            m_pictures = std::move(kept->pictures);
            m_pendingSound = std::move(kept->sound);
            m_pendingTime = kept->soundTime;
            if (m_pendingSound.empty()) m_pendingTime = kNoTime;
            m_base = time;
            m_position = time;
            m_dropBefore = time;
            m_soundPlaced = false;
            m_readTime = m_file->ReadTime();
            m_soundEnd = m_file->SoundEnd();
            m_readEnded = m_file->ReadEnded();
            m_backlogFull = m_file->BacklogFull();
            m_picturesEnded = m_file->PicturesEnded();
            m_inputEnded = kept->inputEnded;
            m_fatal = false;
            m_endPosted = false;
            m_lastEnd = kept->lastEnd;
            m_lastTime = kept->lastTime;
            m_events.clear();
            return true;
        }
        if (kept)
            for (Picture& p : kept->pictures) m_file->Recycle(std::move(p.pixels));
        if (!m_file->Seek(time)) return false;
        m_base = time;
        m_position = time;
        m_dropBefore = time;
        m_soundPlaced = false;
        m_readTime = kNoTime;
        m_soundEnd = kNoTime;
        m_readEnded = false;
        m_backlogFull = false;
        m_picturesEnded = false;
        m_inputEnded = false;
        m_fatal = false;
        m_endPosted = false;
        m_lastEnd = 0;
        m_lastTime = time;
        m_events.clear();
        return true;
    }

    // Leaves the file, the picture shown, the pictures decoded ahead and the
    // sound not yet played (the voice stopped) for a graph that takes over.
    void Keep() {
        auto k = std::make_unique<Kept>();
        k->path = m_path;
        k->device = m_device;
        k->inode = m_inode;
        k->keptMs = timeGetTime();
        k->generation = gs::seam::FakeGeneration();
        k->position = m_position;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            if (!m_current.pixels.empty()) k->pictures.push_back(std::move(m_current));
            for (Picture& p : m_pictures) k->pictures.push_back(std::move(p));
            m_pictures.clear();
            uint64_t played = m_soundSubmitted;
            if (m_voice) {
                XAUDIO2_VOICE_STATE st{};
                m_voice->GetState(&st);
                played = std::min<uint64_t>(st.SamplesPlayed, m_soundSubmitted);
            }
            // The submitted buffers still queued end at m_soundSubmitted; the
            // samples of them not played lead the sound kept.
            size_t unplayed = static_cast<size_t>(m_soundSubmitted - played) * 2;
            size_t queued = 0;
            for (const std::vector<int16_t>& b : m_sound) queued += b.size();
            unplayed = std::min(unplayed, queued);
            size_t skip = queued - unplayed;
            for (const std::vector<int16_t>& b : m_sound) {
                const size_t from = std::min(skip, b.size());
                k->sound.insert(k->sound.end(), b.begin() + static_cast<ptrdiff_t>(from), b.end());
                skip -= from;
            }
            if (unplayed > 0)
                k->soundTime = m_segmentTime + SamplesToTime(played - m_segmentSamples);
            else if (m_soundPlaced)
                k->soundTime = m_segmentTime + SamplesToTime(m_soundSubmitted - m_segmentSamples);
            else
                k->soundTime = m_pendingTime;
            k->sound.insert(k->sound.end(), m_pendingSound.begin(), m_pendingSound.end());
            m_pendingSound.clear();
            k->inputEnded = m_inputEnded;
            k->lastEnd = m_lastEnd;
            k->lastTime = m_lastTime;
        }
        k->file = std::move(m_file);
        PutKept(std::move(k));
    }

    // --- the clock (m_lock held) ---
    // Every sample decoded has played.
    bool SoundDryLocked() {
        if (!m_voice) return true;
        if (!m_pendingSound.empty()) return false;
        XAUDIO2_VOICE_STATE st{};
        m_voice->GetState(&st);
        return st.SamplesPlayed >= m_soundSubmitted;
    }
    // The reader has read past the end of the sound decoded (or all of the
    // file, or as far as it may): no sound comes for now. A reader that
    // falls behind has not.
    bool SoundPastLocked() const {
        if (m_readEnded || m_backlogFull) return true;
        return m_readTime != kNoTime && m_readTime > std::max(m_soundEnd, m_dropBefore) + kSoundSlack;
    }
    int64_t ClockLocked() {
        if (!m_running || m_beginPending) return m_position;
        if (!m_seamClock) {
            XAUDIO2_VOICE_STATE st{};
            m_voice->GetState(&st);
            const int64_t voiceTime = m_segmentTime + SamplesToTime(st.SamplesPlayed - m_segmentSamples);
            if (st.SamplesPlayed < m_soundSubmitted) {
                m_voiceSeen = true;
                m_voiceSeenMs = timeGetTime();
                m_voiceSeenTime = voiceTime;
                return voiceTime;
            }
            if (!m_pendingSound.empty() || !SoundPastLocked()) return voiceTime;
            // The sound has run out before the pictures: the seam clock goes
            // on from its last sample, until more sound comes.
            m_seamClock = true;
            m_soundPlaced = false;
            const int64_t last = m_segmentTime + SamplesToTime(m_soundSubmitted - m_segmentSamples);
            m_seamMs = timeGetTime();
            m_seamFrom = last;
            if (m_voiceSeen) {
                const int64_t since = static_cast<int64_t>(m_seamMs - m_voiceSeenMs) * 10000 - (last - m_voiceSeenTime);
                if (since > 0 && since <= kLastSampleSlack) m_seamFrom = last + since;
            }
        }
        return m_seamFrom + static_cast<int64_t>(timeGetTime() - m_seamMs) * 10000;
    }
    int64_t Clock() {
        std::lock_guard<std::mutex> hold(m_lock);
        return ClockLocked();
    }

    // --- decoding ---
    struct Wants {
        bool pictures = false;
        bool sound = false;
        bool Any() const { return pictures || sound; }
    };
    // What must be decoded to keep `ahead` pictures and `soundAhead` of
    // sound queued (m_lock held). Pictures are decoded only while fewer than
    // kHeldPictures are held; the sound is read on regardless (the video
    // packets wait undecoded) until the backlog is full.
    Wants WantsLocked(int64_t soundAhead, size_t ahead) {
        Wants w;
        if (m_inputEnded || m_fatal) return w;
        const int64_t now = ClockLocked();
        while (m_pictures.size() >= 2 && m_pictures[1].time <= now) {
            m_file->Recycle(std::move(m_pictures.front().pixels));  // overtaken before it was shown
            m_pictures.pop_front();
        }
        size_t n = 0;
        for (const Picture& p : m_pictures)
            if (p.time > now) ++n;
        w.pictures = n < ahead && m_pictures.size() < kHeldPictures && !m_picturesEnded;
        if (m_voice) {
            XAUDIO2_VOICE_STATE st{};
            m_voice->GetState(&st);
            const int64_t queued = SamplesToTime(m_soundSubmitted + m_pendingSound.size() / 2 -
                                                 std::min<uint64_t>(st.SamplesPlayed, m_soundSubmitted));
            if (queued >= kMaxSoundQueued) w.pictures = false;
            w.sound = !m_readEnded && (w.pictures || !m_backlogFull) && queued < soundAhead &&
                      (m_readTime == kNoTime || m_readTime <= std::max(m_soundEnd, now) + kSoundLookahead);
        }
        return w;
    }

    // Decodes until enough is ahead (the pump's synchronous mode).
    void Fill(int64_t soundAhead, size_t pictures) {
        for (int steps = 0; steps < 10000; ++steps) {
            Wants w;
            {
                std::lock_guard<std::mutex> hold(m_lock);
                w = WantsLocked(soundAhead, pictures);
            }
            if (!w.Any()) return;
            Step(w.pictures);
        }
    }

    void Work() {
        for (;;) {
            Wants w;
            {
                std::unique_lock<std::mutex> hold(m_lock);
                while (!m_quit && !(w = WantsLocked(kSoundAhead, kWorkerPictures)).Any())
                    m_wake.wait_for(hold, std::chrono::milliseconds(5));
                if (m_quit) return;
            }
            Step(w.pictures);
        }
    }

    // One decoding step and the hand-over of what it made.
    void Step(bool wantPictures) {
        std::vector<Picture> pictures;
        std::vector<int16_t> sound;
        MovieFile::Step s = m_file->Decode(&pictures, &sound, wantPictures);
        std::lock_guard<std::mutex> hold(m_lock);
        m_readTime = m_file->ReadTime();
        m_soundEnd = m_file->SoundEnd();
        m_readEnded = m_file->ReadEnded();
        m_backlogFull = m_file->BacklogFull();
        m_picturesEnded = m_file->PicturesEnded();
        for (Picture& p : pictures) {
            // Damaged time stamps neither go back before the start nor leap
            // far ahead (the movie would never end).
            if (p.time < 0) p.time = 0;
            if (p.time > Reach(m_lastTime)) p.time = m_lastTime + m_file->FrameDuration();
            m_lastTime = std::max(m_lastTime, p.time);
            // It shows until its own end where its packet tells it (the
            // last picture of a variable rate), no further than a picture
            // may lie ahead.
            const int64_t end =
                p.time + (p.duration > 0 ? std::min(p.duration, Reach(p.time) - p.time) : m_file->FrameDuration());
            if (end <= m_dropBefore) {
                m_file->Recycle(std::move(p.pixels));
                continue;
            }
            m_lastEnd = std::max(m_lastEnd, end);
            m_pictures.push_back(std::move(p));
        }
        const int held = static_cast<int>(m_pictures.size());
        for (int peak = g_heldPeak.load(); held > peak && !g_heldPeak.compare_exchange_weak(peak, held);) {
        }
        if (!sound.empty() && m_voice) {
            if (m_pendingSound.empty()) m_pendingTime = m_file->SoundTime();
            m_pendingSound.insert(m_pendingSound.end(), sound.begin(), sound.end());
        }
        if (s == MovieFile::Step::Fatal) m_fatal = true;
        if (s == MovieFile::Step::End) m_inputEnded = true;
        SubmitSoundLocked();
    }

    // The latest time a picture may lie at after one at `time`.
    int64_t Reach(int64_t time) const {
        return std::max(time + kMaxLeap, m_file->StatedDuration() + m_file->FrameDuration());
    }

    void SubmitSoundLocked() {
        if (!m_voice) return;
        XAUDIO2_VOICE_STATE st{};
        m_voice->GetState(&st);
        while (m_sound.size() > st.BuffersQueued) m_sound.pop_front();  // ended buffers
        // A short last buffer goes out once no more sound comes for now.
        bool all = SoundPastLocked();
        if (!m_soundPlaced && !m_pendingSound.empty()) {
            // Sample n of the sound plays at its first sample's time + n /
            // rate: what lies before the clock (before the start or the
            // target of a seek, or late after the sound ran out) is dropped,
            // a gap up to its time is silent.
            const int64_t now = ClockLocked();
            const int64_t late = now - (m_pendingTime == kNoTime ? now : m_pendingTime);
            if (late > 0) {
                const size_t drop =
                    std::min(m_pendingSound.size(), static_cast<size_t>(late * kAudioRate / kSecond) * 2);
                m_pendingSound.erase(m_pendingSound.begin(), m_pendingSound.begin() + static_cast<ptrdiff_t>(drop));
                if (m_pendingSound.empty()) return;
            } else if (late < 0) {
                // (A damaged time stamp leaps no further than a picture may.)
                const int64_t gap = std::min(-late, kMaxLeap);
                m_pendingSound.insert(m_pendingSound.begin(), static_cast<size_t>(gap * kAudioRate / kSecond) * 2, 0);
            }
            m_soundPlaced = true;
            if (m_seamClock) {
                // The voice's clock again, from where the seam clock is.
                m_seamClock = false;
                m_voiceSeen = false;
                m_segmentTime = now;
                m_segmentSamples = m_soundSubmitted;
                all = true;
            }
        }
        while (m_pendingSound.size() >= kChunkFrames * 2 || (all && !m_pendingSound.empty())) {
            if (m_sound.size() + 1 >= gs::audio::kMaxQueuedBuffers) return;
            const size_t n = std::min(m_pendingSound.size(), kChunkFrames * 2);
            m_sound.emplace_back(m_pendingSound.begin(), m_pendingSound.begin() + static_cast<ptrdiff_t>(n));
            m_pendingSound.erase(m_pendingSound.begin(), m_pendingSound.begin() + static_cast<ptrdiff_t>(n));
            const std::vector<int16_t>& chunk = m_sound.back();
            XAUDIO2_BUFFER b{};
            b.AudioBytes = static_cast<UINT32>(chunk.size() * 2);
            b.pAudioData = reinterpret_cast<const BYTE*>(chunk.data());
            if (m_voice->SubmitSourceBuffer(&b, nullptr) != S_OK) {
                m_sound.pop_back();
                continue;
            }
            m_soundSubmitted += chunk.size() / 2;
        }
    }

    // --- showing ---
    void Upload(const Picture& p) {
        gs::present::Backend* b = gs::present::Current();
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (m_texture && (m_textureWidth != p.width || m_textureHeight != p.height)) {
                b->DestroyTexture(m_texture);
                m_texture = nullptr;
            }
            if (!m_texture) {
                m_texture = b->CreateTexture(m_owner, p.width, p.height, false);
                m_textureWidth = p.width;
                m_textureHeight = p.height;
            }
            if (!m_texture) return;
            void* bits = nullptr;
            int pitch = 0;
            if (b->Lock(m_texture, nullptr, &bits, &pitch)) {
                for (int y = 0; y < p.height; ++y)
                    std::copy_n(
                        p.pixels.data() + static_cast<size_t>(y) * p.pitch, p.width,
                        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(bits) + static_cast<ptrdiff_t>(y) * pitch));
                b->Unlock(m_texture);
                return;
            }
            b->DestroyTexture(m_texture);  // its renderer was made anew
            m_texture = nullptr;
        }
    }

    // Black, and the last picture in the rectangle; false without one.
    bool DrawInto() {
        if (!m_texture || !m_visible || !m_owner || !IsWindow(m_owner)) return false;
        RECT client{};
        GetClientRect(m_owner, &client);
        if (client.right <= 0 || client.bottom <= 0) return false;
        gs::present::Backend* b = gs::present::Current();
        b->Clear(m_owner, 0xFF000000u);
        RECT dst = m_rect;
        if (dst.right <= dst.left || dst.bottom <= dst.top) dst = client;
        b->Stretch(m_owner, m_texture, RECT{0, 0, m_textureWidth, m_textureHeight}, dst, client.right, client.bottom,
                   true);
        return true;
    }

    std::atomic<ULONG> m_refs{1};
    std::unique_ptr<MovieFile> m_file;
    std::string m_path;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    std::unique_ptr<Kept> m_kept;  // taken over with the file, until placed

    // Main thread only.
    bool m_running = false;
    bool m_stoppedOnce = false;
    bool m_beginPending = false;  // running, its start settled at the first pump
    Picture m_current;            // the picture shown
    HWND m_owner = nullptr;
    RECT m_rect{0, 0, 0, 0};
    bool m_visible = false;
    bool m_showAgain = false;
    LONG m_volume = 0;
    gs::present::Texture* m_texture = nullptr;
    int m_textureWidth = 0;
    int m_textureHeight = 0;
    std::thread m_worker;
    IXAudio2SourceVoice* m_voice = nullptr;

    // Shared with the worker, under m_lock.
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_quit = false;
    std::deque<Picture> m_pictures;
    std::deque<std::vector<int16_t>> m_sound;  // submitted buffers, oldest first
    std::vector<int16_t> m_pendingSound;       // not yet a whole buffer
    uint64_t m_soundSubmitted = 0;             // frames, since the voice was made
    // The clock: the voice's samples played since m_segmentSamples, from
    // m_segmentTime; or the seam clock from m_seamFrom at m_seamMs.
    bool m_seamClock = true;
    int64_t m_seamFrom = 0;
    uint32_t m_seamMs = 0;
    int64_t m_segmentTime = 0;
    uint64_t m_segmentSamples = 0;
    bool m_soundPlaced = false;  // the pending sound was put at its time
    // When the voice was last seen with samples left, and its clock then.
    bool m_voiceSeen = false;
    uint32_t m_voiceSeenMs = 0;
    int64_t m_voiceSeenTime = 0;
    int64_t m_pendingTime = 0;  // the first pending sample's time, until then
    // Where the reader stood after its last step.
    int64_t m_readTime = kNoTime;
    int64_t m_soundEnd = kNoTime;
    bool m_readEnded = false;
    bool m_backlogFull = false;
    bool m_picturesEnded = false;
    int64_t m_base = 0;
    int64_t m_position = 0;
    int64_t m_dropBefore = 0;
    int64_t m_lastEnd = 0;
    int64_t m_lastTime = 0;
    bool m_inputEnded = false;
    bool m_fatal = false;
    bool m_endPosted = false;
    std::deque<LONG> m_events;
};

}  // namespace

void Pump() {
    ExpireKept();
    std::vector<Graph*> graphs;
    {
        std::lock_guard<std::mutex> hold(GraphsLock());
        graphs = Graphs();
    }
    for (Graph* g : graphs) {
        g->AddRef();
        g->PumpOnce();
        g->Release();
    }
}

void SetSynchronousDecode(bool on) {
    Sync().generation = gs::seam::FakeGeneration();
    Sync().on = on;
}

bool SynchronousDecode() {
    const SyncFlag& f = Sync();
    return f.on && gs::seam::FakeActive() && f.generation == gs::seam::FakeGeneration();
}

int PicturesShown() { return g_shown.load(); }

int PicturesHeldPeak() { return g_heldPeak.load(); }

}  // namespace gs::movie

HRESULT gs::CreateFilterGraph(REFIID iid, void** out) {
    auto* graph = new gs::movie::Graph();
    HRESULT hr = graph->QueryInterface(iid, out);
    graph->Release();
    return hr;
}
