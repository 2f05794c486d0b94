// The window framework: the window procedure, the message switch and the
// dialog list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window/app_frame.h"
#include "window/dialog.h"
#include "window/window.h"
#include "gsfake/fake.h"
#include "win32/resource.h"

namespace {

class Recording : public CGsWindow {
public:
    int OnCreate(GsWindowMessage* m) override { return Note(m, 0); }
    int OnClose(GsWindowMessage* m) override { return Note(m, 1); }
    int OnSysCommand(GsWindowMessage* m) override { return Note(m, 0); }  // acts, not handled
    int OnUserMessage(GsWindowMessage* m) override {
        m->result = 77;
        return Note(m, 1);
    }
    int Note(GsWindowMessage* m, int handled) {
        seen.push_back(m->message);
        EXPECT_EQ(m->object, this);
        EXPECT_EQ(m->hwnd, m_hwnd);
        return handled;
    }
    std::vector<UINT> seen;
};

class Framework : public ::testing::Test {
protected:
    void SetUp() override { CGsAppFrame::GetFrame()->SetupInstance(GsModuleHandle(), nullptr, nullptr, SW_SHOWNORMAL); }
    gsfake::Fake fake;
};

TEST_F(Framework, WindowProcBindsAtNcCreateAndDispatchesBySlot) {
    Recording w;
    ASSERT_EQ(w.Create("FrameworkTest", "t", nullptr, 0, 0, 0), 1);
    HWND h = w.GetHandle();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetWindowLongA(h, GWL_USERDATA), reinterpret_cast<LONG_PTR>(&w));
    EXPECT_EQ(w.seen, std::vector<UINT>{WM_CREATE});
    EXPECT_EQ(w.GetStyle(), static_cast<DWORD>(WS_OVERLAPPEDWINDOW));

    EXPECT_EQ(SendMessageA(h, WM_USER + 5, 0, 0), 77);
    EXPECT_EQ(SendMessageA(h, 0x7FFF, 0, 0), 77);
    EXPECT_EQ(SendMessageA(h, 0x8000, 0, 0), 0);  // beyond the user range: not routed
    // A handler that acts but returns 0 lets the default procedure run.
    SendMessageA(h, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    EXPECT_TRUE(w.IsIconic());
    // Pointer positions are kept signed.
    SendMessageA(h, WM_MOUSEMOVE, 0, MAKELPARAM(0xFFFB, 12));
    EXPECT_EQ(w.GetMouseX(), -5);
    EXPECT_EQ(w.GetMouseY(), 12);
    // WM_DESTROY posts the quit.
    DestroyWindow(h);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
}

TEST_F(Framework, MessagesBeforeBindingGoToTheDefaultProcedure) {
    // A window of a framework class made without an object.
    Recording w;
    ASSERT_EQ(w.Create("FrameworkTest2", "t", nullptr, 0, 0, 0), 1);
    HWND other = CreateWindowExA(0, "FrameworkTest2", "x", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);  // WM_NCCREATE went to DefWindowProcA, which says TRUE
    EXPECT_EQ(SendMessageA(other, WM_USER, 0, 0), 0);
    EXPECT_EQ(w.seen, std::vector<UINT>{WM_CREATE});
}

TEST_F(Framework, SetClientSizeAndSizes) {
    Recording w;
    ASSERT_EQ(w.Create("FrameworkTest3", "t", nullptr, 0, 0, 0), 1);
    EXPECT_EQ(w.SetClientSize(1280, 720), 1);
    int cw = 0, ch = 0;
    EXPECT_EQ(w.GetClientSize(&cw, &ch), 1);
    EXPECT_EQ(cw, 1280);
    EXPECT_EQ(ch, 720);
    Recording none;
    EXPECT_EQ(none.GetClientSize(&cw, &ch), 0);
    EXPECT_EQ(none.SetClientSize(1, 1), 0);
}

// Centring: a window wider or taller than the virtual screen is first put
// at its left or top edge and then moved so that its right or bottom edge
// lies at the virtual screen's width or height.
TEST_F(Framework, CentreWindowAppliesBothEdgeRules) {
    Recording w;
    ASSERT_EQ(w.Create("FrameworkTest4", "t", nullptr, 0, 0, 0), 1);
    ASSERT_TRUE(MoveWindow(w.GetHandle(), 100, 100, 800, 600, FALSE));
    const struct {
        int width, height, wantX, wantY;
    } cases[] = {
        {400, 200, 300, 300},    // centred over the window
        {2000, 300, -80, 250},   // left edge clamped, then the right-edge rule
        {300, 1200, 350, -120},  // likewise vertically
        {300, 200, 350, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        HWND other =
            CreateWindowExA(0, "FrameworkTest4", "o", 0, 0, 0, c.width, c.height, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(other, nullptr);
        w.CentreWindow(other);
        RECT rc{};
        GetWindowRect(other, &rc);
        EXPECT_EQ(rc.left, c.wantX);
        EXPECT_EQ(rc.top, c.wantY);
        EXPECT_EQ(rc.right - rc.left, c.width);
        DestroyWindow(other);
    }
}

class Dlg : public CGsDialogSync {};

TEST(DialogList, RegistrationCellsAndLookup) {
    CGsDialogList& list = CGsDialogList::Get();
    ASSERT_TRUE(CGsDialogList::Alive());
    Dlg outer, inner;
    int a = list.Add(&outer);
    EXPECT_EQ(list.Add(&outer), a);  // twice: one cell
    int b = list.Add(&inner);
    EXPECT_NE(a, b);
    EXPECT_EQ(list.Newest(), &inner);
    int fakeHwnd1 = 0, fakeHwnd2 = 0;
    outer.Bind(reinterpret_cast<HWND>(&fakeHwnd1));
    inner.Bind(reinterpret_cast<HWND>(&fakeHwnd2));
    EXPECT_EQ(list.Find(reinterpret_cast<HWND>(&fakeHwnd1)), &outer);
    EXPECT_EQ(list.Find(nullptr), nullptr);
    // The inner one closes: its cell stays empty, the outer is still found.
    int cells = list.CellCount();
    list.Remove(&inner);
    EXPECT_EQ(list.CellCount(), cells);
    EXPECT_EQ(list.Find(reinterpret_cast<HWND>(&fakeHwnd2)), nullptr);
    EXPECT_EQ(list.Find(reinterpret_cast<HWND>(&fakeHwnd1)), &outer);
    // A new registration takes the empty cell.
    Dlg third;
    EXPECT_EQ(list.Add(&third), b);
    list.Remove(&third);
    list.Remove(&outer);
}

TEST(DialogList, TitleBarCloseEndsWithZeroAndFailedDialogGivesZero) {
    gsfake::Fake fake;
    CGsAppFrame::GetFrame()->SetupInstance(GsModuleHandle(), nullptr, nullptr, SW_SHOWNORMAL);
    Dlg d;
    // Only SC_CLOSE itself closes; other values of the command word do not.
    GsWindowMessage other{&d, nullptr, WM_SYSCOMMAND, SC_CLOSE | 2, 0, 0};
    EXPECT_EQ(d.OnMessage(&other), 0);
    GsWindowMessage msg{&d, nullptr, WM_SYSCOMMAND, SC_CLOSE, 0, 0};
    EXPECT_EQ(d.OnMessage(&msg), 1);
    // A dialog that cannot be made (here: one the test did not expect) gives
    // 0, never -1, and the list keeps no cell for it.
    std::vector<std::string> failures;
    gsfake::SetFailureHandler([&](std::string m) { failures.push_back(m); });
    EXPECT_EQ(d.DoModal(nullptr, 9), 0);
    EXPECT_EQ(failures.size(), 1u);
    EXPECT_EQ(d.DoModal(nullptr, 4242), 0);  // no such template
    EXPECT_EQ(failures.size(), 1u);
    EXPECT_EQ(CGsDialogList::Get().Find(d.GetHandle()), nullptr);
    gsfake::SetFailureHandler(nullptr);
}

}  // namespace
