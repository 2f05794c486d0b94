// The engine's start-up, main loop and shutdown, run through WinMain on the
// fake back end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "window/app_frame.h"
#include "window/input.h"
#include "app/main_window.h"
#include "data/config_manager.h"
#include "game_folder.h"
#include "message/font_list.h"
#include "message/menu_bar.h"
#include "script/exec_fixture.h"
#include "base/registry.h"
#include "gs/platform_ext.h"
#include "gsfake/fake.h"
#include "win32/kernel.h"
#include "win32/registry.h"
#include "win32/resource.h"

namespace {

// The installed faces the start-up's font list sees.
LOGFONTA InstalledFace() {
    LOGFONTA face{};
    std::strcpy(face.lfFaceName, "Fixed Face");
    face.lfCharSet = SHIFTJIS_CHARSET;
    face.lfPitchAndFamily = FIXED_PITCH;
    return face;
}

// The font list the start-up built: its face count.
int ListedFaces() { return CSsEnumFont::GetInstance()->GetCount(); }

// The shutdown deleted the menu bar that the start-up made: the next
// instance is a new one, never initialised.
bool MenuBarDeleted() {
    const bool fresh = CSsMenuBar::GetInstance()->initialised == 0;
    CSsMenuBar::DeleteInstance();
    return fresh;
}

std::string Dword(DWORD v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

std::optional<DWORD> ReadPos(const char* name) {
    auto v = gsfake::RegGet("Software\\MURO\\ZIZA", name);
    if (!v || v->bytes.size() != 4) return std::nullopt;
    DWORD d;
    std::memcpy(&d, v->bytes.data(), 4);
    return d;
}

// The shutdown writes SysEnv.dat into the program folder's SAVE folder.
bool SysEnvWritten() { return std::filesystem::exists(gsfake::TempRoot() + "/program/SAVE/SysEnv.dat"); }

// The program folder's script pack with the entry script the host starts:
// by default it waits for a click, then quits.
void WriteGame(const fx::Bytes& entry, const char* name = "SysEntry") {
    ASSERT_TRUE(fx::WriteScriptPack(gsfake::TempRoot() + "/program/Scr.pak", {{name, entry}}));
}

fx::Bytes ClickThenQuit() {
    fx::Image img;
    img.Op(201, {0, 3, 1, 7});  // system integer 3 = 7, kept in SysFlag.dat
    img.Op(225);
    img.Op(221);
    return img.Build();
}

void WriteGame() { WriteGame(ClickThenQuit()); }

// The system data the shutdown wrote.
bool SysFlagWritten() { return std::filesystem::exists(gsfake::TempRoot() + "/program/SAVE/SysFlag.dat"); }

class StartUp : public ::testing::Test {
protected:
    void SetUp() override {
        CSsEnumFont::DeleteInstance();
        gsfake::fonts::SetCatalog({InstalledFace()});
    }
    void TearDown() override {
        CSsEnumFont::DeleteInstance();
        gsfake::fonts::UseInstalledFontList();
    }
    gsfake::WindowEvent Created() {
        for (const auto& e : gsfake::WindowLog())
            if (e.what == "create") return e;
        return {};
    }
};

TEST_F(StartUp, RunsInOrderAndQuitsInOrder) {
    gstest::GameFake fake;
    WriteGame();
    gsfake::QuitAfterFrames(3);
    int barReady = 0;
    gsfake::EveryIdle([&](int frame) {
        if (frame == 1) barReady = CSsMenuBar::GetInstance()->initialised;
    });
    EXPECT_EQ(gsfake::RunWinMain(), 0);
    EXPECT_EQ(ListedFaces(), 1);  // the start-up built the font list
    EXPECT_EQ(barReady, 1);       // the start-up made the menu bar from the game's picture
    EXPECT_TRUE(MenuBarDeleted());
    EXPECT_EQ(gsfake::FrameCount(), 3);  // no frame after the orderly quit
    auto created = Created();
    EXPECT_EQ(created.width, 1280);
    EXPECT_EQ(created.height, 720);
    char title[64];
    LoadStringA(GsModuleHandle(), IDS_GS_TITLE, title, sizeof title);
    EXPECT_EQ(created.text, title);
    // Windowed on the default 1920x1080 display, centred, position stored.
    auto log2 = gsfake::WindowLog();
    EXPECT_EQ(log2.back().what, "destroy");
    EXPECT_EQ(ReadPos("WindowPosX"), 320u);
    EXPECT_EQ(ReadPos("WindowPosY"), 180u);
    EXPECT_TRUE(gsfake::MessageBoxLog().empty());
    EXPECT_TRUE(SysEnvWritten());
}

// The game's fonts that are missing or damaged are told in one message box
// at start-up, each with its path; the game plays on. Sound packs are a
// game's own choice, missing or damaged: no box (the first request of one
// of their sounds names them on stderr, below).
TEST_F(StartUp, MissingOrDamagedFontsAreToldOnceAtStartUpAndSoundPacksAreNot) {
    struct Case {
        const char* what;
        const char* file;
        bool damage;       // else removed
        const char* line;  // the box's line for it, none: no box
    } cases[] = {
        {"no message font", "ZIZA1.dat", false, "ZIZA1.dat が見つかりません。"},
        {"a damaged message font", "ZIZA1.dat", true, "ZIZA1.dat が壊れています。"},
        {"a damaged ruby font", "ZIZA2.dat", true, "ZIZA2.dat が壊れています。"},
        {"no music pack", "Bgm.pak", false, nullptr},
        {"no effects pack", "Se.pak", false, nullptr},
        {"a damaged effects pack", "Se.pak", true, nullptr},
        {"a damaged voice pack", "Voice.pak", true, nullptr},
        {"no ruby font and no voice pack", "Voice.pak", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gstest::GameFake fake;
        WriteGame();
        const std::string path = gsfake::TempRoot() + "/program/" + c.file;
        if (c.damage) {
            std::ofstream(path, std::ios::binary | std::ios::trunc) << "not what it should be";
        } else {
            std::filesystem::remove(path);
        }
        if (c.line) gsfake::ExpectMessageBox(IDOK);
        gsfake::QuitAfterFrames(3);
        EXPECT_EQ(gsfake::RunWinMain(), 0);
        EXPECT_EQ(gsfake::FrameCount(), 3);  // the game played on
        const std::vector<gsfake::MessageBoxRecord> boxes = gsfake::MessageBoxLog();
        ASSERT_EQ(boxes.size(), c.line ? 1u : 0u);
        if (c.line) {
            EXPECT_NE(boxes[0].text.find(path.substr(0, path.size() - std::strlen(c.file)) + c.line), std::string::npos)
                << boxes[0].text;
            EXPECT_EQ(std::count(boxes[0].text.begin(), boxes[0].text.end(), '\n'), 2) << boxes[0].text;
        }
    }
}

// A game need not have music or effects: without Bgm.pak and Se.pak it
// starts silent, with no box, and plays on. For its author, the first
// request of a sound of each missing pack is one line on stderr naming the
// pack and the sound; later requests add none.
TEST_F(StartUp, AGameWithoutMusicOrEffectsStartsSilentAndNamesTheFirstSoundAskedFor) {
    gstest::GameFake fake;
    const std::string program = gsfake::TempRoot() + "/program";
    std::filesystem::remove(program + "/Bgm.pak");
    std::filesystem::remove(program + "/Se.pak");
    fx::Image img;
    img.Op(465, {0}, {"bgm01"});  // music on channel 0
    img.Op(479, {0}, {"click"});  // an effect
    img.Op(465, {1}, {"bgm02"});
    img.Op(479, {1}, {"click"});
    img.Op(689, {100000000});
    WriteGame(img.Build());
    gsfake::QuitAfterFrames(5);
    testing::internal::CaptureStderr();
    EXPECT_EQ(gsfake::RunWinMain(), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(gsfake::FrameCount(), 5);
    EXPECT_TRUE(gsfake::MessageBoxLog().empty());  // nor a script error's dialog
    const std::string lines[] = {
        "ziza: the sound pack " + program + "/Bgm.pak is missing; its sounds are not heard (first asked for: bgm01)\n",
        "ziza: the sound pack " + program + "/Se.pak is missing; its sounds are not heard (first asked for: click)\n",
    };
    for (const std::string& line : lines) EXPECT_NE(err.find(line), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
}

// Without any renderer the presenter cannot make its device: its own box,
// then nothing after it starts, and the frames are never presented.
TEST_F(StartUp, NoPresenterDeviceStopsStartUp) {
    gsfake::Fake fake;
    gsfake::SetRenderers(false, false);
    gsfake::ExpectMessageBox();
    EXPECT_EQ(gsfake::RunWinMain(), -1);
    auto boxes = gsfake::MessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Direct3D Deviceの作成に失敗しました");
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_TRUE(boxes[0].owned);
    EXPECT_EQ(ListedFaces(), 0);  // the start-up ended before the font list
    EXPECT_EQ(gsfake::PresentCount(), 0);
}

// Every frame presents the game screen, letterboxed in the window.
TEST_F(StartUp, EachFramePresentsTheScreen) {
    gstest::GameFake fake;
    gsfake::QuitAfterFrames(3);
    EXPECT_EQ(gsfake::RunWinMain(), 0);
    EXPECT_GE(gsfake::PresentCount(), 3);
    EXPECT_EQ(gsfake::LastFrameSize().cx, 1280);
    EXPECT_EQ(gsfake::LastFrameSize().cy, 720);
    RECT d = gsfake::LastDestination();
    EXPECT_EQ(d.left, 0);
    EXPECT_EQ(d.top, 0);
    EXPECT_EQ(d.right, 1280);
    EXPECT_EQ(d.bottom, 720);
}

// Without Graphic.pak the start-up ends after the presenter, saying on
// stderr which file it looked for where.
TEST_F(StartUp, MissingGraphicPackEndsStartUpWithAMessage) {
    gsfake::Fake fake;
    testing::internal::CaptureStderr();
    EXPECT_EQ(gsfake::RunWinMain(), -1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Graphic.pak"), std::string::npos) << err;
    EXPECT_NE(err.find(gsfake::TempRoot() + "/program"), std::string::npos) << err;
    EXPECT_EQ(ListedFaces(), 0);
    EXPECT_TRUE(gsfake::MessageBoxLog().empty());
    EXPECT_EQ(gsfake::FrameCount(), 0);
}

TEST_F(StartUp, NoWindowMeansAMessageAndMinusOne) {
    gstest::GameFake fake;
    gsfake::SetVideoAvailable(false);
    gsfake::ExpectMessageBox();
    EXPECT_EQ(gsfake::RunWinMain(), -1);
    auto boxes = gsfake::MessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "メインウインドウの作成に失敗しました");
    EXPECT_FALSE(boxes[0].owned);
    EXPECT_EQ(ListedFaces(), 0);  // the start-up ended before the font list
    EXPECT_TRUE(SysEnvWritten());
    // No position is written after a failure before the window exists.
    EXPECT_FALSE(ReadPos("WindowPosX").has_value());
}

TEST_F(StartUp, ProgramOnAnOpticalDiscIsRefused) {
    gstest::GameFake fake;
    std::string disc = gsfake::TempRoot() + "/disc";
    std::filesystem::create_directories(disc);
    gsfake::SetMounts("/dev/sr0 " + disc + " iso9660 ro 0 0\n");
    gsfake::SetProgramPath(disc + "/ziza");
    gsfake::ExpectMessageBox();
    EXPECT_EQ(gsfake::RunWinMain(), -1);
    auto boxes = gsfake::MessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "DVD-ROMから直接起動することはできません");
    EXPECT_TRUE(gsfake::WindowLog().empty());
    EXPECT_EQ(ListedFaces(), 0);  // nothing starts
}

// The lock of the program folder's save folder, as another instance over
// it holds it.
HANDLE HoldSaveFolderLock(const std::string& folder = gsfake::TempRoot() + "/program/SAVE") {
    std::filesystem::create_directories(folder);
    char name[257];
    LoadStringA(GsModuleHandle(), IDS_GS_MUTEX_NAME, name, 256);
    std::string engine;
    EXPECT_TRUE(GsLinuxPathToEngine(folder.c_str(), &engine));
    return GsCreateFolderMutex(name, engine.c_str());
}

// A second start over the save folder of a running game ends with status 0,
// no window and nothing started, saying so in one line on the console.
TEST_F(StartUp, SecondInstanceExitsWithZeroAndNoWindow) {
    gstest::GameFake fake;
    HANDLE first = HoldSaveFolderLock();
    ASSERT_NE(first, nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(gsfake::RunWinMain(), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("already running"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_TRUE(gsfake::WindowLog().empty());
    EXPECT_TRUE(gsfake::MessageBoxLog().empty());
    EXPECT_EQ(ListedFaces(), 0);  // nothing starts
    EXPECT_FALSE(SysEnvWritten());
    CloseHandle(first);
}

// The same when the two starts see different environments (with and
// without XDG_RUNTIME_DIR, another HOME), and when the second reaches the
// folder through the registry's "SavePath".
TEST_F(StartUp, SecondInstanceExitsWithZeroWhateverItsEnvironment) {
    enum Second { kNoRuntime, kRuntime, kOtherHome, kSavePath };
    const struct {
        const char* name;
        bool firstHasRuntime;
        Second second;
    } cases[] = {
        {"with, then without the runtime folder", true, kNoRuntime},
        {"without, then with the runtime folder", false, kRuntime},
        {"another HOME", true, kOtherHome},
        {"the same folder named by SavePath", true, kSavePath},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gstest::GameFake fake;
        const std::string root = gsfake::TempRoot();
        const std::string runtime = root + "/runtime";
        std::string folder = root + "/program/SAVE";
        if (c.second == kSavePath) {
            folder = root + "/saves/SAVE";
            std::string engineRoot;
            ASSERT_TRUE(GsLinuxPathToEngine((root + "/saves").c_str(), &engineRoot));
            gsfake::RegPut(GS_REGISTRY_GAME_KEY, "SavePath", REG_SZ, engineRoot + std::string(1, '\0'));
        }
        gsfake::SetXdg("XDG_RUNTIME_DIR", c.firstHasRuntime ? runtime : "");
        HANDLE first = HoldSaveFolderLock(folder);
        ASSERT_NE(first, nullptr);
        gsfake::SetXdg("XDG_RUNTIME_DIR", c.second == kNoRuntime ? "" : runtime);
        if (c.second == kOtherHome) {
            std::filesystem::create_directories(root + "/home2");
            gsfake::SetXdg("HOME", root + "/home2");
        }
        gsfake::QuitAfterFrames(5);  // a second game that did start ends soon
        testing::internal::CaptureStderr();
        EXPECT_EQ(gsfake::RunWinMain(), 0);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("already running"), std::string::npos);
        EXPECT_TRUE(gsfake::WindowLog().empty());
        EXPECT_TRUE(gsfake::MessageBoxLog().empty());
        CloseHandle(first);
    }
}

// A game running over another save folder (a test's or a benchmark's own,
// or the player's) leaves this start to run, as does the per-user lock of
// the name that an earlier build held.
TEST_F(StartUp, AGameOverAnotherSaveFolderLeavesThisStartToRun) {
    gstest::GameFake fake;
    WriteGame();
    HANDLE other = HoldSaveFolderLock(gsfake::TempRoot() + "/other/SAVE");
    ASSERT_NE(other, nullptr);
    char name[257];
    LoadStringA(GsModuleHandle(), IDS_GS_MUTEX_NAME, name, 256);
    HANDLE user = CreateMutexA(nullptr, FALSE, name);
    ASSERT_NE(user, nullptr);
    gsfake::QuitAfterFrames(5);
    testing::internal::CaptureStderr();
    EXPECT_EQ(gsfake::RunWinMain(), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("already running"), std::string::npos) << said;
    EXPECT_FALSE(gsfake::WindowLog().empty());
    EXPECT_TRUE(SysEnvWritten());
    CloseHandle(user);
    CloseHandle(other);
}

// Messages are handled before the next frame; accelerators reach the window
// as commands; WM_QUIT ends the loop with no frame after the quit.
TEST_F(StartUp, LoopHandlesMessagesBeforeFrames) {
    gstest::GameFake fake;
    fx::Image waits;
    waits.Op(689, {1000000});
    WriteGame(waits.Build());
    std::vector<int> enterSnapshots;
    gsfake::EveryIdle([&](int frame) {
        if (frame == 0) gsfake::Focus(true);
        if (frame == 2) {
            gsfake::Key(VK_RETURN, true);
            gsfake::Key(VK_RETURN, false);
        }
        if (frame == 5) {  // Alt+F4: the exit command, then the close
            // The exit query shows: the close quits at once.
            CSsScript::GetInstance()->modeStack.modes[0] = 6;
            gsfake::Key(VK_MENU, true);
            gsfake::Key(VK_F4, true);
        }
        enterSnapshots.push_back(CSsInput::GetInstance()->snapshot[VK_RETURN]);
    });
    EXPECT_EQ(gsfake::RunWinMain(), 0);
    // Injected before frame 2 ran, handled before frame 3: seen in frame 3's
    // snapshot only (checked at the start of frame 4).
    EXPECT_EQ(enterSnapshots, (std::vector<int>{0, 0, 0, 0, 1, 0}));
    EXPECT_EQ(gsfake::FrameCount(), 6);
}

TEST_F(StartUp, QuitPathsAreOrderlyAndASecondQuitIsIgnored) {
    struct {
        const char* name;
        std::function<void()> quit;
    } cases[] = {
        {"SIGTERM", [] { gsfake::Signal(SIGTERM); }},
        // Closed while the exit query shows: the second close quits.
        {"window close",
         [] {
             CSsScript::GetInstance()->modeStack.modes[0] = 6;
             gsfake::CloseRequest();
         }},
        {"two quits",
         [] {
             HWND h = CGsAppFrame::GetFrame()->GetMainWindow()->GetHandle();
             PostMessageA(h, WM_SS_QUIT, 0, 0);
             PostMessageA(h, WM_SS_QUIT, 0, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gstest::GameFake run;
        WriteGame();
        gsfake::EveryIdle([&](int frame) {
            if (frame == 2) c.quit();
        });
        EXPECT_EQ(gsfake::RunWinMain(), 0);
        EXPECT_EQ(gsfake::FrameCount(), 3);
        EXPECT_TRUE(SysEnvWritten());
        EXPECT_TRUE(MenuBarDeleted());
    }
}

// A quit signal never waits on a message box: a box the quit itself raises
// (the notice that a damaged SysFlag.dat is put aside, a failed write) is
// told on stderr only and answered at once, and every write of the quit is
// made. No frame and no wait of the game's clock follow the signal but the
// quit's own (under half a second of the fake clock, as for the quit
// command); the valid case beside them: a quit with nothing to tell.
TEST_F(StartUp, AQuitSignalWaitsOnNoBoxAndMakesEveryWrite) {
    const std::string save = "/program/SAVE/";
    struct {
        const char* name;
        std::function<void()> before;  // at the start, in the game's folders
        std::function<void()> atSignal;
        bool written;  // SysFlag.dat holds the quit's system data
    } cases[] = {
        {"nothing to tell", [] {}, [] {}, true},
        {"a damaged SysFlag.dat",
         [&] {
             std::filesystem::create_directories(gsfake::TempRoot() + save);
             std::ofstream(gsfake::TempRoot() + save + "SysFlag.dat") << "damaged";
         },
         [] {}, true},
        {"a write that fails", [] {}, [] { gsfake::FailNextFileWrite(gsfake::Step::Rename); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gstest::GameFake run;
        WriteGame();
        c.before();
        std::vector<std::string> failures;
        gsfake::SetFailureHandler([&](std::string m) { failures.push_back(m); });
        uint32_t signalled = 0;
        gsfake::EveryIdle([&](int frame) {
            if (frame != 2) return;
            c.atSignal();
            signalled = gsfake::Now();
            gsfake::Signal(SIGTERM);
        });
        EXPECT_EQ(gsfake::RunWinMain(), 0);
        EXPECT_TRUE(failures.empty()) << failures.front();
        EXPECT_TRUE(gsfake::MessageBoxLog().empty());
        EXPECT_EQ(gsfake::FrameCount(), 3);
        EXPECT_LT(gsfake::Now() - signalled, 500u);
        EXPECT_TRUE(SysEnvWritten());
        std::vector<uint8_t> bytes, raw;
        std::string sysFlag;
        ASSERT_TRUE(GsLinuxPathToEngine((gsfake::TempRoot() + save + "SysFlag.dat").c_str(), &sysFlag));
        const bool read = CSsConfigManager::ReadWholeFile(sysFlag, &bytes);
        EXPECT_EQ(read && CSsConfigManager::ParseSysFlag(bytes.data(), bytes.size(), nullptr, &raw) == 1, c.written);
        if (c.written && raw.size() >= 16) {
            int32_t three = 0;
            std::memcpy(&three, raw.data() + 12, 4);
            EXPECT_EQ(three, 7);  // system integer 3 of the entry script
        }
        if (std::string(c.name) == "a damaged SysFlag.dat") {
            EXPECT_TRUE(std::filesystem::exists(gsfake::TempRoot() + save + "SysFlag.dat.bak"));
        }
    }
}

TEST_F(StartUp, SmallDesktopForcesFullScreen) {
    for (auto size : {std::pair{1279, 720}, std::pair{1280, 719}}) {
        SCOPED_TRACE(size.first);
        gstest::GameFake run;
        WriteGame();
        gsfake::SetDisplays({gsfake::MakeDisplay(0, 0, size.first, size.second)});
        bool checked = false;
        gsfake::EveryIdle([&](int frame) {
            if (frame != 0) return;
            CMainWindow* w = static_cast<CMainWindow*>(CGsAppFrame::GetFrame()->GetMainWindow());
            EXPECT_EQ(w->IsFullScreen(), 1);
            EXPECT_EQ(w->IsWindowedAllowed(), 0);
            EXPECT_EQ(w->SetFullScreen(0), 0);  // windowed can never be chosen
            auto st = gsfake::MainWindowState();
            EXPECT_TRUE(st.fullScreen);
            EXPECT_EQ(st.width, size.first);
            checked = true;
        });
        gsfake::QuitAfterFrames(1);
        EXPECT_EQ(gsfake::RunWinMain(), 0);
        EXPECT_TRUE(checked);
    }
}

TEST_F(StartUp, SavedPositionsAreRestoredOrCentred) {
    struct {
        const char* name;
        int savedX, savedY;  // INT32_MIN: none saved
        bool shift;
        int wantX, wantY;
        bool huge = false;  // the settings file made 400 MiB (sparse) after the position
    } cases[] = {
        {"nothing saved", INT32_MIN, 0, false, 320, 180},
        {"on the primary display", 200, 100, false, 200, 100},
        {"on the display left of it", -1000, 50, false, -1000, 50},
        {"title strip above every display", 200, -400, false, 320, 180},
        {"client origin one row above the top", 200, -1, false, 320, 180},
        {"client origin 23 rows above the top", 200, -23, false, 320, 180},
        {"client origin on the top row", 200, 0, false, 320, 180},
        {"strip's last row on the top row", 200, 1, false, 200, 1},
        {"wholly right of the desktop", 1920, 100, false, 320, 180},
        {"last column of the desktop", 1919, 100, false, 1919, 100},
        {"below the left display, beside the primary", -1280, 900, false, 320, 180},
        {"Shift held", 200, 100, true, 320, 180},
        {"in a settings file of 400 MiB", 200, 100, false, 320, 180, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gstest::GameFake run;
        WriteGame();
        gsfake::SetDisplays({gsfake::MakeDisplay(0, 0, 1920, 1080), gsfake::MakeDisplay(-1280, 0, 1280, 800)});
        if (c.savedX != INT32_MIN) {
            gsfake::RegPut("Software\\MURO\\ZIZA", "WindowPosX", REG_DWORD, Dword(static_cast<DWORD>(c.savedX)));
            gsfake::RegPut("Software\\MURO\\ZIZA", "WindowPosY", REG_DWORD, Dword(static_cast<DWORD>(c.savedY)));
        }
        const std::string settings = gsfake::TempRoot() + "/config/MURO/ZIZA/registry";
        if (c.huge) {
            ASSERT_EQ(truncate(settings.c_str(), off_t(400) << 20), 0);
        }
        if (c.shift) gsfake::Key(VK_SHIFT, true);
        gsfake::EveryIdle([&](int frame) {
            if (frame != 0) return;
            auto st = gsfake::MainWindowState();
            EXPECT_EQ(st.x, c.wantX);
            EXPECT_EQ(st.y, c.wantY);
            EXPECT_TRUE(st.visible);
        });
        gsfake::QuitAfterFrames(1);
        if (c.huge) testing::internal::CaptureStderr();
        EXPECT_EQ(gsfake::RunWinMain(), 0);
        EXPECT_EQ(ReadPos("WindowPosX"), static_cast<DWORD>(c.wantX));
        if (c.huge) {
            const std::string said = testing::internal::GetCapturedStderr();
            EXPECT_NE(said.find("kept as " + settings + ".bak"), std::string::npos) << said;
            EXPECT_EQ(std::filesystem::file_size(settings + ".bak"), uintmax_t(400) << 20);
        }
    }
}

// Full screen fills the display the window stands on, the second one too,
// and the picture is sized from that display, whether or not the settings
// ask for a mode change.
TEST_F(StartUp, FullScreenFillsTheDisplayTheWindowStandsOn) {
    struct {
        const char* name;
        int savedX, savedY;
        int keepDesktopMode;
        RECT display;  // the one it fills
    } cases[] = {
        {"primary, desktop mode kept", 200, 100, 1, {0, 0, 1920, 1080}},
        {"primary, mode changed", 200, 100, 0, {0, 0, 1920, 1080}},
        {"second, desktop mode kept", 2000, 100, 1, {1920, 0, 3200, 1024}},
        {"second, mode changed", 2000, 100, 0, {1920, 0, 3200, 1024}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gstest::GameFake run;
        WriteGame();
        gsfake::SetDisplays({gsfake::MakeDisplay(0, 0, 1920, 1080), gsfake::MakeDisplay(1920, 0, 1280, 1024)});
        gsfake::RegPut("Software\\MURO\\ZIZA", "WindowPosX", REG_DWORD, Dword(static_cast<DWORD>(c.savedX)));
        gsfake::RegPut("Software\\MURO\\ZIZA", "WindowPosY", REG_DWORD, Dword(static_cast<DWORD>(c.savedY)));
        const int width = c.display.right - c.display.left, height = c.display.bottom - c.display.top;
        bool checked = false;
        gsfake::EveryIdle([&](int frame) {
            if (frame == 0) {
                CSsConfigManager::GetInstance()->GetSettings().KeepDesktopMode = c.keepDesktopMode;
                ASSERT_EQ(CGsAppFrame::GetFrame()->GetMainWindow()->SetFullScreen(1), 1);
                auto st = gsfake::MainWindowState();
                EXPECT_TRUE(st.fullScreen);
                EXPECT_EQ(st.x, c.display.left);
                EXPECT_EQ(st.y, c.display.top);
                EXPECT_EQ(st.width, width);
                EXPECT_EQ(st.height, height);
            } else if (frame == 2) {
                // The game's picture, letterboxed and centred in that display.
                RECT d = gsfake::LastDestination();
                EXPECT_EQ(d.left, width - d.right);
                EXPECT_EQ(d.top, height - d.bottom);
                EXPECT_GE(d.left, 0);
                EXPECT_GE(d.top, 0);
                EXPECT_EQ((d.right - d.left) * 720, (d.bottom - d.top) * 1280);
                checked = true;
            }
        });
        gsfake::QuitAfterFrames(3);
        EXPECT_EQ(gsfake::RunWinMain(), 0);
        EXPECT_TRUE(checked);
    }
}

// The switch into and out of full screen waits only where the display's
// mode changes (for it to settle); the window system confirms a new size
// before SetWindowPos returns, so a switch that keeps the desktop's mode
// takes no wait at all and shows on the next frame. The waits are read on
// the virtual clock, which only the main thread's sleeps advance.
TEST_F(StartUp, AFullScreenSwitchWaitsOnlyForAModeChange) {
    struct {
        const char* name;
        int keepDesktopMode;
        DWORD enterWait, leaveWait;  // ms of the virtual clock
    } cases[] = {
        {"desktop mode kept", 1, 0, 0},
        {"mode changed", 0, 100, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gstest::GameFake run;
        WriteGame();
        gsfake::SetDisplays({gsfake::MakeDisplay(0, 0, 1920, 1080)});
        bool checked = false;
        gsfake::EveryIdle([&](int frame) {
            if (frame != 0) return;
            CGsGameWindow* w = CGsAppFrame::GetFrame()->GetMainWindow();
            CSsConfigManager::GetInstance()->GetSettings().KeepDesktopMode = c.keepDesktopMode;
            ASSERT_EQ(w->SetFullScreen(0), 1);
            DWORD from = timeGetTime();
            ASSERT_EQ(w->SetFullScreen(1), 1);
            EXPECT_EQ(timeGetTime() - from, c.enterWait);
            EXPECT_TRUE(gsfake::MainWindowState().fullScreen);
            from = timeGetTime();
            ASSERT_EQ(w->SetFullScreen(0), 1);
            EXPECT_EQ(timeGetTime() - from, c.leaveWait);
            EXPECT_FALSE(gsfake::MainWindowState().fullScreen);
            checked = true;
        });
        gsfake::QuitAfterFrames(1);
        EXPECT_EQ(gsfake::RunWinMain(), 0);
        EXPECT_TRUE(checked);
    }
}

TEST_F(StartUp, PositionIsKeptWhenMinimisedOrUnknown) {
    for (bool minimised : {true, false}) {
        SCOPED_TRACE(minimised);
        gstest::GameFake run;
        WriteGame();
        gsfake::RegPut("Software\\MURO\\ZIZA", "WindowPosX", REG_DWORD, Dword(200));
        gsfake::RegPut("Software\\MURO\\ZIZA", "WindowPosY", REG_DWORD, Dword(100));
        if (!minimised) gsfake::SetPositionKnown(false);
        gsfake::EveryIdle([&](int frame) {
            if (frame != 0) return;
            HWND h = CGsAppFrame::GetFrame()->GetMainWindow()->GetHandle();
            SetWindowPos(h, nullptr, 500, 400, 0, 0, SWP_NOSIZE);
            if (minimised) gsfake::Minimise();
        });
        gsfake::QuitAfterFrames(2);
        EXPECT_EQ(gsfake::RunWinMain(), 0);
        EXPECT_EQ(ReadPos("WindowPosX"), 200u);
        EXPECT_EQ(ReadPos("WindowPosY"), 100u);
    }
}

// The script host runs "SysEntry" frame by frame: its click wait ends on a
// click and its quit command ends the game in order, the system data saved.
TEST_F(StartUp, TheEntryScriptRunsAndItsQuitIsOrderly) {
    gstest::GameFake fake;
    WriteGame();
    gsfake::EveryIdle([](int frame) {
        if (frame == 0) gsfake::Focus(true);
        if (frame == 2) {
            gsfake::MouseMove(640, 360);
            gsfake::MouseButton(1, true);
            gsfake::MouseButton(1, false);
        }
    });
    EXPECT_EQ(gsfake::RunWinMain(), 0);
    // The script's quit ends the run (without it the fake runs to its frame
    // limit and fails).
    EXPECT_LT(gsfake::FrameCount(), 10);
    EXPECT_TRUE(SysFlagWritten());
    EXPECT_TRUE(SysEnvWritten());
    EXPECT_TRUE(MenuBarDeleted());
}

// Without "Scr.pak" the start-up stops with the host's message; without
// "SysEntry" it goes on and the window runs until it is closed.
TEST_F(StartUp, MissingScriptPackStopsAndMissingEntryScriptDoesNot) {
    {
        gstest::GameFake run;
        std::filesystem::remove(gsfake::TempRoot() + "/program/Scr.pak");
        gsfake::ExpectMessageBox();
        EXPECT_EQ(gsfake::RunWinMain(), -1);
        auto boxes = gsfake::MessageBoxLog();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Scriptの初期化に失敗しました");
        EXPECT_TRUE(boxes[0].owned);
        EXPECT_EQ(gsfake::FrameCount(), 0);
        EXPECT_TRUE(SysEnvWritten());
    }
    {
        gstest::GameFake run;
        WriteGame(ClickThenQuit(), "Other");
        // The missing entry script is reported in the error dialog.
        gsfake::ExpectDialog(9, {gsfake::DialogStep::Click(1010)});
        gsfake::QuitAfterFrames(3);
        EXPECT_EQ(gsfake::RunWinMain(), 0);
        EXPECT_EQ(gsfake::FrameCount(), 3);
        EXPECT_TRUE(gsfake::MessageBoxLog().empty());
    }
}

TEST_F(StartUp, ProgramFolderIsTheModulesFolder) {
    gstest::GameFake fake;
    // The program folder is the module path cut at its last backslash.
    CGsAppFrame* frame = CGsAppFrame::GetFrame();
    frame->SetupInstance(GsModuleHandle(), nullptr, nullptr, SW_SHOWNORMAL);
    char module[1024];
    DWORD n = GetModuleFileNameA(nullptr, module, sizeof module);
    ASSERT_GT(n, 0u);
    std::string path(module, n);
    EXPECT_EQ(std::string(frame->GetProgramFolder()), path.substr(0, path.rfind('\\')));
}

}  // namespace
