// The message queue. PeekMessageA returns the first of: the oldest posted
// message; the next translated back-end event (with due auto-repeats and the
// signal's WM_ENDSESSION); one WM_PAINT for a window whose paint is pending;
// WM_QUIT after PostQuitMessage; else FALSE (the engine runs a frame).
#include <atomic>
#include <cstring>
#include <map>
#include <string>

#include "core/window_state.h"
#include "gs/platform_ext.h"
#include "movie/movie_pump.h"
#include "ui/dialog_host.h"
#include "win32/dialog.h"
#include "win32/kernel.h"

namespace gs::win {

namespace {

// Swapped back to 0 by the Pump that takes it, so one request makes at most one WM_ENDSESSION. It
// is atomic because RaiseQuitSignal writes it from a signal handler.
std::atomic<int> g_quitSignal{0};
// Set by the first quit signal and kept: the quit it asks for is under way.
std::atomic<int> g_quitSignalled{0};

// The filter shared by both queues: a null hwnd accepts any window, and the range 0,0 accepts any
// message. Otherwise both ends of the range are included.
bool Matches(const MSG& m, HWND hwnd, UINT lo, UINT hi) {
    if (hwnd && m.hwnd != hwnd) return false;
    if (lo == 0 && hi == 0) return true;
    return m.message >= lo && m.message <= hi;
}

// A message stamped with the seam's time.
MSG TimedMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG m{};
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = SeamNow();
    return m;
}

}  // namespace

// Unlike posted messages, which leave lPrivate 0, these also carry ModifierBits() as it stood when
// the message was made.
MSG MakeMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG m = TimedMessage(hwnd, message, wParam, lParam);
    m.lPrivate = ModifierBits();
    return m;
}

namespace {

// Reads the back end's events into translated messages.
void Pump() {
    State& s = S();
    Backend* b = CurrentBackend();
    b->BeforePump();
    // Reading and clearing in one step keeps a signal that arrives in between from being lost; it
    // is left for the next pump.
    if (g_quitSignal.exchange(0)) {
        HWND main = MainWindow();
        if (main) s.input.push_back(MakeMessage(main, WM_ENDSESSION, TRUE, 0));
    }
    std::vector<Event> events;
    b->Poll(&events);
    for (const Event& ev : events) {
        HWND target = WindowOfBackendId(ev.window);
        if (target) TranslateEvent(ev, target);
    }
    QueueDueRepeats(MainWindow());
    gs::movie::Pump();  // the movie's newly due picture
}

// Hands out the oldest match and steps over the rest, which keep their order. Without remove the
// message stays, so the next peek finds it again.
template <class Queue>
bool Take(Queue& q, LPMSG msg, HWND hwnd, UINT lo, UINT hi, bool remove) {
    for (auto it = q.begin(); it != q.end(); ++it) {
        if (!Matches(*it, hwnd, lo, hi)) continue;
        *msg = *it;
        if (remove) q.erase(it);
        return true;
    }
    return false;
}

}  // namespace

// Called from the signal handler, so it does nothing but store to atomics; taking a lock or
// building a message here could deadlock. The lasting flag is set first, so a Pump that sees the
// request finds QuitSignalled already true.
void RaiseQuitSignal() {
    g_quitSignalled.store(1);
    g_quitSignal.store(1);
}

bool QuitSignalled() { return g_quitSignalled.load() != 0; }

void ForgetQuitSignal() {
    g_quitSignal.store(0);
    g_quitSignalled.store(0);
}

// The low four bits of type select the button set, the higher ones icons and the like. MB_YESNO
// with MB_ICONQUESTION is 0x24, and 0x24 & 0x0F is 4, MB_YESNO, so the answer is IDNO.
int QuitAnswer(UINT type) {
    switch (type & 0x0F) {
        case MB_OKCANCEL:
            return IDCANCEL;
        case MB_YESNO:
            return IDNO;
        default:
            return IDOK;
    }
}

void PumpEvents() { Pump(); }

}  // namespace gs::win

using namespace gs::win;

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove) {
    if (!msg) return FALSE;
    State& s = S();
    CurrentBackend();
    bool rm = (remove & PM_REMOVE) != 0;
    {
        // The lock covers just the search. It must be released before Pump, because a handler run
        // there may call PostMessageA, which takes the same non-recursive mutex.
        std::lock_guard<std::mutex> lock(s.postedLock);
        if (Take(s.posted, msg, hwnd, filterMin, filterMax, rm)) return TRUE;
    }
    // The back end is polled only when the earlier translated input is used up.
    if (s.input.empty()) Pump();
    {
        // A handler run by the pump (the fake's scheduled actions) may post.
        std::lock_guard<std::mutex> lock(s.postedLock);
        if (Take(s.posted, msg, hwnd, filterMin, filterMax, rm)) return TRUE;
    }
    if (Take(s.input, msg, hwnd, filterMin, filterMax, rm)) return TRUE;
    bool paintWanted = (filterMin == 0 && filterMax == 0) || (WM_PAINT >= filterMin && WM_PAINT <= filterMax);
    if (paintWanted) {
        for (auto& w : s.windows) {
            if (w->destroyed || !w->paintPending) continue;
            if (hwnd && hwnd != w.get()) continue;
            // A peek without PM_REMOVE leaves the paint pending, so it is reported again.
            if (rm) w->paintPending = false;
            *msg = MakeMessage(w.get(), WM_PAINT, 0, 0);
            return TRUE;
        }
    }
    // Reached only when neither queue nor a paint had a match, so work already queued comes before
    // the quit. The message range is not consulted here, but a peek bound to one window does not
    // get WM_QUIT.
    if (s.quitPending && !hwnd) {
        if (rm) s.quitPending = false;
        *msg = MakeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(s.quitCode), 0);
        return TRUE;
    }
    std::memset(msg, 0, sizeof(*msg));
    // Only a removing peek over all windows that found nothing counts as idle; a mere look or a
    // peek for one window must not trigger the back end's idle work.
    if (rm && !hwnd) {
        CurrentBackend()->QueueEmpty();
        CurrentBackend()->IdleTurn();
    }
    return FALSE;
}

// Waits by polling about once a millisecond. msg must not be null: PeekMessageA answers FALSE to
// that each time, and the loop would not end.
BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    while (!PeekMessageA(msg, hwnd, filterMin, filterMax, PM_REMOVE)) Sleep(1);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

BOOL GsQuitSignalled(void) { return QuitSignalled() ? TRUE : FALSE; }  // no WM_CHAR is made

// The handle is checked again here because the window may have gone since the message was queued.
// Without a valid window or a procedure the message is dropped with 0.
LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg) return 0;
    HWND__* w = Valid(msg->hwnd);
    if (!w || !w->proc) return 0;
    return w->proc(w, msg->message, msg->wParam, msg->lParam);
}

// A null hwnd is accepted and makes a message for no window; any other handle must be valid. The
// time is that of posting, not of retrieval.
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    State& s = S();
    if (hwnd && !Valid(hwnd)) return FALSE;
    MSG m = TimedMessage(hwnd, message, wParam, lParam);
    std::lock_guard<std::mutex> lock(s.postedLock);
    s.posted.push_back(m);
    return TRUE;
}

// Runs the window procedure at once on the caller's stack, past both queues. ItemMessage is asked
// first, and what it handles never reaches a procedure.
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (gs::ui::ItemMessage(hwnd, message, wParam, lParam)) return 1;
    HWND__* w = Valid(hwnd);
    if (!w || !w->proc) return 0;
    return w->proc(w, message, wParam, lParam);
}

// Queues nothing: PeekMessageA makes WM_QUIT from these fields later. A second call before then
// replaces the exit code.
void PostQuitMessage(int exitCode) {
    State& s = S();
    s.quitPending = true;
    s.quitCode = exitCode;
}

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
    HWND__* w = Valid(hwnd);
    switch (message) {
        case WM_NCCREATE:
            return TRUE;
        case WM_SYSCOMMAND:
            if (!w) return 0;
            // The low four bits of a system command are not part of its number: 0xF063 & 0xFFF0 is
            // 0xF060, SC_CLOSE.
            if ((wParam & 0xFFF0) == SC_MINIMIZE)
                CurrentBackend()->Minimise(w->backendId);
            else if ((wParam & 0xFFF0) == SC_CLOSE)
                SendMessageA(hwnd, WM_CLOSE, 0, 0);
            return 0;
        case WM_PAINT:
            // Ends the request for a window that does no painting of its own; otherwise a paint
            // peeked without removal would stay pending.
            if (w) w->paintPending = false;
            return 0;
        default:
            return 0;
    }
}

// Numbers are given in order of first use: the first name gets 0xC000, the second 0xC001. The size
// is read before the insertion, and a known name returns its old number.
UINT RegisterWindowMessageA(LPCSTR name) {
    static std::map<std::string, UINT> ids;
    if (!name) return 0;
    auto it = ids.find(name);
    if (it != ids.end()) return it->second;
    UINT id = 0xC000 + static_cast<UINT>(ids.size());
    ids[name] = id;
    return id;
}

// A version no wheel message is registered for.
DWORD GetVersion(void) { return 0; }
