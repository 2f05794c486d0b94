// The queue's order, accelerators, windows, monitors, full screen and
// message boxes of the windowing seam.
#include <csignal>
#include <string>
#include <vector>

#include "gs/platform_ext.h"
#include "win32/dialog.h"
#include "win32/resource.h"
#include "window_fixture.h"

namespace {

// Runs the windowing seam through ordinary Win32 calls, with keys, exposes, signals, displays and
// box answers supplied by gsfake. Most tests inject something, pump with Drain, and compare the
// messages the window received, in order, with what is expected. The fixture shares its window
// `hwnd` and the record `got` with the tests; sent messages show up in `got` without any pumping.
// Later groups check accelerator matching, display geometry and full screen, then message boxes
// and window creation, where the plain TESTs set up their own gsfake::Fake before any Win32 call.
constexpr UINT kA = WM_USER + 1;
constexpr UINT kB = WM_USER + 2;

// Drops the parameters so that a whole sequence can be compared with one vector; tests that care
// about wParam read the Got entries themselves.
std::vector<UINT> Kinds(const std::vector<Got>& v) {
    std::vector<UINT> out;
    for (const Got& g : v) out.push_back(g.message);
    return out;
}

class MessageOrder : public WindowSeamTest {};

TEST_F(MessageOrder, PostedThenInputThenPaintThenQuit) {
    PostMessageA(hwnd, kA, 0, 0);
    gsfake::Key('A', true);
    gsfake::Expose();
    PostQuitMessage(3);
    // Everything comes before the first FALSE, in this order.
    auto got = Drain();
    std::vector<UINT> want = {kA, WM_KEYDOWN, WM_PAINT, WM_QUIT};
    EXPECT_EQ(Kinds(got), want);
    // The quit message is part of what Drain returns, and it carries the exit code given to
    // PostQuitMessage.
    EXPECT_EQ(got.back().wParam, 3u);
}

TEST_F(MessageOrder, MessagePostedByAHandlerComesBeforeWaitingInput) {
    // The handler runs while kA is being dispatched, when the key is already waiting. kB still
    // overtakes the key because posted messages rank ahead of input whatever their time of
    // arrival. The test for kA keeps kB from posting itself again without end.
    onMessage = [this](UINT m) {
        if (m == kA) PostMessageA(hwnd, kB, 0, 0);
    };
    PostMessageA(hwnd, kA, 0, 0);
    gsfake::Key('A', true);
    std::vector<UINT> want = {kA, kB, WM_KEYDOWN};
    EXPECT_EQ(Kinds(Drain()), want);
}

TEST_F(MessageOrder, ExposesCoalesceIntoOnePaint) {
    gsfake::Expose();
    gsfake::Expose();
    gsfake::Expose();
    // An invalidation from the program merges into the same pending paint as the three exposes.
    // The second Drain shows that handling the paint also clears the pending state.
    InvalidateRect(hwnd, nullptr, TRUE);
    EXPECT_EQ(Only(Drain(), {WM_PAINT}).size(), 1u);
    EXPECT_TRUE(Drain().empty());
}

TEST_F(MessageOrder, EventsArrivingWhileQuitIsPendingComeFirst) {
    // The quit is requested first but delivered last: it waits until nothing else is left, so
    // input arriving in the meantime is not lost.
    PostQuitMessage(0);
    gsfake::Key('B', true);
    gsfake::MouseButton(1, true);
    std::vector<UINT> want = {WM_KEYDOWN, WM_LBUTTONDOWN, WM_QUIT};
    EXPECT_EQ(Kinds(Drain()), want);
}

TEST_F(MessageOrder, SignalDeliversEndSessionNext) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(sig);
        gsfake::Signal(sig);
        // Draining inside the loop keeps the signals apart, so each must produce exactly one
        // message by itself.
        auto got = Drain();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].message, static_cast<UINT>(WM_ENDSESSION));
        EXPECT_EQ(got[0].wParam, static_cast<WPARAM>(TRUE));
    }
    // A signal other than the three above produces no message.
    gsfake::Signal(SIGUSR1);
    EXPECT_TRUE(Drain().empty());
}

TEST_F(MessageOrder, CloseRequestIsWmCloseAndSendIsSynchronous) {
    gsfake::CloseRequest();
    EXPECT_EQ(Kinds(Drain()), std::vector<UINT>{WM_CLOSE});
    // No Drain follows: the window procedure has run by the time SendMessageA returns. The count
    // of one also relies on the earlier Drain having left no WM_CLOSE behind in `got`.
    SendMessageA(hwnd, kA, 7, 8);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].wParam, 7u);
}

TEST_F(MessageOrder, DestroyWindowSendsItsMessagesAndDropsQueuedOnes) {
    PostMessageA(hwnd, kA, 0, 0);
    gsfake::Key('C', true);
    MSG m;
    // The peek leaves kA in place and brings the key into the queue, so DestroyWindow has both a
    // posted message and an input message to drop.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));  // the key is translated now
    // Cleared so that the comparison below sees only what DestroyWindow sends itself,
    // synchronously and in this order.
    got.clear();
    ASSERT_TRUE(DestroyWindow(hwnd));
    std::vector<UINT> want = {WM_DESTROY, WM_NCDESTROY};
    EXPECT_EQ(Kinds(got), want);
    got.clear();
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(PostMessageA(hwnd, kA, 0, 0));
}

TEST_F(MessageOrder, DefWindowProcMinimisesAndCloses) {
    // The default procedure answers SC_CLOSE by sending WM_CLOSE at once, so both are recorded
    // without pumping. No WM_DESTROY follows, so the window is still there to be minimised below.
    SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(Kinds(got), (std::vector<UINT>{WM_SYSCOMMAND, WM_CLOSE}));
    PostMessageA(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    Drain();
    EXPECT_TRUE(IsIconic(hwnd));
}

// --- accelerator table 104 ---------------------------------------------------

struct AccelCase {
    const char* name;
    std::vector<int> modifiers;  // held while `key` is pressed
    int key;
    int command;      // WM_COMMAND id expected, 0 none
    // Each row sets either `command` or `keyMessage`, not both: a matched key is swallowed by the
    // table, an unmatched one passes through.
    UINT keyMessage;  // the key-down that reaches the window, 0 none
};

class Accelerators : public WindowSeamTest {
protected:
    void SetUp() override {
        // The base set-up comes first because the system menu below is taken from its `hwnd`.
        WindowSeamTest::SetUp();
        table = LoadAcceleratorsA(GsModuleHandle(), MAKEINTRESOURCEA(104));
        ASSERT_NE(table, nullptr);
        // An accelerator whose id is in the system menu arrives as WM_SYSCOMMAND instead of
        // WM_COMMAND. The Shift+F1 test depends on this entry being present.
        InsertMenuA(GetSystemMenu(hwnd, FALSE), 0, MF_BYPOSITION | MF_STRING, 40024, "about");
    }
    // Presses `key` with the modifiers held, then releases all.
    std::vector<Got> Press(const std::vector<int>& modifiers, int key) {
        // Modifiers go down before the key because the match looks at what is held at that moment.
        for (int m : modifiers) gsfake::Key(m, true);
        gsfake::Key(key, true);
        // Drained before anything is released, so the result holds the key-downs, including those
        // of the modifiers, and what the table made of them.
        auto got = Drain(table);
        gsfake::Key(key, false);
        for (int m : modifiers) gsfake::Key(m, false);
        // Throws away the messages of the releases, so the next case starts with an empty queue
        // and no key held.
        Drain(table);
        return got;
    }
    HACCEL table = nullptr;
};

// A match needs the modifiers to be exact, so an extra one defeats it: Alt+F4 gives 40002, but
// Ctrl+Alt+F4 reaches the window as WM_SYSKEYDOWN. Unmatched keys arrive as WM_SYSKEYDOWN when Alt
// is held, otherwise as WM_KEYDOWN.
TEST_F(Accelerators, TableMatchesKeysWithTheirExactModifiers) {
    const AccelCase cases[] = {
        {"F5", {}, VK_F5, 40009, 0},
        {"Shift+F5", {VK_SHIFT}, VK_F5, 0, WM_KEYDOWN},
        {"Alt+F5", {VK_MENU}, VK_F5, 0, WM_SYSKEYDOWN},
        {"S", {}, 'S', 40015, 0},
        {"Ctrl+S", {VK_CONTROL}, 'S', 0, WM_KEYDOWN},
        {"Alt+Enter", {VK_MENU}, VK_RETURN, 40009, 0},
        {"Enter", {}, VK_RETURN, 0, WM_KEYDOWN},
        {"Alt+F4", {VK_MENU}, VK_F4, 40002, 0},
        {"F4", {}, VK_F4, 0, WM_KEYDOWN},
        {"K", {}, 'K', 40022, 0},
        {"F1", {}, VK_F1, 40104, 0},
        {"F2", {}, VK_F2, 40105, 0},
        {"F3", {}, VK_F3, 40008, 0},
        {"F8", {}, VK_F8, 40011, 0},
        {"T", {}, 'T', 40013, 0},
        {"L", {}, 'L', 40016, 0},
        {"R", {}, 'R', 40018, 0},
        {"A", {}, 'A', 40020, 0},
        {"Z", {}, 'Z', 40125, 0},
        {"Ctrl+Alt+F4", {VK_CONTROL, VK_MENU}, VK_F4, 0, WM_SYSKEYDOWN},
        {"Shift+Alt+Enter", {VK_SHIFT, VK_MENU}, VK_RETURN, 0, WM_SYSKEYDOWN},
        {"Ctrl+K", {VK_CONTROL}, 'K', 0, WM_KEYDOWN},
        {"Shift+Z", {VK_SHIFT}, 'Z', 0, WM_KEYDOWN},
        {"Ctrl+F1", {VK_CONTROL}, VK_F1, 0, WM_KEYDOWN},
    };
    for (const AccelCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = Press(c.modifiers, c.key);
        auto commands = Only(got, {WM_COMMAND});
        if (c.command) {
            ASSERT_EQ(commands.size(), 1u);
            EXPECT_EQ(LOWORD(commands[0].wParam), c.command);
            // A high word of 1 marks a command that came from an accelerator; a menu choice would
            // have 0.
            EXPECT_EQ(HIWORD(commands[0].wParam), 1);
        } else {
            EXPECT_TRUE(commands.empty());
        }
        bool keySeen = false;
        for (const Got& g : got) {
            // Comparing wParam with the case's key skips the modifiers' own key-downs, such as the
            // one for VK_SHIFT in Shift+F5.
            if ((g.message == WM_KEYDOWN || g.message == WM_SYSKEYDOWN) && g.wParam == static_cast<WPARAM>(c.key)) {
                keySeen = true;
                EXPECT_EQ(g.message, c.keyMessage);
            }
        }
        EXPECT_EQ(keySeen, c.keyMessage != 0);
    }
}

TEST_F(Accelerators, ShiftF1IsTheAboutKey) {
    auto got = Press({VK_SHIFT}, VK_F1);
    EXPECT_TRUE(Only(got, {WM_COMMAND}).empty());
    auto sys = Only(got, {WM_SYSCOMMAND});
    ASSERT_EQ(sys.size(), 1u);
    EXPECT_EQ(sys[0].wParam, 40024u);
}

TEST_F(Accelerators, AutoRepeatedKeyDownsNeverMatch) {
    gsfake::Key('S', true);
    int commands = 0, repeats = 0;
    // The key stays down for 63 rounds of 16 ms. The first Drain comes before any time passes and
    // sees the real press, which becomes the single command; later key-downs are repeats.
    for (int ms = 0; ms < 1000; ms += 16) {
        for (const Got& g : Drain(table)) {
            if (g.message == WM_COMMAND) ++commands;
            if (g.message == WM_KEYDOWN) ++repeats;
        }
        gsfake::Advance(16);
    }
    EXPECT_EQ(commands, 1);
    EXPECT_GT(repeats, 10);  // the repeats reach the window as key-downs
}

TEST(AcceleratorResources, UnknownTableOrModuleGivesNull) {
    gsfake::Fake fake;
    EXPECT_EQ(LoadAcceleratorsA(GsModuleHandle(), MAKEINTRESOURCEA(105)), nullptr);
    // The address of a local stands for a foreign module: table 104 exists, but not under that
    // handle.
    int other = 0;
    EXPECT_EQ(LoadAcceleratorsA(reinterpret_cast<HINSTANCE>(&other), MAKEINTRESOURCEA(104)), nullptr);
}

// --- monitors and full screen ---------------------------------------------------

class Displays : public WindowSeamTest {};

TEST_F(Displays, MetricsAndMonitorsFollowTheDisplays) {
    // A second display left of and above the primary.
    gsfake::SetDisplays({gsfake::MakeDisplay(0, 0, 1920, 1080), gsfake::MakeDisplay(-1280, -200, 1280, 1024)});
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
    EXPECT_EQ(GetSystemMetrics(SM_XVIRTUALSCREEN), -1280);
    EXPECT_EQ(GetSystemMetrics(SM_YVIRTUALSCREEN), -200);
    // The virtual screen is the box around both displays: -1280 to 1920 is 3200 wide. Its height
    // runs from -200 to 1080, since the second display ends higher, at 824, giving 1280.
    EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 3200);
    EXPECT_EQ(GetSystemMetrics(SM_CYVIRTUALSCREEN), 1280);

    RECT onSecond = {-600, -100, -500, -80};
    HMONITOR m = MonitorFromRect(&onSecond, MONITOR_DEFAULTTONULL);
    ASSERT_NE(m, nullptr);
    MONITORINFO info{};
    // Win32 callers must fill in the size before the call, as it tells which form of the structure
    // is passed.
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetMonitorInfoA(m, &info));
    EXPECT_EQ(info.rcMonitor.left, -1280);
    EXPECT_EQ(info.dwFlags, 0u);

    RECT nowhere = {5000, 5000, 5100, 5020};
    EXPECT_EQ(MonitorFromRect(&nowhere, MONITOR_DEFAULTTONULL), nullptr);
    // The same rectangle that gave null above now falls back to the closest display, here the
    // primary, whose right edge is at 1920 against 0 for the other.
    HMONITOR nearest = MonitorFromRect(&nowhere, MONITOR_DEFAULTTONEAREST);
    ASSERT_TRUE(GetMonitorInfoA(nearest, &info));
    EXPECT_EQ(info.dwFlags, static_cast<DWORD>(MONITORINFOF_PRIMARY));
}

TEST_F(Displays, PopupCoveringADisplayIsFullScreen) {
    // The style is set before the size because full screen follows from the two together: a popup
    // window that covers a display.
    SetWindowLongA(hwnd, GWL_STYLE, WS_POPUP | WS_CLIPCHILDREN);
    ASSERT_TRUE(SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 1920, 1080, SWP_SHOWWINDOW));
    auto st = gsfake::MainWindowState();
    EXPECT_TRUE(st.fullScreen);
    EXPECT_EQ(st.width, 1920);
    EXPECT_TRUE(IsZoomed(hwnd));

    SetWindowLongA(hwnd, GWL_STYLE, WS_CAPTION | WS_SYSMENU);
    ASSERT_TRUE(SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, 1280, 720, SWP_SHOWWINDOW));
    // SWP_NOSIZE makes the two zeros ignored, so the window only moves and keeps its width of
    // 1280.
    SetWindowPos(hwnd, HWND_NOTOPMOST, 100, 50, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    st = gsfake::MainWindowState();
    EXPECT_FALSE(st.fullScreen);
    EXPECT_EQ(st.width, 1280);
    EXPECT_EQ(st.x, 100);
    RECT rc;
    GetWindowRect(hwnd, &rc);
    EXPECT_EQ(rc.left, 100);
    EXPECT_EQ(rc.right - rc.left, 1280);
}

// The display's mode is never switched: only the desktop's mode is listed,
// a change to it is accepted without effect, full screen keeps it.
TEST_F(Displays, OnlyTheDesktopModeIsListedAndKept) {
    gsfake::SetDisplays({gsfake::MakeDisplay(0, 0, 1920, 1200)});
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, 0, &mode));
    EXPECT_EQ(mode.dmPelsWidth, 1920u);
    EXPECT_EQ(mode.dmPelsHeight, 1200u);
    EXPECT_EQ(mode.dmBitsPerPel, 32u);
    // Index 1 is already past the end, which is how a caller looping over the modes learns to
    // stop.
    EXPECT_FALSE(EnumDisplaySettingsA(nullptr, 1, &mode));
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode));
    EXPECT_EQ(mode.dmPelsWidth, 1920u);

    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    // A size other than the desktop's is refused, so a caller must be ready for
    // DISP_CHANGE_BADMODE.
    mode.dmPelsWidth = 1280;
    mode.dmPelsHeight = 720;
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_BADMODE);
    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);

    SetWindowLongA(hwnd, GWL_STYLE, WS_POPUP);
    ASSERT_TRUE(SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 1920, 1200, SWP_SHOWWINDOW));
    auto log = gsfake::WindowLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().what, "fullscreen-desktop");
    EXPECT_EQ(log.back().width, 1920);
}

TEST_F(Displays, FailedFullScreenSwitchFailsSetWindowPos) {
    // The platform's refusal has to come back as the result of SetWindowPos, with the window not
    // recorded as full screen.
    gsfake::SetFullScreenResult(false);
    SetWindowLongA(hwnd, GWL_STYLE, WS_POPUP);
    EXPECT_FALSE(SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 1920, 1080, SWP_SHOWWINDOW));
    EXPECT_FALSE(gsfake::MainWindowState().fullScreen);
}

TEST_F(Displays, DepthAndPositionKnowledge) {
    // The last argument is the display's colour depth, which GetDeviceCaps must report instead of
    // a fixed 32.
    gsfake::SetDisplays({gsfake::MakeDisplay(0, 0, 1920, 1080, 24)});
    HDC dc = GetDC(hwnd);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 24);
    ReleaseDC(hwnd, dc);
    EXPECT_TRUE(GsWindowPositionKnown(hwnd));
    gsfake::SetPositionKnown(false);
    EXPECT_FALSE(GsWindowPositionKnown(hwnd));
}

// --- message boxes ---------------------------------------------------------------

TEST(MessageBoxes, ScriptedAnswersAndUnexpectedBoxes) {
    gsfake::Fake fake;
    std::vector<std::string> failures;
    // Collects the reports of unexpected boxes in a vector, so that the second box below can be
    // checked for causing exactly one.
    gsfake::SetFailureHandler([&](std::string m) { failures.push_back(m); });
    gsfake::ExpectMessageBox(IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, "text", "Error", MB_ICONERROR), IDOK);
    EXPECT_TRUE(failures.empty());
    // The single scripted answer is used up, so this box gets 0 and a report, yet it is still
    // logged.
    EXPECT_EQ(MessageBoxA(nullptr, "again", "Error", MB_ICONERROR), 0);
    EXPECT_EQ(failures.size(), 1u);
    auto log = gsfake::MessageBoxLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].text, "text");
    EXPECT_EQ(log[0].caption, "Error");
    EXPECT_EQ(log[0].type, static_cast<UINT>(MB_ICONERROR));
    EXPECT_FALSE(log[0].owned);
}

// Once a quit signal came, no box waits for an answer: each is told on
// stderr and answered as its Cancel or No would answer it, a plain box as
// its OK; before the signal the same boxes still ask.
TEST(MessageBoxes, AfterAQuitSignalEveryBoxIsAnsweredAtOnce) {
    gsfake::Fake fake;
    std::vector<std::string> failures;
    gsfake::SetFailureHandler([&](std::string m) { failures.push_back(m); });
    // One answer is scripted and the box before the signal consumes it. Any later box that still
    // asked would find none and be reported as a failure.
    gsfake::ExpectMessageBox(IDYES);
    EXPECT_EQ(MessageBoxA(nullptr, "before", "ZIZA", MB_YESNO), IDYES);
    gsfake::Signal(SIGTERM);
    const struct {
        UINT type;
        int answer;
    } cases[] = {
        {MB_OK | MB_ICONWARNING, IDOK},
        {MB_OKCANCEL, IDCANCEL},
        {MB_YESNO | MB_ICONWARNING, IDNO},
        {MB_ICONERROR, IDOK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(MessageBoxA(nullptr, "during the quit", "ZIZA", c.type), c.answer);
    }
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_EQ(gsfake::MessageBoxLog().size(), 1u);  // only the box before the signal asked
}

TEST(WindowClasses, CreationNeedsAClassAndVideo) {
    gsfake::Fake fake;
    EXPECT_EQ(CreateWindowExA(0, "Missing", "x", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "Plain";
    ASSERT_NE(RegisterClassExA(&wc), 0);
    EXPECT_EQ(RegisterClassExA(&wc), 0);  // twice
    // "Plain" is registered by now, so the missing video is what makes this creation return null.
    gsfake::SetVideoAvailable(false);
    EXPECT_EQ(CreateWindowExA(0, "Plain", "x", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
}

}  // namespace
