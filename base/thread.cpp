#include "base/thread.h"

#include <cstdio>
#include <cstdlib>

#include "win32/crt.h"

CGsThread::CGsThread() = default;

CGsThread::~CGsThread() {
    if (m_thread != nullptr && m_alive.load() != 0) {
        std::fprintf(stderr,
                     "ziza: a worker thread still ran when its object was destroyed: "
                     "its class must call Stop() in its own destructor\n");
        std::abort();
    }
    CGsThread::Stop();  // a worker that ended by itself: its handle
    if (m_wake != nullptr) CloseHandle(m_wake);
}

int CGsThread::ThreadInit(unsigned) { return 1; }

int CGsThread::ThreadHook() { return 1; }

void CGsThread::Start() {
    if (m_thread != nullptr) {
        if (m_alive.load() != 0) return;  // its worker still runs
        // The worker ended by itself: let its thread go and start a new one.
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
        m_thread = nullptr;
    }
    if (m_wake == nullptr)
        m_wake = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    else
        ResetEvent(m_wake);
    m_running = 1;
    m_alive = 1;
    unsigned id = 0;
    uintptr_t handle = _beginthreadex(nullptr, 0, &CGsThread::ThreadEntry, this, 0, &id);
    if (handle == 0) {
        m_running = 0;
        m_alive = 0;
        return;
    }
    m_threadId = id;
    m_thread = reinterpret_cast<HANDLE>(handle);
}

int CGsThread::Stop() {
    if (m_thread == nullptr) return 1;
    m_running = 0;
    if (m_wake != nullptr) SetEvent(m_wake);
    // From the worker itself only the flag can be cleared; the owner's Stop
    // then waits and closes the handle.
    if (GetCurrentThreadId() == m_threadId) return 1;
    // Timed waits of 30 ms, each followed by 100 ms of sleep, about 4 s in all.
    int count = 0;
    while (WaitForSingleObject(m_thread, 30) == WAIT_TIMEOUT) {
        Sleep(100);
        if (++count > 30) {
            // The caller relies on the thread being gone: wait for it.
            std::fprintf(stderr, "ziza: a worker thread did not stop in time; waiting for it\n");
            WaitForSingleObject(m_thread, INFINITE);
            break;
        }
    }
    CloseHandle(m_thread);
    m_thread = nullptr;
    return 1;
}

int CGsThread::Rest(DWORD ms) {
    if (m_wake == nullptr) {
        Sleep(ms);
        return 1;
    }
    return WaitForSingleObject(m_wake, ms) == WAIT_TIMEOUT ? 1 : 0;
}

int CGsThread::SetRunning() {
    m_running = 1;
    return 1;
}

unsigned CGsThread::ThreadEntry(void* object) {
    CGsThread* self = static_cast<CGsThread*>(object);
    unsigned id = GetCurrentThreadId();
    if (self->ThreadInit(id) != 0) {
        while (self->m_running.load() != 0 && self->ThreadStep(id) != 0) {
        }
    }
    self->m_alive = 0;
    return 0;
}

CGsCritical::CGsCritical() { InitializeCriticalSection(&m_section); }

CGsCritical::~CGsCritical() { DeleteCriticalSection(&m_section); }

int CGsCritical::Enter() {
    EnterCriticalSection(&m_section);
    return 1;
}

int CGsCritical::Leave() {
    LeaveCriticalSection(&m_section);
    return 1;
}

int CGsCritical::Reserved() { return 0; }
