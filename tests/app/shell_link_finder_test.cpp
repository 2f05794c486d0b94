// The shortcut creator and the directory enumerator, made by the system
// services' factory, over a fixture tree with cp932 names.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/file_finder.h"
#include "base/shell_link.h"
#include "base/system_util.h"
#include "gs/platform_ext.h"
#include "gsfake/fake.h"

namespace {

// Make casts the factory's untyped result, so each id must be used with its own class: this one
// with CGsShellLink, the next with CGsFileFinder.
constexpr GUID kShellLinkId = {0x06649AC0, 0x7CA4, 0x4EF8, {0x80, 0xC4, 0xBC, 0xA5, 0x35, 0x2C, 0x75, 0xB8}};
constexpr GUID kFileFinderId = {0xA2A95A9A, 0x6C74, 0x4AED, {0x8F, 0x14, 0x5C, 0x4D, 0xAF, 0xDB, 0x63, 0x40}};

// u8 literals are char8_t, which std::string does not take. They name files on the Linux side,
// while plain literals carry the engine's cp932 text.
std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// The check is non-fatal because a fatal one cannot stand in a function that returns a value; a
// failed conversion is reported with its path and the test goes on.
std::string Engine(const std::string& linuxPath) {
    std::string out;
    EXPECT_TRUE(GsLinuxPathToEngine(linuxPath.c_str(), &out)) << linuxPath;
    return out;
}

// Nothing checks that T fits the id. After a refusal the result is null, so callers assert on it
// before use; what they get they end with Release.
template <class T>
T* Make(const GUID& id) {
    CGsSystemUtil util;
    void* out = nullptr;
    EXPECT_EQ(util.CreateObject(id, &out), S_OK);
    return static_cast<T*>(out);
}

// The fake is declared first, so it outlives the other members, and TearDown releases the finder
// while the fake still stands.
class FileFinder : public ::testing::Test {
protected:
    // root: a.txt B.TXT data.pak readme 表.txt skip/f.pak sub.dir/e.txt
    //       ソフト/c.txt ソフト/deep/d.txt empty/
    void SetUp() override {
        root = gsfake::TempRoot() + "/tree";
        // mkdir makes one level only, so parents come first: the empty name is the root itself,
        // and ソフト precedes ソフト/deep.
        for (const std::string& d : {std::string(), std::string("/skip"), std::string("/sub.dir"), U8(u8"/ソフト"),
                                     U8(u8"/ソフト/deep"), std::string("/empty")})
            mkdir((root + d).c_str(), 0755);
        for (const std::string& f : {std::string("/a.txt"), std::string("/B.TXT"), std::string("/data.pak"),
                                     std::string("/readme"), U8(u8"/表.txt"), std::string("/skip/f.pak"),
                                     std::string("/sub.dir/e.txt"), U8(u8"/ソフト/c.txt"), U8(u8"/ソフト/deep/d.txt")})
            std::ofstream(root + f) << "x";
        folder = Engine(root);
        finder = Make<CGsFileFinder>(kFileFinderId);
        ASSERT_NE(finder, nullptr);
    }
    void TearDown() override {
        // TearDown also runs when the assertion in SetUp failed, and then there is no finder to
        // release.
        if (finder) finder->Release();
    }
    // Every file the search yields; each path is in = the folder searched.
    std::vector<std::string> All(const std::string& in) {
        // Names stay in the order the search gives them, so comparing with a list checks the order
        // as well as the set.
        std::vector<std::string> names;
        std::string name, path;
        while (finder->NextFile(&name, &path)) {
            EXPECT_EQ(path, in + "\\" + name);
            names.push_back(name);
        }
        return names;
    }

    gsfake::Fake fake;
    std::string root, folder;
    CGsFileFinder* finder = nullptr;
};

TEST_F(FileFinder, PatternsAndExtensionsHaveTheirWindowsMeaning) {
    // The wanted lists are in byte order: B (0x42) before a (0x61), and 表 (lead byte 0x95) last.
    // The sub-folders match "*" too but must not appear.
    struct {
        const char* pattern;  // null: the default
        const char* extension;
        std::vector<std::string> want;
    } cases[] = {
        {nullptr, nullptr, {"B.TXT", "a.txt", "data.pak", "readme", "表.txt"}},
        {nullptr, "txt", {"B.TXT", "a.txt", "表.txt"}},
        {nullptr, "TxT", {"B.TXT", "a.txt", "表.txt"}},
        {"?", "*", {"B.TXT", "a.txt", "表.txt"}},  // one character, one or two bytes
        {"READ*", "*", {"readme"}},                // ".*" also matches no extension
        {"*", "pak", {"data.pak"}},
        {"x*", "*", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern ? c.pattern : "*");
        SCOPED_TRACE(c.extension ? c.extension : "*");
        finder->Reset();
        finder->SetFolder(folder.c_str());
        finder->SetNamePattern(c.pattern ? c.pattern : "*");
        finder->SetExtension(c.extension ? c.extension : "*");
        EXPECT_EQ(All(folder), c.want);
        // A finished search starts again at the next call.
        std::string name, path;
        // All stopped on a 0, so this call is the one after the end: it finds the first file
        // again, or 0 once more where nothing matches.
        EXPECT_EQ(finder->NextFile(&name, &path), c.want.empty() ? 0 : 1);
    }
}

TEST_F(FileFinder, FolderWithATrailingBackslashOrNothingInIt) {
    // The given backslash must not be doubled: All still expects the folder, one backslash and the
    // name.
    finder->SetFolder((folder + "\\").c_str());
    EXPECT_EQ(All(folder), (std::vector<std::string>{"B.TXT", "a.txt", "data.pak", "readme", "表.txt"}));
    // Only "." and "..": nothing on the first call; a missing folder likewise.
    for (const std::string& f : {folder + "\\empty", folder + "\\missing"}) {
        finder->Reset();
        finder->SetFolder(f.c_str());
        std::string name, path;
        EXPECT_EQ(finder->NextFile(&name, &path), 0) << f;
    }
    // A folder whose name ends in a trail byte 0x5C keeps it.
    finder->Reset();
    // In cp932 ソ is 0x83 0x5C, so a bytewise search for backslashes would cut this name in two.
    finder->SetFolder((folder + "\\ソフト").c_str());
    EXPECT_EQ(All(folder + "\\ソフト"), std::vector<std::string>{"c.txt"});
}

TEST_F(FileFinder, RecursionEntersMatchingSubFolders) {
    using Found = std::pair<std::string, std::string>;  // name, folder relative to the root
    // A folder's files come at the folder's own place in the byte order: readme, then skip,
    // sub.dir, ソフト (lead byte 0x83) with deep after c.txt, and last 表.txt (0x95). The empty folder
    // adds nothing.
    struct {
        const char* extension;
        std::vector<Found> want;
    } cases[] = {
        {"*",
         {{"B.TXT", ""},
          {"a.txt", ""},
          {"data.pak", ""},
          {"readme", ""},
          {"f.pak", "\\skip"},
          {"e.txt", "\\sub.dir"},
          {"c.txt", "\\ソフト"},
          {"d.txt", "\\ソフト\\deep"},
          {"表.txt", ""}}},
        // "*.txt": no folder name matches, so none is entered.
        {"txt", {{"B.TXT", ""}, {"a.txt", ""}, {"表.txt", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        finder->Reset();
        finder->SetFolder(folder.c_str());
        finder->SetExtension(c.extension);
        std::vector<Found> got;
        std::string name, in, path;
        while (finder->NextFileRecursive(&name, &in, &path)) {
            EXPECT_EQ(path, in + "\\" + name);
            // Fatal, because substr below throws when the returned folder is shorter than the
            // root.
            ASSERT_EQ(in.compare(0, folder.size(), folder), 0) << in;
            got.push_back({name, in.substr(folder.size())});
        }
        EXPECT_EQ(got, c.want);
    }
    // The character-buffer form.
    finder->Reset();
    // No folder is set after this Reset, yet the root is expected below, so the folder from the
    // loop has to survive it.
    finder->SetExtension("pak");
    finder->SetNamePattern("*");
    char name[MAX_PATH], in[MAX_PATH];
    // The path buffer may be null when only the name and folder are wanted.
    ASSERT_EQ(finder->NextFileRecursiveC(name, in, nullptr), 1);
    EXPECT_STREQ(name, "data.pak");
    EXPECT_EQ(std::string(in), folder);
}

// A file that cannot be opened reads as an empty string, so a link never written shows up as a
// mismatch in the comparison.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ShellLink, WritesADesktopEntry) {
    gsfake::Fake fake;
    const std::string dir = gsfake::TempRoot() + "/links";
    mkdir(dir.c_str(), 0755);
    const std::string folder = Engine(dir);
    // The count is shared by all links, so the test compares with its starting value and not with
    // zero.
    int comBefore = CGsShellLink::ComReferences();
    CGsShellLink* link = Make<CGsShellLink>(kShellLinkId);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(CGsShellLink::ComReferences(), comBefore + 1);

    link->SetArguments("-w \"two words\"");
    link->SetDescription("ゲームを始める");
    link->SetIcon((folder + "\\icon.png").c_str(), 0);
    link->SetWorkingDirectory(folder.c_str());
    link->SetShowCommand(1);
    // The link file comes first, then its target. The .lnk ending becomes .desktop and the rest
    // gives Name; % is doubled because a desktop entry reads %1 as a field code.
    ASSERT_EQ(link->Save((folder + "\\ゲーム.lnk").c_str(), (folder + "\\my game%1").c_str()), 1);
    EXPECT_EQ(ReadFile(dir + U8(u8"/ゲーム.desktop")),
              U8(u8"[Desktop Entry]\nType=Application\nName=ゲーム\n") + "Exec=\"" + dir +
                  "/my game%%1\" \"-w\" \"two words\"\nPath=" + dir + U8(u8"\nComment=ゲームを始める\n") +
                  "Icon=" + dir + "/icon.png\n");

    // Without description and arguments those fields stay out; characters
    // the shell would read are quoted.
    link->Clear();
    // Clear must also drop the icon and working folder, as no Icon or Path line is expected.
    // Escaping happens twice: $ becomes \$ for the quoted argument, then the backslash is doubled
    // for the entry's string value, giving \\$.
    ASSERT_EQ(link->Save((folder + "\\plain").c_str(), (folder + "\\a$b\"c").c_str()), 1);
    EXPECT_EQ(ReadFile(dir + "/plain.desktop"),
              "[Desktop Entry]\nType=Application\nName=plain\nExec=\"" + dir + "/a\\\\$b\\\\\"c\"\n");
    // No target: nothing written.
    EXPECT_EQ(link->Save((folder + "\\none.lnk").c_str(), ""), 0);
    // The last reference goes here; the count is read through a static function, so the link is
    // not touched afterwards.
    link->Release();
    EXPECT_EQ(CGsShellLink::ComReferences(), comBefore);
}

TEST(SystemUtilFactory, UnknownClassIsRefused) {
    CGsSystemUtil util;
    // Starts non-null so that the null below proves the factory cleared it on refusal.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(util.CreateObject(GUID{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}}, &out), E_FAIL);
    EXPECT_EQ(out, nullptr);
}

}  // namespace
