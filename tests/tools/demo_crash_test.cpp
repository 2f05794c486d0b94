// The demo game killed (a crash, a power loss, an out-of-memory kill: the
// `kill` event of ziza-run) right after the player confirmed something:
// the next start finds on the disc what was confirmed. The settings of the
// pages' "OK" are in SysEnv.dat; the read marks of the pages read up to a
// save the game wrote are in SysMsgFlag.dat and the system data in
// SysFlag.dat, as an orderly quit at that point would have left them.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "tools/tool_run.h"

namespace {

namespace fs = std::filesystem;

const char* const kSave = "state/data/MURO/ZIZA/SAVE";

struct Folder {
    fs::path dir;
    Folder() {
        dir = fs::temp_directory_path() / ("ziza_crash_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// The lines of a demo input file before `frame`, then `last` (an event of
// that frame, or nothing).
std::string InputUpTo(const char* file, long frame, const std::string& last) {
    std::istringstream in(tooltest::Slurp(std::string(ZIZA_SOURCE_DIR) + "/demo/" + file));
    std::string out;
    for (std::string line; std::getline(in, line);) {
        const long at = std::atol(line.c_str());
        if (at > 0 && at < frame) out += line + "\n";
    }
    if (!last.empty()) out += std::to_string(frame) + " " + last + "\n";
    return out;
}

// Plays `input` for `frames` frames with the state of `dir`.
tooltest::Result Play(const fs::path& dir, const std::string& input, long frames) {
    std::ofstream(dir / "input.txt") << input;
    return tooltest::RunTool(
        dir, "ziza-run", "'" ZIZA_BIN_DIR "' --frames " + std::to_string(frames) + " --input input.txt --state state");
}

// The value of `name = value` in a dump ("" when absent).
std::string Field(const std::string& dump, const std::string& name) {
    const std::string key = "\n" + name + " = ";
    const size_t at = ("\n" + dump).find(key);
    if (at == std::string::npos) return "";
    const size_t from = at + key.size() - 1;
    return dump.substr(from, dump.find('\n', from) - from);
}

// The lines of a SysFlag.dat dump that tell its data (the scramble byte and
// the packed size differ from write to write).
std::string SysFlagData(const fs::path& dir) {
    const tooltest::Result dump =
        tooltest::RunTool(dir, "ziza-pack", std::string("sysflag dump ") + kSave + "/SysFlag.dat");
    if (dump.status != 0) return "unreadable: " + dump.err;
    std::istringstream in(dump.out);
    std::string out;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("int[", 0) == 0 || line.rfind("str[", 0) == 0) out += line + "\n";
    return out;
}

TEST(DemoCrash, TheSettingsOfAPagesOkOutliveAKill) {
    Folder f;
    // demo/settings.txt ends with the sound page's "OK" at frame 940.
    const tooltest::Result killed = Play(f.dir, InputUpTo("settings.txt", 1000, "kill"), 1100);
    EXPECT_EQ(killed.status, 128 + 9) << killed.err;
    ASSERT_TRUE(fs::exists(f.dir / kSave / "SysEnv.dat")) << "nothing of the OK is on the disc";
    const tooltest::Result dump =
        tooltest::RunTool(f.dir, "ziza-pack", std::string("sysenv dump ") + kSave + "/SysEnv.dat");
    ASSERT_EQ(dump.status, 0) << dump.err;
    EXPECT_EQ(Field(dump.out, "TextSpeed"), "4") << dump.out;
    EXPECT_EQ(Field(dump.out, "BgmVolume"), "8");
    EXPECT_EQ(Field(dump.out, "FontFace"), "IPAゴシック");
    // The next start reads them and keeps them.
    const tooltest::Result next = Play(f.dir, "", 200);
    ASSERT_EQ(next.status, 0) << next.err;
    const tooltest::Result again =
        tooltest::RunTool(f.dir, "ziza-pack", std::string("sysenv dump ") + kSave + "/SysEnv.dat");
    EXPECT_EQ(Field(again.out, "TextSpeed"), "4");
    EXPECT_EQ(Field(again.out, "BgmVolume"), "8");
}

// demo/clicks.txt answers the first question at frame 1741: the story then
// writes its return point (slot 101). Killed after it, the read marks and
// the system data on the disc are those an orderly quit there writes; the
// valid case beside it: a play killed before any page was read leaves no
// read marks it did not have.
TEST(DemoCrash, TheReadMarksAndSystemDataOfASaveOutliveAKill) {
    struct Case {
        const char* what;
        long frame;  // the kill's
        bool marks;  // the pages read before it were saved
    } cases[] = {
        {"after the return point's save", 1745, true},
        {"on the title, before the story", 300, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder killed, orderly;
        const tooltest::Result k = Play(killed.dir, InputUpTo("clicks.txt", c.frame, "kill"), c.frame + 100);
        EXPECT_EQ(k.status, 128 + 9) << k.err;
        const tooltest::Result o = Play(orderly.dir, InputUpTo("clicks.txt", c.frame, ""), c.frame - 1);
        ASSERT_EQ(o.status, 0) << o.err;
        const fs::path marks = fs::path(kSave) / "SysMsgFlag.dat";
        if (!c.marks) {
            EXPECT_FALSE(fs::exists(killed.dir / marks));
            continue;
        }
        ASSERT_TRUE(fs::exists(killed.dir / marks)) << "the read marks are lost";
        EXPECT_EQ(tooltest::Slurp(killed.dir / marks), tooltest::Slurp(orderly.dir / marks));
        EXPECT_TRUE(fs::exists(killed.dir / kSave / "data101.sav"));
        const std::string data = SysFlagData(killed.dir);
        EXPECT_NE(data, "");
        EXPECT_EQ(data, SysFlagData(orderly.dir));
    }
}

}  // namespace
