// The worker that writes save slots: its queue, the write itself and the
// waits of the main thread.
#include "data/slot_writer.h"

#include <atomic>
#include <vector>

#include "data/local_data_body.h"
#include "gs/platform_ext.h"
#include "win32/kernel.h"

namespace {
// Shared by all writers, and atomic because workers and callers read it without holding m_mutex.
std::atomic<int> g_pace{0};
}

void CSsSlotWriter::SetPace(int pace) { g_pace = pace; }

CSsSlotWriter::~CSsSlotWriter() {
    {
        // Setting the flag under the mutex keeps the worker from missing it between testing its
        // condition and falling asleep.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_work.notify_all();
    // Not joinable when nothing was ever queued, since Enqueue starts the thread with the first
    // job.
    if (m_worker.joinable()) m_worker.join();
}

namespace {

bool WriteImage(const std::vector<uint8_t>& file, const std::string& enginePath, uint32_t* error) {
    // Stopping here keeps the old file from being replaced by one of no bytes.
    if (file.empty()) {
        if (error) *error = ERROR_WRITE_FAULT;
        return false;
    }
    if (!GsWriteFileAtomic(enginePath.c_str(), file.data(), file.size())) {
        if (error) *error = GetLastError();
        return false;
    }
    if (error) *error = ERROR_SUCCESS;
    return true;
}

}  // namespace

bool CSsSlotWriter::Write(const CSsLocalDataBody& body, uint8_t scramble, const std::string& enginePath,
                          uint32_t* error) {
    return WriteImage(SsLocalData::Build(body, scramble), enginePath, error);
}

bool CSsSlotWriter::WriteReleasing(CSsLocalDataBody* body, uint8_t scramble, const std::string& enginePath,
                                   uint32_t* error) {
    return WriteImage(SsLocalData::BuildReleasing(body, scramble), enginePath, error);
}

// A null body still gets a ticket; Run ends that job with ERROR_WRITE_FAULT.
int CSsSlotWriter::Queue(std::unique_ptr<CSsLocalDataBody> body, int slot, uint8_t scramble, std::string enginePath) {
    Job job;
    job.slot = slot;
    job.scramble = scramble;
    job.path = std::move(enginePath);
    job.body = std::move(body);
    return Enqueue(std::move(job));
}

int CSsSlotWriter::QueueFile(std::function<std::vector<uint8_t>()> build, int slot, std::string enginePath) {
    Job job;
    job.slot = slot;
    job.path = std::move(enginePath);
    job.file = std::move(build);
    job.isFile = true;
    return Enqueue(std::move(job));
}

// The running job counts towards the bound: with one body being written and three waiting, a
// fourth waiting body fits only after the worker pops the front.
int CSsSlotWriter::Enqueue(Job job) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Only the bodies count towards the bound: a file's image is small.
    if (job.body) m_ended.wait(lock, [this] { return BodiesQueued() < kMaxQueued; });
    // Number and push share one lock, so tickets rise in queue order. The copy is needed because
    // the job is moved away next.
    job.ticket = m_nextTicket++;
    const int ticket = job.ticket;
    m_queue.push_back(std::move(job));
    if (!m_worker.joinable()) m_worker = std::thread([this] { Run(); });
    lock.unlock();
    m_work.notify_one();
    if (g_pace < 0) {
        lock.lock();
        m_ended.wait(lock, [this, ticket] { return m_outcomes.count(ticket) != 0; });
    }
    return ticket;
}

void CSsSlotWriter::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // Queued writes are written even when the end is asked for.
        m_work.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        // The wait lets an empty queue through only when m_stop is set, so this is the worker's
        // one way out.
        if (m_queue.empty()) return;
        // The front job is the worker's while it runs: the main thread only
        // reads its ticket and slot, which do not change.
        Job& job = m_queue.front();
        // The job stays at the front, emptied of its body, so its slot and ticket still count as
        // busy during the write.
        std::unique_ptr<CSsLocalDataBody> body = std::move(job.body);
        std::function<std::vector<uint8_t>()> file = std::move(job.file);
        const std::string path = job.path;
        const uint8_t scramble = job.scramble;
        // The slow part runs unlocked, so callers can queue and poll meanwhile.
        lock.unlock();
        // A real pause (not the fake's virtual clock): the worker falls behind.
        if (const int pace = g_pace; pace > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pace));
        Outcome outcome;
        outcome.path = path;
        if (body)
            outcome.ok = WriteReleasing(body.get(), scramble, path, &outcome.error);
        else if (file)
            outcome.ok = WriteImage(file(), path, &outcome.error);
        else
            outcome.error = ERROR_WRITE_FAULT;
        // Freed before the pop lets a waiting Enqueue go on, so a finished body never adds to the
        // memory of those queued.
        body.reset();
        file = nullptr;
        lock.lock();
        // Outcome and pop happen under one lock, so Take never finds a finished ticket in neither
        // place.
        m_outcomes[m_queue.front().ticket] = std::move(outcome);
        m_queue.pop_front();
        // Waiters share this condition but wait for different things (a ticket, a slot, room, an
        // empty queue), so all must wake.
        m_ended.notify_all();
    }
}

bool CSsSlotWriter::Take(int ticket, bool wait, Outcome* out) {
    std::unique_lock<std::mutex> lock(m_mutex);
    auto queued = [this, ticket] {
        for (const Job& job : m_queue)
            if (job.ticket == ticket) return true;
        return false;
    };
    if (wait)
        m_ended.wait(lock, [&] { return !queued(); });
    else if (queued())
        return false;
    auto it = m_outcomes.find(ticket);
    Outcome outcome;
    if (it != m_outcomes.end()) {
        outcome = std::move(it->second);
        m_outcomes.erase(it);
    } else {
        // Neither queued nor finished means unknown or already taken; returning true with a
        // failure stops a caller from polling forever.
        outcome.error = ERROR_INVALID_PARAMETER;
    }
    if (out) *out = std::move(outcome);
    return true;
}

size_t CSsSlotWriter::BodiesQueued() const {
    size_t n = 0;
    // Tests isFile rather than body, because the running job's body has already been moved out.
    for (const Job& job : m_queue) n += job.isFile ? 0 : 1;
    return n;
}

bool CSsSlotWriter::SlotBusy(int slot) const {
    for (const Job& job : m_queue)
        if (job.slot == slot) return true;
    return false;
}

// SlotBusy expects the mutex held and std::mutex is not recursive, so outside callers come through
// this locking wrapper.
bool CSsSlotWriter::InFlight(int slot) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return SlotBusy(slot);
}

void CSsSlotWriter::WaitSlot(int slot) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_ended.wait(lock, [this, slot] { return !SlotBusy(slot); });
}

// Jobs that other threads add meanwhile prolong the wait.
void CSsSlotWriter::WaitAll() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_ended.wait(lock, [this] { return m_queue.empty(); });
}

size_t CSsSlotWriter::BodiesBusy() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return BodiesQueued();
}

size_t CSsSlotWriter::Busy() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.size();
}
