// Worker threads and locks: CGsThread runs a repeated step on its own
// thread until told to stop; CGsCritical is a re-entrant lock behind
// IGsSyncObject; CGsAutoLock holds one for a scope.
#pragma once

#include <atomic>

#include "win32/kernel.h"

class CGsThread {
public:
    CGsThread();
    // A derived class stops its thread in its own destructor (Stop()),
    // before its members go: by the time this destructor runs, a worker
    // still stepping would call into a half-destroyed object. One that was
    // not stopped aborts the program with a message; one that ended by
    // itself is let go quietly.
    virtual ~CGsThread();

    virtual int ThreadStep(unsigned threadId) = 0;  // one iteration; 0 ends the loop
    virtual int ThreadInit(unsigned threadId);      // 1; 0 ends the thread before the loop
    virtual int ThreadHook();                       // spare hook, returns 1
    virtual void Start();                           // no effect while a thread exists
    virtual int Stop();                             // waits for the end; 1
    virtual int SetRunning();                       // running = 1; 1

    // The worker's wait between steps: ms on the clock, or less when Stop()
    // is asked meanwhile, so that a stop never waits out a worker's rest.
    // 1 when the whole time passed.
    int Rest(DWORD ms);

    bool IsRunning() const { return m_running.load() != 0; }
    bool IsAlive() const { return m_alive.load() != 0; }
    bool HasThread() const { return m_thread != nullptr; }
    unsigned ThreadId() const { return m_threadId; }

    CGsThread(const CGsThread&) = delete;
    CGsThread& operator=(const CGsThread&) = delete;

protected:
    static unsigned ThreadEntry(void* object);

    // Shared by the owner's thread and the worker.
    std::atomic<int> m_running{0};
    std::atomic<int> m_alive{0};
    unsigned m_threadId = 0;
    HANDLE m_thread = nullptr;
    HANDLE m_wake = nullptr;  // set by Stop(): ends a Rest()
};

class IGsSyncObject {
public:
    virtual int Enter() = 0;  // 1
    virtual int Leave() = 0;  // 1

protected:
    ~IGsSyncObject() = default;
};

class CGsCritical : public IGsSyncObject {
public:
    CGsCritical();
    virtual ~CGsCritical();
    int Enter() override;
    int Leave() override;
    virtual int Reserved();  // returns 0

    CGsCritical(const CGsCritical&) = delete;
    CGsCritical& operator=(const CGsCritical&) = delete;

private:
    CRITICAL_SECTION m_section;
};

class CGsAutoLock {
public:
    explicit CGsAutoLock(IGsSyncObject* sync) : m_sync(sync) {
        if (m_sync != nullptr) m_sync->Enter();
    }
    ~CGsAutoLock() {
        if (m_sync != nullptr) m_sync->Leave();
    }
    CGsAutoLock(const CGsAutoLock&) = delete;
    CGsAutoLock& operator=(const CGsAutoLock&) = delete;

private:
    IGsSyncObject* m_sync;
};
