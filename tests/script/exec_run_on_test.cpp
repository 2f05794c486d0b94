// A context whose instructions run past their share of the frame keeps its
// run flag and goes on in the next frame: while it runs on it takes no
// input and the window keeps the last finished picture; ten seconds without
// a wait are told once, and it runs on. The time is the fake's performance
// counter, which each reading moves on by a fixed step, so a frame runs the
// same number of instructions on every machine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "window/input.h"
#include "asm_fixture.h"
#include "game_folder.h"
#include "graphics/surface.h"
#include "gs/platform_ext.h"
#include "gsfake/fake.h"
#include "gsfake/fake_present.h"
#include "gsfake/fake_window.h"
#include "script/host.h"

namespace {

struct RunOn : ::testing::Test {
    void SetUp() override {
        // Two readings a frame, the second after 1,000 instructions: each
        // frame of a context that never waits runs exactly 1,000.
        gsfake::SetCounterStep(8000);
        CSsInput::GetInstance()->Clear();
    }
    void TearDown() override { CSsInput::GetInstance()->Clear(); }

    void Load(const std::string& source) {
        ASSERT_TRUE(m.AddPack(0, {{"main", asmtest::Assemble(source)}}));
        ASSERT_EQ(m.Ctx().Load("main"), 1);
    }
    size_t Told(const std::string& text) const {
        size_t n = 0;
        for (const std::string& r : m.host.Reports()) n += r == text;
        return n;
    }

    gsfake::Fake fake;
    fx::Machine m;
};

// Two instructions a pass: 500 passes a frame.
const char* const kEndless = R"(
spin:
    eval var[1] = var[1] + 1
    jump "spin"
)";

const char* const kTenSeconds = "Execute 待ちのないまま600フレーム(10秒)実行が続いています : main [00000000]";

TEST_F(RunOn, ALoopThatNeverWaitsRunsOnAndIsToldOnceAfterTenSeconds) {
    Load(kEndless);
    m.Frames(599);
    EXPECT_EQ(m.Int(1), 599 * 500);
    EXPECT_TRUE(m.host.Reports().empty());
    EXPECT_TRUE(m.Ctx().RanPastFrame());
    EXPECT_EQ(m.Ctx().GetRunFlag(), 1);
    m.Frames(1);
    EXPECT_EQ(Told(kTenSeconds), 1u);
    m.Frames(100);
    EXPECT_EQ(m.Int(1), 700 * 500);  // it runs on
    EXPECT_EQ(m.host.Reports().size(), 1u);
}

// A loop that waits at times never reaches the report: each wait starts the
// count again. A script that waits every frame is never stopped at all.
TEST_F(RunOn, AWaitStartsTheCountAgain) {
    struct Case {
        const char* what;
        const char* source;
        int frames;
    } cases[] = {
        {"a wait every 400 frames", R"(
again:
    eval var[2] = 0
spin:
    eval var[2] = var[2] + 1
    if var[2] < 133333
        jump "spin"
    endif
    eval var[1] = var[1] + 1
    waitnoskip 0
    jump "again"
)",
         1300},
        {"a wait every frame", "tick:\n    eval var[1] = var[1] + 1\n    waitnoskip 0\n    jump \"tick\"\n", 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fx::Machine fresh;
        ASSERT_TRUE(fresh.AddPack(0, {{"main", asmtest::Assemble(c.source)}}));
        ASSERT_EQ(fresh.Ctx().Load("main"), 1);
        fresh.Frames(c.frames);
        EXPECT_TRUE(fresh.host.Reports().empty()) << fresh.host.Reports().front();
        EXPECT_GE(fresh.Int(1), 3);
    }
}

// The context's event is armed for a click: clicks while the loop runs on
// are not taken; once the loop has finished and waits, a click is.
TEST_F(RunOn, AContextRunningOnTakesNoInput) {
    Load(R"(
    event 1, 0, 0, "clicked"
spin:
    eval var[1] = var[1] + 1
    if var[1] < 5000
        jump "spin"
    endif
    eval var[2] = 1
    waitnoskip 100000000
clicked:
    eval var[3] = 1
    waitnoskip 100000000
)");
    CSsInput* input = CSsInput::GetInstance();
    for (int f = 0; f < 10; ++f) {
        input->snapshot[VK_RETURN] = 1;  // Enter pressed in every frame
        m.Frames(1);
    }
    EXPECT_TRUE(m.Ctx().RanPastFrame());
    EXPECT_GT(m.Int(1), 3000);
    EXPECT_EQ(m.Int(3), 0);
    input->snapshot[VK_RETURN] = 0;
    m.Frames(10);
    EXPECT_EQ(m.Int(1), 5000);
    EXPECT_EQ(m.Int(2), 1);
    EXPECT_EQ(m.Int(3), 0);
    EXPECT_FALSE(m.Ctx().RanPastFrame());
    input->snapshot[VK_RETURN] = 1;
    m.Frames(2);
    EXPECT_EQ(m.Int(3), 1);
}

// A solid picture as PNG bytes.
std::vector<uint8_t> SolidPng(int w, int h, uint32_t colour) {
    CGsSurface s;
    if (!s.Create(w, h, 32)) return {};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.SetPixel(x, y, colour);
    const std::string scratch = gsfake::TempRoot() + "/.solid.png";
    std::string engine;
    if (!GsLinuxPathToEngine(scratch.c_str(), &engine) || !s.SavePng(engine.c_str())) return {};
    std::ifstream in(scratch, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The game's entry shows a picture, then changes it and runs a set-up loop
// of several frames before it waits: the frames of the loop present nothing
// new and a repaint asked for meanwhile shows the first picture again (not
// the half-built scene); the frame after the loop shows the second picture.
TEST(RunOnGame, TheWindowKeepsTheLastFinishedPictureWhileTheScriptRunsOn) {
    gstest::GameFake fake;
    const std::string program = gsfake::TempRoot() + "/program";
    const uint32_t red = 0xFFC00000, blue = 0xFF0000C0;
    ASSERT_TRUE(
        gstest::WriteGraphicPack(program, {{"RED", SolidPng(1280, 720, red)}, {"BLUE", SolidPng(1280, 720, blue)}}));
    ASSERT_TRUE(asmtest::WritePack(program + "/Scr.pak", {{"SysEntry", R"(
    layerprop 0, 4, 0
    layerimage 0, "RED", 0
    layerpriority 0, 1000
    transition 0, 6, 0, 0
    trackwait 0, 0
    waitnoskip 200
    layerimage 0, "BLUE", 0
spin:
    eval var[1] = var[1] + 1
    if var[1] < 100000
        jump "spin"
    endif
    waitnoskip 100000000
)"}}));
    struct Seen {
        bool runsOn;
        int presents;
        uint32_t pixel;
    };
    std::vector<Seen> seen;
    bool exposed = false;
    gsfake::EveryIdle([&](int) {
        const std::vector<uint32_t>& f = gsfake::LastFrame();
        const CSsScript* host = CSsScript::Peek();
        seen.push_back({host && host->RunsOnPastFrame(), gsfake::PresentCount(),
                        f.size() == 1280u * 720u ? f[360 * 1280 + 640] & 0xFFFFFF : 0});
        // The desktop asks for a repaint while the loop runs on.
        if (seen.back().runsOn && !exposed) {
            gsfake::Expose();
            exposed = true;
        }
    });
    gsfake::QuitAfterFrames(80);
    ASSERT_EQ(gsfake::RunWinMain(), 0);

    size_t first = 0;
    while (first < seen.size() && !seen[first].runsOn) ++first;
    ASSERT_LT(first, seen.size()) << "the loop never ran past a frame";
    ASSERT_GT(first, 0u);
    size_t end = first;
    while (end < seen.size() && seen[end].runsOn) ++end;
    ASSERT_LT(end, seen.size()) << "the loop never finished";
    EXPECT_GE(end - first, 5u);
    EXPECT_EQ(seen[first - 1].pixel, red & 0xFFFFFF);
    // The frames present nothing; the repaint presents the first picture.
    const int before = seen[first - 1].presents;
    size_t changed = 0;
    for (size_t i = first; i < end; ++i)
        changed += seen[i].pixel != (red & 0xFFFFFF) || seen[i].presents < before || seen[i].presents > before + 1;
    EXPECT_EQ(changed, 0u) << "of " << end - first << " frames of the loop";
    EXPECT_EQ(seen[end - 1].presents, before + 1);
    EXPECT_EQ(seen.back().pixel, blue & 0xFFFFFF);
}

}  // namespace
