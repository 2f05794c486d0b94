// The script host inside the running game: the main window's frame ticks
// it, the full-screen command reaches the window, the pointer-idle event
// reads the window's last pointer position, and while the window is
// inactive held Ctrl never skips.
#include <gtest/gtest.h>

#include "window/app_frame.h"
#include "window/input.h"
#include "app/main_window.h"
#include "game_folder.h"
#include "gsfake/fake.h"
#include "script/exec_fixture.h"
#include "script/host.h"
#include "script/script_data.h"

namespace {

void WriteGame(const fx::Image& entry) {
    ASSERT_TRUE(fx::WriteScriptPack(gsfake::TempRoot() + "/program/Scr.pak", {{"SysEntry", entry.Build()}}));
}

int Var(int n) {
    int v = 0;
    CSsScript* host = CSsScript::Peek();
    if (host && host->GetData()) host->GetData()->GetIntVar(SS_BANK_INT, n, &v);
    return v;
}

TEST(HostWindow, FullScreenCommandSwitchesTheWindow) {
    gstest::GameFake fake;
    fx::Image img;
    img.Op(222, {1});
    img.Op(689, {1000000});
    WriteGame(img);
    bool seen = false;
    gsfake::EveryIdle([&](int frame) {
        if (frame == 2) seen = gsfake::MainWindowState().fullScreen;
    });
    gsfake::QuitAfterFrames(3);
    EXPECT_EQ(gsfake::RunWinMain(), 0);
    EXPECT_TRUE(seen);
}

TEST(HostWindow, PointerIdleReadsTheWindowsPointerAndMovesRestartIt) {
    gstest::GameFake fake;
    fx::Image img;
    img.Op(227, {0x10, 0, 200}, {"idle"});  // pointer idle for 200 ms
    img.Op(689, {1000000});
    img.Label("idle");
    img.Op(201, {1, 1, 1, 1});
    img.Op(689, {1000000});
    WriteGame(img);
    int firedAt = -1;
    gsfake::EveryIdle([&](int frame) {
        if (frame == 0) gsfake::Focus(true);
        if (frame < 30) gsfake::MouseMove(100 + frame, 50);  // moving: no idle
        if (firedAt < 0 && Var(1) == 1) firedAt = frame;
        if (frame == 30) {
            uint32_t pos = CSsScript::Peek()->GetPointerPosition();
            EXPECT_EQ(pos & 0xFFFF, 100u + 29u);  // the move of the previous turn, handled
            EXPECT_EQ(pos >> 16, 50u);
        }
    });
    gsfake::QuitAfterFrames(60);
    EXPECT_EQ(gsfake::RunWinMain(), 0);
    EXPECT_GT(firedAt, 30);  // only once the pointer rests
    EXPECT_LT(firedAt, 60);
}

TEST(HostWindow, HeldCtrlNeverSkipsWhileTheWindowIsInactive) {
    gstest::GameFake fake;
    fx::Image img;
    img.Op(689, {1000000});
    WriteGame(img);
    int skipped = 0;
    int ctrlLive = 0;
    gsfake::EveryIdle([&](int frame) {
        if (frame == 0) gsfake::Key(VK_CONTROL, true);  // held, window never focused
        if (frame > 2) {
            skipped |= CSsScript::Peek()->skipBits & kSsSkipHeld;
            ctrlLive |= CSsInput::GetInstance()->live[VK_CONTROL];
        }
    });
    gsfake::QuitAfterFrames(10);
    EXPECT_EQ(gsfake::RunWinMain(), 0);
    EXPECT_EQ(skipped, 0);
    EXPECT_EQ(ctrlLive, 0);
}

}  // namespace
