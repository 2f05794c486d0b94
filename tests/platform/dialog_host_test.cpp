// The dialog host's controls and keys, and the path-field file dialogs,
// driven through the fake's dialog oracle.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gs/platform_ext.h"
#include "gsfake/fake.h"
#include "ui/dialog_host.h"
#include "win32/dialog.h"
#include "win32/kernel.h"
#include "win32/resource.h"

namespace {

using Step = gsfake::DialogStep;

std::string Cp932(const char* utf8) {
    std::string out;
    EXPECT_TRUE(GsUtf8ToCp932(utf8, &out));
    return out;
}

std::string EnginePath(const std::string& linuxPath) {
    std::string out;
    EXPECT_TRUE(GsLinuxPathToEngine(linuxPath.c_str(), &out));
    return out;
}

// What the dialog procedure saw, and what it does on WM_INITDIALOG.
struct Seen {
    std::vector<std::pair<int, int>> commands;  // id, notification
    std::function<void(HWND)> init;
    std::function<void(HWND, int)> command;
};
Seen* g_seen = nullptr;

INT_PTR CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG && g_seen->init) g_seen->init(hwnd);
    if (message == WM_COMMAND) {
        g_seen->commands.push_back({LOWORD(wParam), HIWORD(wParam)});
        if (g_seen->command) g_seen->command(hwnd, LOWORD(wParam));
    }
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) EndDialog(hwnd, 0);
    return 0;
}

class DialogHost : public ::testing::Test {
protected:
    void SetUp() override {
        gsfake::SetFailureHandler([this](std::string m) { failures.push_back(m); });
        g_seen = &seen;
    }
    void TearDown() override {
        EXPECT_EQ(failures, std::vector<std::string>());
        gsfake::SetFailureHandler(nullptr);
        g_seen = nullptr;
    }
    INT_PTR Run(int templateId) {
        return DialogBoxParamA(GsModuleHandle(), MAKEINTRESOURCEA(templateId), nullptr, &Proc, 0);
    }
    gsfake::Fake fake;
    Seen seen;
    std::vector<std::string> failures;
};

TEST_F(DialogHost, ControlTextsAreCopiedWithoutHalfCharacters) {
    std::string text = Cp932("aあい");  // 61 82 A0 82 A2
    struct Case {
        int size;
        UINT copied;
    } cases[] = {{1, 0}, {2, 1}, {3, 1}, {4, 3}, {5, 3}, {6, 5}, {64, 5}};
    seen.init = [&](HWND hwnd) {
        EXPECT_TRUE(SetDlgItemTextA(hwnd, 1013, text.c_str()));
        EXPECT_FALSE(SetDlgItemTextA(hwnd, 4242, "x"));
        for (const Case& c : cases) {
            char buffer[64];
            std::memset(buffer, 'z', sizeof buffer);
            EXPECT_EQ(GetDlgItemTextA(hwnd, 1013, buffer, c.size), c.copied) << c.size;
            EXPECT_EQ(std::string(buffer), text.substr(0, c.copied));
        }
        EndDialog(hwnd, 7);
    };
    gsfake::ExpectDialog(146, {});
    EXPECT_EQ(Run(146), 7);
}

TEST_F(DialogHost, EditChangesNotifyAndStaticsDoNot) {
    seen.init = [](HWND hwnd) {
        SetDlgItemTextA(hwnd, 1006, "abc");  // the name edit
        SetDlgItemTextA(hwnd, -1, "never");  // unaddressed controls are not found
    };
    gsfake::ExpectDialog(145, {Step::Type(1006, "xy"), Step::Close()});
    EXPECT_EQ(Run(145), 0);
    std::vector<std::pair<int, int>> want = {{1006, EN_CHANGE}, {1006, EN_CHANGE}};
    EXPECT_EQ(seen.commands, want);
    EXPECT_EQ(gsfake::DialogLog()[0].final[1006], "xy");
}

// Tab walks the edits and buttons in template order; Enter presses the
// focused button, else the default one; Escape sends IDCANCEL.
TEST_F(DialogHost, DialogKeys) {
    seen.command = [](HWND hwnd, int id) {
        if (id == 1010 || id == 1009) EndDialog(hwnd, id);
    };
    struct Case {
        int templateId;
        std::vector<Step> steps;
        INT_PTR result;
        std::vector<std::pair<int, int>> commands;
    } cases[] = {
        // 113: edits 1006, 1005, 1017, then OK; the focus starts on 1006.
        {113, {Step::Return()}, 1010, {{1010, BN_CLICKED}}},
        {113,
         {Step::NextControl(), Step::NextControl(), Step::NextControl(), Step::Return()},
         1010,
         {{1010, BN_CLICKED}}},
        // 117: OK, Cancel.
        {117, {Step::NextControl(), Step::Return()}, 1009, {{1009, BN_CLICKED}}},
        {117, {Step::NextControl(), Step::NextControl(), Step::Return()}, 1010, {{1010, BN_CLICKED}}},
        {117, {Step::Escape(), Step::Close()}, 0, {{IDCANCEL, BN_CLICKED}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templateId);
        seen.commands.clear();
        gsfake::ExpectDialog(c.templateId, c.steps);
        EXPECT_EQ(Run(c.templateId), c.result);
        EXPECT_EQ(seen.commands, c.commands);
    }
    EXPECT_EQ(gsfake::DialogLog()[0].focusAtStart, 1006);
}

// Answering with defaults (the tools' mode): a dialog that an expectation
// names next runs those steps, unreported; the others press their default
// button and are reported.
TEST_F(DialogHost, ExpectedDialogsTakePrecedenceOverDefaults) {
    seen.command = [](HWND hwnd, int id) {
        if (id == 1010 || id == 1009) EndDialog(hwnd, id);
    };
    std::vector<int> reported;
    gsfake::AnswerDialogsWithDefaults([&reported](int id, const std::string&) { reported.push_back(id); });
    gsfake::ExpectDialog(117, {Step::Click(1009)});
    EXPECT_EQ(Run(113), 1010);  // not the expected one: the default (OK)
    EXPECT_EQ(Run(117), 1009);  // its steps: Cancel
    EXPECT_EQ(Run(117), 1010);  // the expectation is used up: the default again
    EXPECT_EQ(reported, (std::vector<int>{113, 117}));
}

TEST_F(DialogHost, SetFocusAndRectanglesOfControls) {
    seen.init = [](HWND hwnd) {
        HWND ok = GetDlgItem(hwnd, 1010);
        ASSERT_NE(ok, nullptr);
        SetFocus(ok);
        RECT d{}, b{};
        EXPECT_TRUE(GetWindowRect(hwnd, &d));
        EXPECT_TRUE(GetWindowRect(ok, &b));
        EXPECT_EQ(b.right - b.left, 100);  // template pixels at scale 1 (no window: 1280 x 720)
        EXPECT_EQ(b.left - d.left, 190);
        // Moving the dialog moves its controls; it stays inside the area.
        EXPECT_TRUE(SetWindowPos(hwnd, HWND_NOTOPMOST, -500, 20, 0, 0, SWP_NOSIZE));
        RECT moved{}, b2{};
        GetWindowRect(hwnd, &moved);
        GetWindowRect(ok, &b2);
        EXPECT_EQ(moved.left, 0);
        EXPECT_EQ(moved.top, 20);
        EXPECT_EQ(b2.left - moved.left, 190);
    };
    seen.command = [](HWND hwnd, int id) { EndDialog(hwnd, id); };
    gsfake::ExpectDialog(113, {Step::Return()});
    EXPECT_EQ(Run(113), 1010);  // Enter pressed the focused OK
}

class FileDialogs : public DialogHost {
protected:
    void SetUp() override {
        DialogHost::SetUp();
        folder = EnginePath(gsfake::TempRoot() + "/cwd");
        std::memset(file, 0, sizeof file);
        std::memset(title, 0, sizeof title);
        std::strcpy(file, "keep");
        std::strcpy(title, "keep");
        ofn = {};
        ofn.lpstrFilter = "BMP(*.BMP)\0*.BMP\0";
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof file;
        ofn.lpstrFileTitle = title;
        ofn.nMaxFileTitle = sizeof title;
        ofn.lpstrInitialDir = folder.c_str();
        ofn.lpstrDefExt = "BMP";
        ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    }
    void Touch(const char* name) {
        std::FILE* f = std::fopen((gsfake::TempRoot() + "/cwd/" + name).c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    std::string folder;
    char file[260];
    char title[260];
    OPENFILENAMEA ofn;
};

TEST_F(FileDialogs, SaveAddsTheExtensionAndAsksBeforeOverwriting) {
    Touch("old.BMP");
    struct Case {
        const char* name;
        int box;  // answer of the message box, 0 = none expected
        BOOL chosen;
        const char* path;
    } cases[] = {
        {"shot", 0, TRUE, "shot.BMP"},   {"shot.bmp", 0, TRUE, "shot.bmp"},
        {"old", IDNO, FALSE, nullptr},  // overwrite refused: the dialog stays, then Cancel
        {"old", IDYES, TRUE, "old.BMP"}, {"missing\\shot", IDOK, FALSE, nullptr},  // no such folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::strcpy(file, "keep");
        std::strcpy(title, "keep");
        gsfake::ExpectSaveDialog(folder + "\\" + c.name);
        if (c.box) gsfake::ExpectMessageBox(c.box);
        EXPECT_EQ(GetSaveFileNameA(&ofn), c.chosen);
        if (c.chosen) {
            EXPECT_EQ(std::string(file), folder + "\\" + c.path);
            EXPECT_EQ(std::string(title), c.path);
            EXPECT_EQ(ofn.nFileOffset, folder.size() + 1);
        } else {
            EXPECT_STREQ(file, "keep");
            EXPECT_STREQ(title, "keep");
        }
    }
}

// The path field and the dialog's messages show Linux paths; the Linux path
// the player types comes back as the engine's path.
TEST_F(FileDialogs, TheFieldAndItsMessagesShowLinuxPaths) {
    Touch("old.BMP");
    const std::string cwd = gsfake::TempRoot() + "/cwd";  // ASCII: the same in cp932
    gsfake::ExpectSaveDialog(folder + "\\old");
    gsfake::ExpectMessageBox(IDNO);  // not over the old one: the dialog stays, then Cancel
    EXPECT_FALSE(GetSaveFileNameA(&ofn));
    ASSERT_FALSE(gsfake::DialogLog().empty());
    EXPECT_EQ(gsfake::DialogLog().back().shown[100], cwd + "/keep");
    ASSERT_EQ(gsfake::MessageBoxLog().size(), 1u);
    EXPECT_EQ(gsfake::MessageBoxLog()[0].text.rfind(cwd + "/old.BMP ", 0), 0u) << gsfake::MessageBoxLog()[0].text;
    EXPECT_EQ(gsfake::DialogLog().back().final[100], cwd + "/old");  // typed as a Linux path

    gsfake::ExpectSaveDialog(folder + "\\new");
    EXPECT_TRUE(GetSaveFileNameA(&ofn));
    EXPECT_EQ(std::string(file), folder + "\\new.BMP");
}

TEST_F(FileDialogs, CancelAndTooLongPathsLeaveTheBuffers) {
    gsfake::ExpectSaveDialog(std::nullopt);
    EXPECT_FALSE(GetSaveFileNameA(&ofn));
    ofn.nMaxFile = 8;
    gsfake::ExpectSaveDialog(folder + "\\shot");
    gsfake::ExpectMessageBox(IDOK);
    EXPECT_FALSE(GetSaveFileNameA(&ofn));
    EXPECT_STREQ(file, "keep");
    EXPECT_STREQ(title, "keep");
    auto log = gsfake::FileDialogLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].filter, "*.BMP");
    EXPECT_EQ(log[0].defaultName, folder + "\\keep");  // the buffer's name is proposed
}

TEST_F(FileDialogs, TheProgramFolderBecomesThePicturesFolder) {
    ASSERT_EQ(mkdir((gsfake::TempRoot() + "/home/Pictures").c_str(), 0755), 0);
    char module[1024];
    DWORD n = GetModuleFileNameA(nullptr, module, sizeof module);
    std::string program(module, n);
    program = program.substr(0, program.rfind('\\'));
    ofn.lpstrInitialDir = program.c_str();
    file[0] = '\0';  // no name: a dated one is proposed
    gsfake::ExpectSaveDialog(std::nullopt);
    EXPECT_FALSE(GetSaveFileNameA(&ofn));
    std::string pictures = EnginePath(gsfake::TempRoot() + "/home/Pictures");
    std::string shown = gsfake::FileDialogLog()[0].defaultName;
    ASSERT_EQ(shown.rfind(pictures + "\\ZIZA_", 0), 0u) << shown;
    EXPECT_EQ(shown.size(), pictures.size() + std::strlen("\\ZIZA_YYYYMMDD_HHMMSS.BMP"));
}

TEST_F(FileDialogs, OpenNeedsAnExistingFileAndTheBrowserAFolder) {
    Touch("there.BMP");
    gsfake::ExpectOpenDialog(folder + "\\there.BMP");
    EXPECT_TRUE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(std::string(file), folder + "\\there.BMP");
    gsfake::ExpectOpenDialog(folder + "\\absent.BMP");
    gsfake::ExpectMessageBox(IDOK);
    EXPECT_FALSE(GetOpenFileNameA(&ofn));

    char name[MAX_PATH] = {};
    BROWSEINFOA info{};
    info.pszDisplayName = name;
    gsfake::ExpectFolderDialog(folder);
    LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
    ASSERT_NE(chosen, nullptr);
    char path[MAX_PATH];
    EXPECT_TRUE(SHGetPathFromIDListA(chosen, path));
    EXPECT_EQ(std::string(path), folder);
    EXPECT_STREQ(name, "cwd");
    CoTaskMemFree(chosen);
    gsfake::ExpectFolderDialog(folder + "\\there.BMP");  // a file, not a folder
    gsfake::ExpectMessageBox(IDOK);
    EXPECT_EQ(SHBrowseForFolderA(&info), nullptr);
}

}  // namespace

namespace {

// The pixel width of a cp932 line in the dialogs' font (18 pixels a
// double-byte character, 9 a single-byte one).
int LineWidth(const std::string& line) {
    int width = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        width += lead ? 18 : 9;
        if (lead) ++i;
    }
    return width;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

std::string WithoutBreaks(std::string text) {
    std::string out;
    for (char c : text)
        if (c != '\n' && c != ' ') out += c;
    return out;
}

// A message box's text fits its 440-pixel column whole: the notice about a
// damaged system file is not cut after 「新しいフ」 any more; a short text
// stays as it is; a closing mark never starts a line; a word of
// single-byte characters moves whole, unless it is longer than a line.
TEST(MessageBoxText, WrapsIntoTheBoxsColumnKeepingEveryCharacter) {
    const struct {
        const char* what;
        const char* utf8;
        size_t lines;
    } cases[] = {
        {"the notice of a damaged file",
         "システムデータ(SysFlag.dat)が読めませんでした。\n元のファイルは SysFlag.dat.bak "
         "として残し、新しいファイルを作成します。",
         3},
        {"a short text", "セーブできませんでした。", 1},
        {"a full line before a full stop", "あいうえおかきくけこさしすせそたちつてとなにぬね。", 2},
        {"a path longer than a line",
         "/home/player/.local/share/MURO/ZIZA/SAVE/a-very-long-folder-name-without-spaces/SysFlag.dat", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = gs::ui::Cp932Text(c.utf8);
        const std::string wrapped = gs::ui::WrapBoxText(text, 440);
        const std::vector<std::string> lines = Lines(wrapped);
        EXPECT_EQ(lines.size(), c.lines) << wrapped;
        EXPECT_EQ(WithoutBreaks(wrapped), WithoutBreaks(text));
        for (const std::string& line : lines) {
            EXPECT_LE(LineWidth(line), 440) << line;
            EXPECT_NE(line.rfind(gs::ui::Cp932Text("。"), 0), 0u) << line;
        }
    }
    // The file name stays on one line.
    const std::string notice = gs::ui::WrapBoxText(gs::ui::Cp932Text(cases[0].utf8), 440);
    EXPECT_NE(notice.find("SysFlag.dat.bak"), std::string::npos);
}

}  // namespace
