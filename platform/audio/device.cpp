// The mixer's outputs: the SDL audio device, the null output on a seam
// thread, the manual output of the tests; the hand-over between them when
// the device goes away or a new one appears.
#include "audio/device.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "audio/mixer.h"
#include "core/clock.h"
#include "core/seam.h"
#include "win32/kernel.h"

namespace gs::audio {
namespace {

std::atomic<uint64_t> g_manualGeneration{0};
std::atomic<bool> g_manual{false};

// Said once per process each.
std::atomic<bool> g_saidSilent{false};
std::atomic<bool> g_saidLost{false};

// ALSA's library prints its own errors on stderr while SDL looks for a
// device (about sixteen lines without a sound card, before the game's own
// one): its error handler is silenced while SDL starts and opens the
// device. SDL loads the library by the same name, so this handle reaches
// the instance SDL uses.
class QuietAlsa {
public:
    QuietAlsa() {
        m_library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!m_library) return;
        m_set = reinterpret_cast<SetHandler>(dlsym(m_library, "snd_lib_error_set_handler"));
        if (m_set) m_set(&Silent);
    }
    ~QuietAlsa() {
        if (m_set) m_set(nullptr);  // the library's own handler again
        if (m_library) dlclose(m_library);
    }
    QuietAlsa(const QuietAlsa&) = delete;
    QuietAlsa& operator=(const QuietAlsa&) = delete;

private:
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    static void Silent(const char*, int, const char*, int, const char*, ...) {}
    void* m_library = nullptr;
    SetHandler m_set = nullptr;
};

uint32_t ClockMs() {
    // The fake's clock without its per-read advance, so the null output does
    // not move the clock it follows.
    return gs::clock::IsVirtual() ? gs::clock::Now() : timeGetTime();
}

}  // namespace

void RequestManualOutput() {
    g_manualGeneration = gs::seam::FakeGeneration();
    g_manual = true;
}

bool ManualOutputRequested() {
    return g_manual.load() && gs::seam::FakeActive() && g_manualGeneration.load() == gs::seam::FakeGeneration();
}

Device::Device(Engine* engine) : m_engine(engine) {
    if (ManualOutputRequested()) {
        m_mode = m_origin = Mode::Manual;
        return;
    }
    if (gs::seam::FakeActive()) {
        // Tests never open a real device: the null output on the fake's clock.
        std::lock_guard<std::mutex> hold(m_lock);
        m_mode = m_origin = Mode::Null;
        m_baseMs = ClockMs();
        StartThread();
        return;
    }
    m_origin = Mode::Sdl;
    QuietAlsa quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO | SDL_INIT_EVENTS) == 0) {
        m_sdlStarted = true;
        SDL_AddEventWatch(reinterpret_cast<SDL_EventFilter>(&Device::Watch), this);
        m_watching = true;
    }
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_sdlStarted && OpenSdl()) {
        m_mode = Mode::Sdl;
    } else {
        m_mode = Mode::Null;
        m_baseMs = ClockMs();
        m_baseFrames = 0;
        if (!g_saidSilent.exchange(true))
            std::fprintf(stderr, "ziza: no audio device (%s); the game runs silent\n",
                         m_sdlStarted ? SDL_GetError() : "audio not available");
    }
    StartThread();
}

Device::~Device() {
    if (m_watching) SDL_DelEventWatch(reinterpret_cast<SDL_EventFilter>(&Device::Watch), this);
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
    CloseSdl();
    if (m_sdlStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO | SDL_INIT_EVENTS);
}

void Device::StartThread() {
    if (!m_thread.joinable()) m_thread = std::thread([this] { Run(); });
}

bool Device::OpenSdl() {
    QuietAlsa quiet;
    SDL_AudioSpec want;
    std::memset(&want, 0, sizeof want);
    want.freq = kOutputRate;
    want.format = AUDIO_F32SYS;
    want.channels = kOutputChannels;
    want.samples = 512;
    want.callback = &Device::Callback;
    want.userdata = this;
    SDL_AudioSpec have;
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) return false;
    m_fifoPos = kPassFrames;
    m_sdlDevice = id;
    SDL_PauseAudioDevice(id, 0);
    return true;
}

void Device::CloseSdl() {
    SDL_AudioDeviceID id = m_sdlDevice.exchange(0);
    if (id != 0) SDL_CloseAudioDevice(id);
}

void Device::Callback(void* user, uint8_t* stream, int length) {
    Device* self = static_cast<Device*>(user);
    float* out = reinterpret_cast<float*>(stream);
    int frames = length / static_cast<int>(sizeof(float) * kOutputChannels);
    while (frames > 0) {
        if (self->m_fifoPos >= kPassFrames) {
            self->m_engine->RenderPass(self->m_fifo);
            self->m_fifoPos = 0;
        }
        int take = std::min(frames, kPassFrames - self->m_fifoPos);
        std::memcpy(out, self->m_fifo + self->m_fifoPos * kOutputChannels,
                    sizeof(float) * kOutputChannels * static_cast<size_t>(take));
        out += take * kOutputChannels;
        frames -= take;
        self->m_fifoPos += take;
    }
}

int Device::Watch(void* user, void* raw) {
    Device* self = static_cast<Device*>(user);
    const SDL_Event* event = static_cast<const SDL_Event*>(raw);
    if (event->type == SDL_AUDIODEVICEREMOVED && !event->adevice.iscapture &&
        event->adevice.which == self->m_sdlDevice.load() && self->m_sdlDevice.load() != 0)
        self->Lost();
    else if (event->type == SDL_AUDIODEVICEADDED && !event->adevice.iscapture)
        self->Added();
    return 1;
}

void Device::Lost() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_lost = true;
        StartThread();
    }
    m_wake.notify_all();
}

void Device::Added() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_added = true;
    }
    m_wake.notify_all();
}

Device::Mode Device::GetMode() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_mode;
}

void Device::Run() {
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_stop) {
        if (m_lost) {
            m_lost = false;
            if (m_mode != Mode::Null) {
                if (m_mode == Mode::Sdl) {
                    lock.unlock();
                    CloseSdl();  // SDL's thread no longer asks for passes
                    lock.lock();
                }
                m_mode = Mode::Null;
                m_baseMs = ClockMs();
                m_baseFrames = m_engine->FramesRendered();
                if (!g_saidLost.exchange(true))
                    std::fprintf(stderr, "ziza: the audio device went away; going on without sound\n");
            }
        }
        if (m_added) {
            m_added = false;
            if (m_mode == Mode::Null) {
                if (m_origin == Mode::Manual) {
                    m_mode = Mode::Manual;
                } else if (m_sdlStarted) {
                    // The device asks for passes from now on.
                    m_mode = Mode::Sdl;
                    if (OpenSdl()) {
                        std::fprintf(stderr, "ziza: an audio device is back; sound is on\n");
                    } else {
                        m_mode = Mode::Null;
                        m_baseMs = ClockMs();
                        m_baseFrames = m_engine->FramesRendered();
                    }
                }
            }
        }
        if (m_mode != Mode::Null) {
            m_wake.wait(lock, [this] { return m_stop || m_lost || m_added; });
            continue;
        }
        // Null output: the passes due by the clock, without a gap.
        const uint64_t due = m_baseFrames + static_cast<uint64_t>(ClockMs() - m_baseMs) / 10 * kPassFrames;
        lock.unlock();
        uint64_t rendered = m_engine->FramesRendered();
        if (due > rendered + 10u * kOutputRate) {
            // Far behind (the machine slept): go on from now.
            lock.lock();
            m_baseMs = ClockMs();
            m_baseFrames = rendered;
            lock.unlock();
        } else {
            while (rendered < due) {
                m_engine->RenderPass(nullptr);
                rendered += kPassFrames;
            }
        }
        lock.lock();
        m_wake.wait_for(lock, std::chrono::milliseconds(5), [this] { return m_stop || m_lost || m_added; });
    }
}

}  // namespace gs::audio
