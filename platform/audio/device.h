// Where the mixer's passes go: the SDL audio device (its callback thread
// asks for passes), the null output (a seam thread renders and discards a
// pass every 10 ms, so voices still end on time without a device), or the
// manual output (no thread; tests pull passes). Under the fake the null
// output is the default, on the fake's clock. A device that goes away
// while playing hands over to the null output without a gap in the pass
// count; when SDL reports a new device the default one is tried again.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace gs::audio {

class Engine;

// Set by the fake: mastering voices made from now on use the manual output
// (only while the Fake that asked lives).
void RequestManualOutput();
bool ManualOutputRequested();

class Device {
public:
    enum class Mode { Manual, Sdl, Null };

    explicit Device(Engine* engine);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // The open device went away (SDL's removal event, or the fake).
    void Lost();
    // A new output device appeared.
    void Added();
    Mode GetMode();

private:
    static void Callback(void* self, uint8_t* stream, int length);
    static int Watch(void* self, void* event);
    void Run();
    bool OpenSdl();
    void CloseSdl();
    void StartThread();

    Engine* m_engine;
    std::mutex m_lock;
    std::condition_variable m_wake;
    Mode m_mode = Mode::Null;
    Mode m_origin = Mode::Null;
    bool m_stop = false;
    bool m_lost = false;
    bool m_added = false;
    bool m_sdlStarted = false;
    bool m_watching = false;
    std::atomic<uint32_t> m_sdlDevice{0};
    std::thread m_thread;
    uint32_t m_baseMs = 0;
    uint64_t m_baseFrames = 0;
    // Frames of the last pass not yet taken by the SDL callback.
    float m_fifo[960];
    int m_fifoPos = 480;
};

}  // namespace gs::audio
