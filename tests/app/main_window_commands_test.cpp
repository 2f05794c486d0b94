// The main window's accelerator commands, run through WinMain on the fake
// back end: the keys reach the command table through the accelerator table,
// each command acts only under its conditions, and the system calls it makes
// are recorded by the script host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "window/app_frame.h"
#include "window/input.h"
#include "app/main_window.h"
#include "data/config_manager.h"
#include "game_folder.h"
#include "graphics/surface.h"
#include "gsfake/fake.h"
#include "layers/layer_manager.h"
#include "layers/screen_layer.h"
#include "movie_writer.h"
#include "script/exec_fixture.h"
#include "script/host.h"
#include "sound/script_sound.h"
#include "sound/sound.h"
#include "win32/window.h"

namespace {

namespace fs = std::filesystem;

constexpr int kAlt = gsfake::kKeyModAlt, kShift = gsfake::kKeyModShift;

// The system pages the commands open; each waits for clicks.
const char* const kSystemPages[] = {"SysSaveMode",        "SysLoadMode",         "SysConfigMode",  "SysQueryTitle",
                                    "SysQueryExit",       "SysQuerySave",        "SysQueryLoad",   "SysConfigTextMode",
                                    "SysConfigSoundMode", "SysConfigScreenMode", "SysQueryReturn", "SysQueryQSave",
                                    "SysQueryQLoad",      "SysQueryQASave"};

// "SysEntry" waits for clicks for ever; with a story name it first moves to
// that script, which does the same.
void WriteGame(const char* story = nullptr) {
    auto waits = [] {
        fx::Image img;
        for (int i = 0; i < 40; ++i) img.Op(225);
        return img.Build();
    };
    std::vector<std::pair<std::string, fx::Bytes>> files;
    for (const char* page : kSystemPages) files.push_back({page, waits()});
    if (story) {
        fx::Image entry;
        entry.Op(451, {}, {story});
        files.push_back({"SysEntry", entry.Build()});
        files.push_back({story, waits()});
    } else {
        files.push_back({"SysEntry", waits()});
    }
    ASSERT_TRUE(fx::WriteScriptPack(gsfake::TempRoot() + "/program/Scr.pak", files));
}

// A key with modifiers held, as the player presses it.
void Press(int vk, uint16_t mod = 0) {
    if (mod & kAlt) gsfake::Key(VK_MENU, true, mod);
    if (mod & kShift) gsfake::Key(VK_SHIFT, true, mod);
    gsfake::Key(vk, true, mod);
    gsfake::Key(vk, false, mod);
    if (mod & kShift) gsfake::Key(VK_SHIFT, false, 0);
    if (mod & kAlt) gsfake::Key(VK_MENU, false, 0);
}

void Command(int id) {
    SendMessageA(CGsAppFrame::GetFrame()->GetMainWindow()->GetHandle(), WM_COMMAND, MAKEWPARAM(id, 1), 0);
}

// The system page a command opened: the mode it put on top of the mode
// stack (0: none opened, the top is what it was before).
int g_topBefore = 0;
int Opened(CSsScript* host) {
    const int top = host->modeStack.Top();
    return top == g_topBefore ? 0 : top;
}

std::string SystemSound(CSsScript* host) {
    SsSoundChannel* c = host->GetSoundCtrl()->FindChannel(31, SS_SOUND_SE);
    return c ? c->name : "";
}

// Runs the game: `before` sets the host up on frame 1, the steps run one a
// frame from frame 2 (the keys they press are handled before the next
// frame), `check` looks two frames after the last.
using Step = std::function<void(CSsScript*)>;
void Play(const std::function<void(CSsScript*)>& before, const std::vector<Step>& steps,
          const std::function<void(CSsScript*)>& check) {
    bool checked = false;
    const int last = 2 + int(steps.size()) + 1;
    gsfake::EveryIdle([&](int frame) {
        CSsScript* host = CSsScript::GetInstance();
        if (frame == 0) gsfake::Focus(true);
        if (frame == 1 && before) before(host);
        if (frame == 2) {
            g_topBefore = host->modeStack.Top();
        }
        if (frame >= 2 && frame - 2 < int(steps.size())) steps[size_t(frame - 2)](host);
        if (frame == last) {
            check(host);
            checked = true;
        }
    });
    gsfake::QuitAfterFrames(last + 2);
    EXPECT_EQ(gsfake::RunWinMain(), 0);
    EXPECT_TRUE(checked);
}

class MainWindowCommands : public ::testing::Test {
protected:
};

using HostSetup = std::function<void(CSsScript*)>;
// The quick operations ask first, so that they open their pages.
const HostSetup kNothing = [](CSsScript*) { CSsConfigManager::GetInstance()->GetSettings().QuickConfirm = 1; };
const HostSetup kInPlay = [](CSsScript* h) {
    kNothing(h);
    h->inPlay = 1;
};
const HostSetup kModeWord1 = [](CSsScript* h) {
    kNothing(h);
    h->stateWords[0] = 1;
};
HostSetup Top(int mode) {
    return [mode](CSsScript* h) {
        kNothing(h);
        h->modeStack.modes[h->modeStack.index] = mode;
    };
}
HostSetup Present(int32_t CSsScript::*flag) {
    return [flag](CSsScript* h) {
        kInPlay(h);
        h->*flag = 1;
    };
}

// Each key or command id under its conditions: the call made, or none.
TEST_F(MainWindowCommands, EachCommandCallsTheSystemUnderItsConditions) {
    struct Row {
        const char* name;
        const char* story;  // the script context 0 runs (null: "SysEntry")
        HostSetup before;
        std::function<void()> act;
        int opened;  // the page's mode, or 0
    };
    const Row rows[] = {
        {"F1 the save screen", nullptr, kInPlay, [] { Press(VK_F1); }, 2},
        {"F2 the load screen", nullptr, kNothing, [] { Press(VK_F2); }, 3},
        {"F3 the settings", nullptr, kNothing, [] { Press(VK_F3); }, 4},
        {"F3 refused with the mode word 1", nullptr, kModeWord1, [] { Press(VK_F3); }, 0},
        {"T the title query", nullptr, kNothing, [] { Press('T'); }, 5},
        {"T on the title", "SysTitle", kNothing, [] { Press('T'); }, 0},
        {"T in Main", "Main", kNothing, [] { Press('T'); }, 0},
        {"T with the mode word 1", nullptr, kModeWord1, [] { Press('T'); }, 0},
        {"T over the title query", nullptr, Top(5), [] { Press('T'); }, 0},
        {"S in play", nullptr, kInPlay, [] { Press('S'); }, 17},
        {"S out of play", nullptr, kNothing, [] { Press('S'); }, 0},
        {"Shift+S is another key", nullptr, kInPlay, [] { Press('S', kShift); }, 0},
        {"L with a quick save", nullptr, Present(&CSsScript::quickSavePresent), [] { Press('L'); }, 18},
        {"L without one", nullptr, kNothing, [] { Press('L'); }, 0},
        {"R the return", nullptr, Present(&CSsScript::returnPointPresent), [] { Press('R'); }, 16},
        {"Z with an exit save", nullptr, Present(&CSsScript::exitSavePresent), [] { Press('Z'); }, 19},
        {"Z without one", nullptr, kNothing, [] { Press('Z'); }, 0},
        {"the text page", nullptr, kNothing, [] { Command(IDM_CONFIGTEXT); }, 13},
        {"the text page over itself", nullptr, Top(13), [] { Command(IDM_CONFIGTEXT); }, 0},
        {"the text page over the save query", nullptr, Top(7), [] { Command(IDM_CONFIGTEXT); }, 0},
        {"the sound page", nullptr, Top(13), [] { Command(IDM_CONFIGSOUND); }, 14},
        {"the sound page over itself", nullptr, Top(14), [] { Command(IDM_CONFIGSOUND); }, 0},
        {"the screen page", nullptr, Top(14), [] { Command(IDM_CONFIGSCREEN); }, 15},
        {"the screen page over the exit query", nullptr, Top(6), [] { Command(IDM_CONFIGSCREEN); }, 0},
        {"the screen page with the mode word 1", nullptr, kModeWord1, [] { Command(IDM_CONFIGSCREEN); }, 0},
        {"an unknown id", nullptr, kInPlay, [] { Command(12345); }, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        gstest::GameFake run;
        WriteGame(row.story);
        Play(row.before, {[&](CSsScript*) { row.act(); }},
             [&](CSsScript* host) { EXPECT_EQ(Opened(host), row.opened); });
    }
}

// A with skip on: skip off, auto on, "SSE004"; again: auto off, "SSE003".
// K likewise, and K sets the K key's pressed bit; with input suspended it
// switches no skip on.
TEST_F(MainWindowCommands, AutoAndSkipSwitchEachOtherOff) {
    struct Row {
        const char* name;
        HostSetup before;
        std::vector<int> keys;
        int autoMode, skipBits;
        const char* sound;
    } rows[] = {
        {"A with skip on", [](CSsScript* h) { h->SetSkipMode(kSsSkipMode); }, {'A'}, 1, 0, "SSE004"},
        {"A twice", kNothing, {'A', 'A'}, 0, 0, "SSE003"},
        {"K with auto on", [](CSsScript* h) { h->SetAutoMode(1); }, {'K'}, 0, kSsSkipMode, "SSE004"},
        {"K twice", kNothing, {'K', 'K'}, 0, 0, "SSE003"},
        {"K with input suspended", [](CSsScript* h) { h->inputSuspended = 1; }, {'K'}, 0, 0, "SSE004"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        gstest::GameFake run;
        WriteGame();
        std::vector<Step> steps;
        for (int key : row.keys) steps.push_back([key](CSsScript*) { Press(key); });
        bool kSeen = false;
        // The pressed bit is set by the command (the accelerator takes the
        // key-down from the input) and reaches the next frame's snapshot.
        for (int i = 0; i < 2; ++i)
            steps.push_back([&](CSsScript*) {
                CSsInput* input = CSsInput::GetInstance();
                kSeen = kSeen || ((input->snapshot[int{'K'}] | input->live[int{'K'}]) & 1) != 0;
            });
        Play(row.before, steps, [&](CSsScript* host) {
            EXPECT_EQ(host->autoMode, row.autoMode);
            EXPECT_EQ(host->skipBits, row.skipBits);
            EXPECT_EQ(SystemSound(host), row.sound);
        });
        if (row.keys[0] == 'K') {
            EXPECT_TRUE(kSeen);
        }
    }
}

// While a movie plays only Alt+F4, F5, Alt+Enter and F8 act.
TEST_F(MainWindowCommands, DuringAMovieOnlyTheWindowCommandsAct) {
    gstest::GameFake run;
    WriteGame();
    fs::create_directories(gsfake::TempRoot() + "/program/movie");
    moviewriter::Spec spec;
    spec.frames = 300;  // 30 s
    ASSERT_TRUE(moviewriter::Write(gsfake::TempRoot() + "/program/movie/long.mkv", spec));
    gsfake::ExpectSaveDialog(std::nullopt);                        // F8: the dialog opens (and is cancelled)
    gsfake::ExpectDialog(117, {gsfake::DialogStep::Click(1009)});  // Alt+F4: asked, cancelled
    bool full = false;
    Play(
        [](CSsScript* h) {
            h->inPlay = 1;
            h->quickSavePresent = h->exitSavePresent = 1;
            ASSERT_EQ(CSsSound::GetInstance()->PlayMovie("long.mkv"), 1);
        },
        {[](CSsScript*) {
             for (int key : {VK_F1, VK_F2, VK_F3, int('T'), int('S'), int('L'), int('R'), int('Z'), int('A'), int('K')})
                 Press(key);
             Command(IDM_CONFIGTEXT);
             Press(VK_F5);
         },
         [&](CSsScript*) {
             full = CGsAppFrame::GetFrame()->GetMainWindow()->IsFullScreen() != 0;
             Press(VK_RETURN, kAlt);  // back
         },
         [](CSsScript*) { Press(VK_F8); }, [](CSsScript*) { Press(VK_F4, kAlt); }},
        [&](CSsScript* host) {
            EXPECT_EQ(Opened(host), 0);
            EXPECT_EQ(host->autoMode, 0);
            EXPECT_EQ(host->skipBits, 0);
            EXPECT_TRUE(full);
            EXPECT_EQ(CGsAppFrame::GetFrame()->GetMainWindow()->IsFullScreen(), 0);
            EXPECT_EQ(CSsSound::GetInstance()->IsMoviePlaying(), 1);
        });
    EXPECT_EQ(gsfake::FileDialogLog().size(), 1u);
    ASSERT_FALSE(gsfake::DialogLog().empty());
    EXPECT_EQ(gsfake::DialogLog().back().templateId, 117);
}

// F5 fills the display the window stands on and stores the flag; F5 again
// brings the window back where it was. With windowed mode not allowed only
// the flag is stored.
TEST_F(MainWindowCommands, FullScreenSwitchesBackToTheWindowsPlace) {
    {
        gstest::GameFake run;
        WriteGame();
        gsfake::SetDisplays({gsfake::MakeDisplay(0, 0, 1920, 1080), gsfake::MakeDisplay(1920, 0, 1280, 1024)});
        gsfake::WindowState before, full, after;
        int flagFull = -1, flagAfter = -1;
        Play(
            [](CSsScript*) {
                HWND h = CGsAppFrame::GetFrame()->GetMainWindow()->GetHandle();
                SetWindowPos(h, nullptr, 2100, 100, 0, 0, SWP_NOSIZE);
            },
            {[&](CSsScript*) {
                 before = gsfake::MainWindowState();
                 Press(VK_F5);
             },
             [&](CSsScript*) {
                 full = gsfake::MainWindowState();
                 flagFull = CSsConfigManager::GetInstance()->GetSettings().FullScreen;
                 Press(VK_RETURN, kAlt);
             },
             [&](CSsScript*) {
                 after = gsfake::MainWindowState();
                 flagAfter = CSsConfigManager::GetInstance()->GetSettings().FullScreen;
             }},
            [](CSsScript*) {});
        EXPECT_TRUE(full.fullScreen);
        EXPECT_EQ(full.x, 1920);
        EXPECT_EQ(full.width, 1280);
        EXPECT_EQ(full.height, 1024);
        EXPECT_EQ(flagFull, 1);
        EXPECT_FALSE(after.fullScreen);
        EXPECT_EQ(after.x, before.x);
        EXPECT_EQ(after.y, before.y);
        EXPECT_EQ(after.width, 1280);
        EXPECT_EQ(flagAfter, 0);
    }
    {
        gstest::GameFake run;
        WriteGame();
        gsfake::SetDisplays({gsfake::MakeDisplay(0, 0, 1024, 768)});  // too small for a window
        Play([](CSsScript*) { CSsConfigManager::GetInstance()->GetSettings().FullScreen = 0; },
             {[](CSsScript*) { Press(VK_F5); }},
             [](CSsScript*) {
                 EXPECT_EQ(CGsAppFrame::GetFrame()->GetMainWindow()->IsFullScreen(), 1);
                 EXPECT_EQ(CSsConfigManager::GetInstance()->GetSettings().FullScreen, 1);
             });
    }
}

// F8 writes the composed screen as a 24-bit 1280x720 BMP where the player
// chose, pixel for pixel; a cancel writes nothing; the next dialog starts in
// the folder chosen; a write that fails leaves the file of that name whole.
TEST_F(MainWindowCommands, ScreenshotIsA24BitPictureOfTheScreen) {
    gstest::GameFake run;
    WriteGame();
    const std::string folder = gsfake::TempRoot() + "/shots";
    fs::create_directories(folder);
    std::string engineFolder;
    ASSERT_TRUE(GsLinuxPathToEngine(folder.c_str(), &engineFolder));
    const std::string earlier = "an earlier screenshot";
    {
        std::FILE* f = std::fopen((folder + "/two.bmp").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(earlier.data(), 1, earlier.size(), f);
        std::fclose(f);
    }
    gsfake::ExpectSaveDialog(engineFolder + "\\one.bmp");
    gsfake::ExpectSaveDialog(std::nullopt);
    gsfake::ExpectSaveDialog(engineFolder + "\\two.bmp");
    gsfake::ExpectMessageBox(IDYES);  // over the earlier file
    gsfake::ExpectMessageBox(IDOK);   // the failed write is told
    // A picture over the whole screen whose every pixel tells where it is.
    const auto picture = [](CSsScript* h) {
        kNothing(h);
        CSsLayerManager* layers = CSsLayerManager::GetInstance();
        CGsSurface* s = layers->GetSlotSurface(60);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->Create(1280, 720, 32), 1);
        for (int y = 0; y < 720; ++y)
            for (int x = 0; x < 1280; ++x)
                s->SetPixel(x, y,
                            0xFF000000u | uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 |
                                uint32_t((x >> 8) * 40 + (y >> 8)));
        ASSERT_EQ(layers->BindLayerSurfaceFit(60, 100), 1);
        layers->SetLayerPosition(100, 0, 0);
        layers->SetLayerProperty(100, kSsPropVisible, 1, 1);
    };
    Play(picture,
         {[](CSsScript*) { Press(VK_F8); }, [](CSsScript*) { Press(VK_F8); },
          [](CSsScript*) {
              gsfake::FailNextFileWrite(gsfake::Step::Write);
              Press(VK_F8);
          }},
         [&](CSsScript*) {
             CGsSurface shot;
             ASSERT_EQ(shot.LoadBmp((engineFolder + "\\one.bmp").c_str(), 32), 1);
             ASSERT_EQ(shot.GetWidth(), 1280);
             ASSERT_EQ(shot.GetHeight(), 720);
             CGsSurface* screen = CSsLayerManager::GetInstance()->GetScreenLayer()->GetBufferSurface();
             int wrong = 0;
             for (int y = 0; y < 720; ++y)
                 for (int x = 0; x < 1280; ++x)
                     if ((shot.GetPixel(x, y, 1) & 0xFFFFFF) != (screen->GetPixel(x, y, 1) & 0xFFFFFF)) ++wrong;
             EXPECT_EQ(wrong, 0);
             EXPECT_EQ(screen->GetPixel(300, 200, 1) & 0xFFFFFF, uint32_t(300 & 0xFF) << 16 | 200u << 8 | 40u);
         });
    const std::vector<gsfake::FileDialogRecord> dialogs = gsfake::FileDialogLog();
    ASSERT_EQ(dialogs.size(), 3u);
    EXPECT_EQ(dialogs[0].filter, "*.BMP");
    EXPECT_EQ(dialogs[0].defaultExt, "BMP");
    EXPECT_NE(dialogs[0].defaultName.find("ZIZA_"), std::string::npos);
    EXPECT_EQ(dialogs[1].initialFolder, engineFolder);
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files, (std::vector<std::string>{"one.bmp", "two.bmp"}));
    std::FILE* f = std::fopen((folder + "/one.bmp").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char header[54] = {};
    ASSERT_EQ(std::fread(header, 1, sizeof header, f), sizeof header);
    std::fclose(f);
    auto le32 = [&](int at) {
        return int(header[at] | header[at + 1] << 8 | header[at + 2] << 16 | header[at + 3] << 24);
    };
    EXPECT_EQ(header[0], 'B');
    EXPECT_EQ(le32(18), 1280);
    EXPECT_EQ(le32(22), 720);
    EXPECT_EQ(header[28], 24);
    EXPECT_EQ(fs::file_size(folder + "/one.bmp"), 54u + 1280u * 720u * 3u);
    // The failed write left the earlier file as it was, and the player was told.
    EXPECT_EQ(fs::file_size(folder + "/two.bmp"), earlier.size());
    const auto boxes = gsfake::MessageBoxLog();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().type, UINT(MB_OK | MB_ICONWARNING));
    EXPECT_NE(boxes.back().text.find("two.bmp"), std::string::npos);
}

}  // namespace

namespace {

// The orderly quit writes the exit save only in play; right-button double
// clicks never reach the input.
TEST_F(MainWindowCommands, TheQuitSavesOnlyInPlayAndDoubleClicksAreIgnored) {
    for (int inPlay : {0, 1}) {
        SCOPED_TRACE(inPlay);
        gstest::GameFake run;
        WriteGame();
        uint8_t right = 0xFF;
        Play([inPlay](CSsScript* h) { h->inPlay = inPlay; }, {[&](CSsScript*) {
                 CSsInput* input = CSsInput::GetInstance();
                 input->live[VK_RBUTTON] = 0;
                 SendMessageA(CGsAppFrame::GetFrame()->GetMainWindow()->GetHandle(), WM_RBUTTONDBLCLK, 0, 0);
                 right = input->live[VK_RBUTTON];
             }},
             [](CSsScript*) {});
        EXPECT_EQ(right, 0);
        EXPECT_EQ(fs::exists(gsfake::TempRoot() + "/program/SAVE/data102.sav"), inPlay == 1);
    }
}

}  // namespace
