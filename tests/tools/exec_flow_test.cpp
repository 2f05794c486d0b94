// Control flow written in the assembler's text form, built into a script
// pack with ziza-asm and run with ziza-run: nested conditionals at every
// depth the stacks allow, calls and file changes, jumps into and out of
// conditional levels, the stacks' overflow and underflow reports, waits on
// the frame clock, an opcode outside the map, long loops and scripts that
// never wait.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class Flow : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("ziza_flow_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir / "src");
        fs::create_directories(dir / "game");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    void Source(const std::string& name, const std::string& text) {
        std::ofstream(dir / "src" / (name + ".zs"), std::ios::binary) << text;
    }

    static std::string Read(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }

    int Tool(const std::string& cmd) {
        int rc = std::system((cmd + " 2>" + (dir / "err.txt").string()).c_str());
        errors = Read(dir / "err.txt");
        return (rc & 0x7F) == 0 ? (rc >> 8) & 0xFF : -1;
    }

    // Assembles src/ into game/Scr.pak and runs `script` for `frames`;
    // the dumped variables as a map "bank[index]" -> value.
    std::map<std::string, std::string> Run(const std::string& script, int frames) {
        std::map<std::string, std::string> vars;
        std::string bin = ZIZA_BIN_DIR;
        EXPECT_EQ(Tool(bin + "/ziza-asm " + (dir / "src").string() + " -o " + (dir / "game" / "Scr.pak").string()), 0)
            << errors;
        fs::path dump = dir / "vars.txt";
        EXPECT_EQ(Tool(bin + "/ziza-run " + (dir / "game").string() + " --script " + script + " --frames " +
                       std::to_string(frames) + " --dump-vars " + dump.string()),
                  0)
            << errors;
        std::istringstream in(Read(dump));
        std::string line;
        while (std::getline(in, line)) {
            size_t eq = line.find(" = ");
            if (eq != std::string::npos) vars[line.substr(0, eq)] = line.substr(eq + 3);
        }
        return vars;
    }

    size_t Count(const std::string& text) const {
        size_t n = 0;
        for (size_t at = errors.find(text); at != std::string::npos; at = errors.find(text, at + 1)) ++n;
        return n;
    }

    fs::path dir;
    std::string errors;
};

// if/elif/else nested to `depth` levels; at each level the branch chosen by
// var[1] (1 if, 2 elif, else otherwise) runs; branch `holder` holds the next
// level. Branch k of level d sets var[100 + 4d + k]; after its endif
// var[103 + 4d].
std::string Nested(int d, int depth, int holder) {
    std::string pad(size_t(d) * 2, ' ');
    auto mark = [&](int k) { return pad + "  eval var[" + std::to_string(100 + 4 * d + k) + "] = 1\n"; };
    auto inner = [&](int k) {
        std::string s = mark(k);
        return d + 1 < depth && k == holder ? s + Nested(d + 1, depth, holder) : s;
    };
    std::string s;
    s += pad + "if var[1] == 1\n" + inner(0);
    s += pad + "elif var[1] == 2\n" + inner(1);
    s += pad + "else\n" + inner(2);
    s += pad + "endif\n";
    s += pad + "eval var[" + std::to_string(103 + 4 * d) + "] = 1\n";
    return s;
}

TEST_F(Flow, NestedConditionalsAtEveryDepthTheStackAllows) {
    for (int choice : {1, 2, 3}) {
        Source("main", "eval var[1] = " + std::to_string(choice) + "\n" + Nested(0, 31, choice - 1) + "stop\n");
        auto vars = Run("main", 1);
        EXPECT_TRUE(errors.empty()) << errors;
        for (int d = 0; d < 31; ++d) {
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(vars.count("4[" + std::to_string(100 + 4 * d + k) + "]"), k == choice - 1 ? 1u : 0u)
                    << "choice " << choice << " depth " << d << " branch " << k;
            EXPECT_EQ(vars["4[" + std::to_string(103 + 4 * d) + "]"], "1");
        }
    }
}

TEST_F(Flow, OneLevelMoreOverflowsWithTheReportAndTheScriptGoesOn) {
    Source("main", "eval var[1] = 1\n" + Nested(0, 32, 0) + "eval var[2] = 5\nstop\n");
    auto vars = Run("main", 2);
    EXPECT_EQ(Count("If階層スタックオーバーフロー : 32"), 1u) << errors;
    EXPECT_EQ(vars["4[" + std::to_string(100 + 4 * 31) + "]"], "1");
    EXPECT_EQ(vars["4[2]"], "5");
}

TEST_F(Flow, CallsAndFileChangesAcrossFiles) {
    Source("main", R"(
    gosub "sub"
    eval var[1] = var[1] + 1        ; back from the call
    move2 "second"
    eval var[2] = var[9]            ; back from the second file
    move "third"
    eval var[99] = 1                ; never: move does not come back
sub:
    eval var[10] = 1
    ret
)");
    Source("second", R"(
    gosub "inner"
    eval var[9] = var[20] + 1
    moveret
inner:
    eval var[20] = 41
    ret
)");
    Source("third", R"(
    eval var[30] = 1
    moveret                          ; nothing to return to: reported
    eval var[31] = 1
    stop
)");
    auto vars = Run("main", 2);
    EXPECT_EQ(vars["4[1]"], "1");
    EXPECT_EQ(vars["4[10]"], "1");
    EXPECT_EQ(vars["4[20]"], "41");
    EXPECT_EQ(vars["4[9]"], "42");
    EXPECT_EQ(vars["4[2]"], "42");
    EXPECT_EQ(vars["4[30]"], "1");
    EXPECT_EQ(vars["4[31]"], "1");
    EXPECT_EQ(vars.count("4[99]"), 0u);
    EXPECT_EQ(Count("_MoveRet Zufスタックが0です"), 1u) << errors;
}

TEST_F(Flow, JumpsIntoAndOutOfConditionalLevels) {
    Source("main", R"(
    jump "inside"
    if var[1] == 0
        if var[1] == 0
inside:
            eval var[2] = 1
        else
            eval var[3] = 1          ; skipped: the jump counted this level as taken
        endif
        eval var[4] = 1
    else
        eval var[5] = 1              ; skipped as well
    endif
    eval var[6] = 1
    if 1
        if 1
            jump "outside"
        endif
        eval var[7] = 1              ; skipped by the jump
    endif
outside:
    if 0
        eval var[8] = 1
    else
        eval var[9] = 1              ; the depth was reset: a fresh block works
    endif
    stop
)");
    auto vars = Run("main", 1);
    EXPECT_TRUE(errors.empty()) << errors;
    EXPECT_EQ(vars["4[2]"], "1");
    EXPECT_EQ(vars.count("4[3]"), 0u);
    EXPECT_EQ(vars["4[4]"], "1");
    EXPECT_EQ(vars.count("4[5]"), 0u);
    EXPECT_EQ(vars["4[6]"], "1");
    EXPECT_EQ(vars.count("4[7]"), 0u);
    EXPECT_EQ(vars.count("4[8]"), 0u);
    EXPECT_EQ(vars["4[9]"], "1");
}

TEST_F(Flow, CallStackOverflowAndUnderflowReports) {
    // 33 nested calls: the 33rd is reported and overwrites entry 30, so one
    // return fewer comes back into the routine; the last return finds none.
    Source("main", R"(
    gosub "down"
    eval var[2] = var[1]
    ret
    eval var[3] = 1
    stop
down:
    eval var[1] = var[1] + 1
    if var[1] < 33
        gosub "down"
    endif
    eval var[4] = var[4] + 1
    ret
)");
    auto vars = Run("main", 2);
    EXPECT_EQ(Count("PushCall スタックオーバーフロー : 32 強制的に最大値に設定します"), 1u) << errors;
    EXPECT_EQ(Count("_Ret Callスタックが異常 : 0"), 1u) << errors;
    EXPECT_EQ(vars["4[1]"], "33");
    EXPECT_EQ(vars["4[4]"], "31");  // the innermost and 30 returns into the routine
    EXPECT_EQ(vars["4[2]"], "33");
    EXPECT_EQ(vars["4[3]"], "1");
}

TEST_F(Flow, FileLevelOverflowReport) {
    for (int i = 0; i < 16; ++i)
        Source("f" + std::to_string(i),
               "move2 \"f" + std::to_string(i + 1) + "\"\neval var[" + std::to_string(50 + i) + "] = 1\nstop\n");
    Source("f16", "eval var[1] = 16\nmoveret\neval var[2] = 1\nstop\n");
    // Each change of file reads and checks a script: 17 of them may take
    // more than one frame's share.
    auto vars = Run("f0", 3);
    EXPECT_EQ(vars["4[1]"], "16");
    EXPECT_EQ(Count("PushZuf スタックオーバーフロー : 15 強制的に最大値に設定します"), 1u) << errors;
    // Level 14 kept its file, f14, and took the 16th position (after f15's
    // move2): coming back runs f14 from there.
    EXPECT_EQ(vars.count("4[2]"), 0u);
    EXPECT_EQ(vars["4[64]"], "1");
    EXPECT_EQ(vars.count("4[65]"), 0u);
    EXPECT_EQ(Count("PopZufInside"), 0u) << errors;
}

TEST_F(Flow, AOneSecondWaitEndsOnTheRightFrame) {
    // At 60 frames per second the poll of frame 60 (1,000 ms) ends the wait;
    // the next instruction runs in frame 61, the 62nd frame.
    Source("main", "waitnoskip 1000\neval var[1] = 1\nstop\n");
    EXPECT_EQ(Run("main", 61).count("4[1]"), 0u);
    EXPECT_EQ(Run("main", 62)["4[1]"], "1");
}

TEST_F(Flow, StopwatchAndEvents) {
    Source("main", R"(
    swstart
    waitnoskip 300
    swwait 200                      ; already reached: no wait
    eval var[1] = 1
    event 8, 0, 500, "late"         ; a time limit
    waitnoskip 100000
late:
    eval var[2] = 1
    stop
)");
    // Frame 18 (300 ms) ends the timer; frame 19 arms the event, which first
    // measures then; 500 ms later, at frame 49, it jumps; frame 50 marks.
    EXPECT_EQ(Run("main", 19).count("4[1]"), 0u);
    EXPECT_EQ(Run("main", 20)["4[1]"], "1");
    EXPECT_EQ(Run("main", 50).count("4[2]"), 0u);
    EXPECT_EQ(Run("main", 51)["4[2]"], "1");
}

TEST_F(Flow, AnOpcodeOutsideTheMapStopsItsContext) {
    Source("main", "eval var[1] = 1\nop 692\neval var[2] = 1\nstop\n");
    auto vars = Run("main", 10);
    EXPECT_EQ(vars["4[1]"], "1");
    EXPECT_EQ(vars.count("4[2]"), 0u);
    EXPECT_EQ(Count("解析不明な命令です : 692 [000002b4]"), 1u) << errors;
}

// A script whose instructions run past their share of the frame keeps
// running and goes on in the next frame (the fake's clock gives each frame
// the same share on every machine): a long set-up loop finishes a few
// frames later and what follows it runs, with nothing told.
TEST_F(Flow, ALongSetUpLoopGoesOnInTheNextFramesAndFinishes) {
    Source("main", R"(
loop:
    eval var[1] = var[1] + 1
    if var[1] < 400000
        jump "loop"
    endif
    eval var[2] = 1
    stop
)");
    auto first = Run("main", 1);
    EXPECT_GT(std::stoi(first["4[1]"]), 1000);
    EXPECT_LT(std::stoi(first["4[1]"]), 400000);
    EXPECT_EQ(first.count("4[2]"), 0u);
    auto vars = Run("main", 100);
    EXPECT_EQ(vars["4[1]"], "400000");
    EXPECT_EQ(vars["4[2]"], "1");
    EXPECT_TRUE(errors.empty()) << errors.substr(0, 2000);
}

// One that never waits runs on from frame to frame, each frame as far as the
// first; an endless recursion tells its stack's overflow once, not at every
// call.
TEST_F(Flow, AScriptThatNeverWaitsRunsOnFromFrameToFrame) {
    struct Case {
        const char* what;
        const char* source;
        const char* overflow;  // the stack's report, told once (or none)
    } cases[] = {
        {"an endless loop", "spin:\n    eval var[1] = var[1] + 1\n    jump \"spin\"\n", nullptr},
        {"an endless gosub", "down:\n    eval var[1] = var[1] + 1\n    gosub \"down\"\n",
         "PushCall スタックオーバーフロー"},
        {"a move to its own file", "    eval var[1] = var[1] + 1\n    move \"main\"\n", nullptr},
        {"a move2 to its own file", "    eval var[1] = var[1] + 1\n    move2 \"main\"\n",
         "PushZuf スタックオーバーフロー"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Source("main", c.source);
        const int one = std::stoi(Run("main", 1)["4[1]"]);
        auto vars = Run("main", 4);
        EXPECT_GT(one, 0);
        EXPECT_GE(std::stoi(vars["4[1]"]), 4 * one - 4);
        if (c.overflow) {
            EXPECT_EQ(Count(c.overflow), 1u) << errors.substr(0, 2000);
        }
        EXPECT_EQ(Count("Execute"), 0u) << errors.substr(0, 2000);
        EXPECT_LT(errors.size(), 1000u) << errors.substr(0, 2000);
    }
}

// The same loop in place of the game's entry script: each frame still ends,
// so the window's close button or Alt+F4 opens the exit query and a second
// one quits in order.
TEST_F(Flow, AGameWhoseEntryNeverWaitsStillClosesOnTheWindowsButton) {
    const fs::path bin = ZIZA_BIN_DIR;
    for (const auto& entry : fs::directory_iterator(bin)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".pak" && ext != ".dat") continue;
        std::error_code ec;
        fs::create_symlink(entry.path(), dir / "game" / entry.path().filename(), ec);
        ASSERT_FALSE(ec) << ec.message();
    }
    Source("SysEntry", "spin:\n    eval var[1] = var[1] + 1\n    jump \"spin\"\n");
    ASSERT_EQ(Tool(std::string(ZIZA_BIN_DIR) + "/ziza-asm " + (dir / "src").string() + " -o " +
                   (dir / "game" / "Scr10.pak").string()),
              0)
        << errors;
    for (const char* input : {"5 close\n20 close\n", "5 key alt+f4\n20 key alt+f4\n"}) {
        SCOPED_TRACE(input);
        std::ofstream(dir / "input.txt") << input;
        const std::string out = (dir / "out.txt").string();
        EXPECT_EQ(Tool("timeout 240 " + std::string(ZIZA_BIN_DIR) + "/ziza-run " + (dir / "game").string() +
                       " --frames 60 --input " + (dir / "input.txt").string() + " >" + out),
                  0)
            << errors.substr(0, 2000);
        EXPECT_EQ(Read(out), "quit at frame 19\n");  // the second close, handled before frame 20
        EXPECT_TRUE(errors.empty()) << errors.substr(0, 2000);
    }
}

}  // namespace
