// The writes of save slots in flight: a worker thread packs each queued body
// into its slot file's image and replaces the file atomically, one write
// after the other in the order they were queued. Each write owns its body,
// its scramble byte and the file's engine path; the worker touches only
// those and the file system. The main thread queues writes, asks for their
// outcome and waits for a slot, or for all of them, where it must.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CSsLocalDataBody;

class CSsSlotWriter {
public:
    // The outcome of one write: ok, else the GetLastError code of the
    // failure; the engine path it went to.
    struct Outcome {
        bool ok = false;
        uint32_t error = 0;
        std::string path;
    };
    // Bodies queued beyond this many wait for the oldest to end (each holds
    // its own copy of a body, some 2.5 MB).
    static constexpr size_t kMaxQueued = 4;

    CSsSlotWriter() = default;
    // Waits for every queued write, then ends the worker.
    ~CSsSlotWriter();
    CSsSlotWriter(const CSsSlotWriter&) = delete;
    CSsSlotWriter& operator=(const CSsSlotWriter&) = delete;

    // The whole write of one body, on the thread that calls it: the file
    // image (SsLocalData::Build) and its atomic replace. false and the error
    // when the image could not be made or the old file was kept.
    static bool Write(const CSsLocalDataBody& body, uint8_t scramble, const std::string& enginePath, uint32_t* error);

    // Queues the write of `body` into `slot`'s file; its ticket (> 0).
    int Queue(std::unique_ptr<CSsLocalDataBody> body, int slot, uint8_t scramble, std::string enginePath);
    // Queues the write of a whole file that `build` makes on the worker (an
    // empty image fails the write) under the key `slot` (the system files
    // have keys of their own below 0); its ticket (> 0).
    int QueueFile(std::function<std::vector<uint8_t>()> build, int slot, std::string enginePath);
    // true and the outcome once the ticket's write has ended (the ticket is
    // then forgotten; asking again gives a failure); false while it is
    // queued or running. `wait`: blocks until it has ended.
    bool Take(int ticket, bool wait, Outcome* out);
    // Blocks until no write of `slot` is queued or running.
    void WaitSlot(int slot);
    // Blocks until every queued write has ended.
    void WaitAll();
    // Writes queued or running; of them the writes of save bodies.
    size_t Busy();
    size_t BodiesBusy();
    // Whether a write of `slot` is queued or running.
    bool InFlight(int slot);

    // The pace of every writer's worker, for tests that show that nothing
    // depends on it: 0 as fast as it goes, > 0 that many milliseconds more
    // before each write, < 0 each write ended before Queue returns.
    static void SetPace(int pace);

private:
    // As Write, for a body that nothing reads after it (the queue's own):
    // each block's bytes go once gathered for the packing
    // (SsLocalData::BuildReleasing).
    static bool WriteReleasing(CSsLocalDataBody* body, uint8_t scramble, const std::string& enginePath,
                               uint32_t* error);

    struct Job {
        int ticket = 0;
        int slot = 0;
        uint8_t scramble = 0;
        std::string path;
        std::unique_ptr<CSsLocalDataBody> body;
        std::function<std::vector<uint8_t>()> file;  // a whole file's image, in place of a body
        bool isFile = false;
    };
    int Enqueue(Job job);

    void Run();
    bool SlotBusy(int slot) const;  // under m_mutex
    size_t BodiesQueued() const;    // under m_mutex: the writes of save bodies

    std::mutex m_mutex;
    std::condition_variable m_work;   // a job queued, or the end
    std::condition_variable m_ended;  // a job ended
    std::deque<Job> m_queue;          // the running job stays at the front
    std::map<int, Outcome> m_outcomes;
    int m_nextTicket = 1;
    bool m_stop = false;
    std::thread m_worker;
};
