// The window's keys at the demo game's screens, played by ziza-run: at
// each screen every key of the README's list is pressed in turn, each
// followed by the way back of what it opened (a cancel of the save, load
// and settings screens, "いいえ" of a question, the key again where it
// switches a mode, nothing where the key acts at once or not at all, and
// the way into the screen again where the key's screen took its place).
// After each key the screen shows as it did before the first, with the
// pointer on the same plate (its layers or the window's state alike), and
// after the last its own click still does what it should. (The name
// dialog is no row: ziza-run answers it at once.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tools/tool_run.h"

namespace {

namespace fs = std::filesystem;

// A key and the way back from what it opens: "N EVENT" lines, N frames
// after the key.
struct KeyStep {
    const char* key;
    std::string back;
    int span = 0;  // frames to the next key where the way back takes longer than the screen's step
};

const std::string kCancel = "60 rclick 640 300\n";
const std::string kNo = "60 click 780 348\n";  // a question's "いいえ"

// The README's keys, each with its way back from `backs` ("-" leaves the
// key out); the full-screen keys are pressed again.
std::vector<KeyStep> Keys(const std::map<std::string, std::string>& backs) {
    std::vector<KeyStep> keys;
    for (const char* key :
         {"f1", "f2", "f3", "t", "s", "l", "r", "z", "a", "k", "f5", "alt+return", "f8", "shift+f1", "alt+f4"}) {
        const auto it = backs.find(key);
        const std::string again = std::string("60 key ") + key + "\n";
        if (it == backs.end())
            keys.push_back({key, key == std::string("f5") || key == std::string("alt+return") ? again : ""});
        else if (it->second != "-")
            keys.push_back({key, it->second});
    }
    return keys;
}

// `keys` from `from` to before `to`, `key`'s step lasting `span` frames.
std::vector<KeyStep> Part(std::vector<KeyStep> keys, size_t from, size_t to, const char* key = "", int span = 0) {
    keys.erase(keys.begin() + std::min(to, keys.size()), keys.end());
    keys.erase(keys.begin(), keys.begin() + from);
    for (KeyStep& k : keys)
        if (k.key == std::string(key)) k.span = span;
    return keys;
}

// What shows a screen: the lines of a dump, layers (`--dump-layers`, the
// lines of layers `from` to `to`, or those starting with `menubar`) or the
// message window (`--dump-message`, the lines starting with `prefix`);
// layers hidden do not count; with `hidden` none of them may show.
struct Look {
    bool message;
    int from, to;
    const char* prefix;
    bool hidden = false;
};

struct ScreenCase {
    const char* screen;
    std::string reach;  // the input that brings the screen up by `first`
    int first;          // the frame of the first key
    int step;           // frames from one key to the next
    std::vector<KeyStep> keys;
    int px, py;  // the pointer's place while the screen is looked at (none where px < 0)
    Look look;
    // The screen's own way on, relative to the frame after the last key
    // step, and what the message window or the layers show 300 frames
    // after it.
    std::string on;
    const char* shows;
    // A run before, over the same state, that ends in the middle of the
    // story: its exit save is there for Z.
    std::string before = "";
    int beforeFrames = 0;
};

// "N EVENT" lines with N relative to `base`.
std::string Shifted(const std::string& lines, int base) {
    std::string out;
    size_t at = 0;
    while (at < lines.size()) {
        const size_t end = lines.find('\n', at);
        const std::string line = lines.substr(at, end - at);
        const size_t space = line.find(' ');
        out += std::to_string(base + std::stoi(line.substr(0, space))) + line.substr(space) + "\n";
        at = end == std::string::npos ? lines.size() : end + 1;
    }
    return out;
}

int LastFrame(const std::string& lines) {
    const size_t lastLine = lines.rfind('\n', lines.size() - 2);
    return std::stoi(lines.substr(lastLine == std::string::npos ? 0 : lastLine + 1));
}

std::string Looked(const std::string& dump, const Look& look) {
    std::istringstream in(dump);
    std::string out, line;
    while (std::getline(in, line)) {
        if (look.message) {
            if (line.rfind(look.prefix, 0) == 0) out += line + "\n";
        } else if (line.find(" visible 0 ") != std::string::npos) {
        } else if (line.rfind("layer ", 0) == 0) {
            const int n = std::stoi(line.substr(6));
            if (n >= look.from && n <= look.to) out += line + "\n";
        } else if (look.to < 0 && line.rfind("menubar", 0) == 0) {
            out += line + "\n";
        }
    }
    return out;
}

void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.screen; }

class DemoKeys : public testing::TestWithParam<ScreenCase> {};

TEST_P(DemoKeys, EveryKeyAtEveryScreenLeavesItAnswering) {
    const ScreenCase& c = GetParam();
    const fs::path dir = fs::temp_directory_path() / ("ziza_keys_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir / "state");
    // The run's folder is kept when the case fails.
    const tooltest::KeptOnFailure folder{dir};
    if (c.beforeFrames) {
        std::ofstream(dir / "before_input.txt") << c.before;
        const tooltest::Result first =
            tooltest::RunTool(dir, "ziza-run",
                              "'" ZIZA_BIN_DIR "' --frames " + std::to_string(c.beforeFrames) +
                                  " --state state --input before_input.txt");
        ASSERT_EQ(first.status, 0) << first.err;
    }
    std::string input = c.reach;
    std::string dumps;
    const char* kind = c.look.message ? " --dump-message " : " --dump-layers ";
    // The screen looked at before the first key, and after each key.
    auto lookAt = [&](int frame, const std::string& name) {
        if (c.px < 0) return;
        input += std::to_string(frame - 30) + " move " + std::to_string(c.px) + " " + std::to_string(c.py) + "\n";
        dumps += kind + std::to_string(frame) + ":" + name;
    };
    lookAt(c.first - 10, "before.txt");
    int frame = c.first;
    for (size_t i = 0; i < c.keys.size(); ++i) {
        input += std::to_string(frame) + " move 1275 5\n" + std::to_string(frame + 1) + " key " + c.keys[i].key + "\n" +
                 Shifted(c.keys[i].back, frame + 1);
        frame += c.keys[i].span ? c.keys[i].span : c.step;
        lookAt(frame - 10, "after" + std::to_string(i) + ".txt");
    }
    input += Shifted(c.on, frame);
    const int frames = frame + LastFrame(c.on) + 300;
    std::ofstream(dir / "input.txt") << input;
    const tooltest::Result run =
        tooltest::RunTool(dir, "ziza-run",
                          "'" ZIZA_BIN_DIR "' --frames " + std::to_string(frames) + " --state state --input input.txt" +
                              dumps + " --dump-message " + std::to_string(frames - 1) + ":m.txt --dump-layers " +
                              std::to_string(frames - 1) + ":l.txt");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "stopped after " + std::to_string(frames) + " frames\n");
    EXPECT_EQ(run.err.find("script error"), std::string::npos) << run.err;
    const std::string before = Looked(tooltest::Slurp(dir / "before.txt"), c.look);
    ASSERT_TRUE(c.px < 0 || before != "" || c.look.hidden);
    for (size_t i = 0; i < c.keys.size() && c.px >= 0; ++i)
        EXPECT_EQ(Looked(tooltest::Slurp(dir / ("after" + std::to_string(i) + ".txt")), c.look), before)
            << "after " << c.keys[i].key << " (key " << i << ")";
    const std::string last = tooltest::Slurp(dir / "m.txt") + tooltest::Slurp(dir / "l.txt");
    EXPECT_NE(last.find(c.shows), std::string::npos) << last;
}

// The inputs that bring the screens up.
const std::string kStart = "343 move 640 532\n486 click 640 532\n";  // "はじめから" on the title: its first page
const std::string kSecondPage = kStart + "829 click 640 200\n";      // the second page by 900
// The window's menu button, the in-game menu's "設定" (the text page), then a tab.
const std::string kMenu = "0 click 1099 692\n";
const std::string kSettings = kMenu + "60 move 1188 597\n65 click 1188 597\n";
const std::string kSoundTab = kSettings + "150 click 640 48\n";
const std::string kScreenTab = kSettings + "150 click 880 48\n";
// The field's question and the station's chips, played as demo/clicks.txt.
const std::string kField = kStart +
                           "829 click 640 200\n929 click 640 200\n1069 click 640 200\n1169 click 640 200\n"
                           "1269 click 640 200\n1369 click 640 200\n1541 click 640 200\n1641 click 640 200\n";
const std::string kStation = kField + "1741 click 640 222\n1900 click 640 200\n2130 click 640 200\n";

// A save in slot 001 on the save screen of F1 over the first page, the
// screen left and the page turned: the second page by 1100.
const std::string kSaved = kStart +
                           "900 key f1\n960 move 407 150\n980 click 407 150\n1040 rclick 640 300\n"
                           "1080 click 640 200\n";
// The screen page's "ask before a quick save, load or return" switched on
// and kept with "OK", over the second page: by 1200.
const std::string kQuickAsks = kSecondPage + Shifted(kScreenTab + "250 click 340 292\n300 click 640 644\n", 900);

const char* kFirstLine = "text \"#F【ミナ】#F「おはよう！";
const char* kSecondLine = "text \"#F【ミナ】#F「見て、あの空";
const char* kThirdLine = "text \"風が吹いて";

// The ways back at a screen over the story: `again` brings the screen up
// again where the key's own screen took its place (the save, load and
// settings screens, cancelled) or the key's load left it (L, the quick save
// of S loaded), A and K are pressed again, the questions are answered
// "いいえ"; R goes back to the story's start (its return point, once its
// first picture showed), whose first page is turned to the second before
// the screen comes again; `others` go first. Z is left out: it loads the
// exit save the story's first page wrote, which no way back undoes
// (page_with_exit_save and exit_load_query show it).
const std::string kFirstPageOn = "100 click 640 200\n";  // after R: the first page is turned
KeyStep BackFromStart(const std::string& again) { return {"r", kFirstPageOn + Shifted(again, 200), 400}; }

std::vector<KeyStep> WithBackFromStart(std::vector<KeyStep> keys, const std::string& again) {
    for (KeyStep& k : keys)
        if (k.key == std::string("r")) k = BackFromStart(again);
    return keys;
}

std::map<std::string, std::string> Over(const std::string& again,
                                        const std::map<std::string, std::string>& others = {}) {
    const std::string cancelAgain = kCancel + Shifted(again, 100);
    std::map<std::string, std::string> backs = others;
    backs.insert({{"z", "-"},
                  {"f1", cancelAgain},
                  {"f2", cancelAgain},
                  {"f3", cancelAgain},
                  {"t", kNo},
                  {"l", Shifted(again, 100)},
                  {"a", "60 key a\n"},
                  {"k", "60 key k\n"},
                  {"alt+f4", kNo}});
    return backs;
}

// At a question: the title and exit questions take its place ("いいえ" and
// it is asked again by `again`), as L's load does; the save, load and
// settings screens are not offered at the title, exit, save and load
// questions, and take the place of the quick keys' (`screens`: cancelled,
// and asked again). Z is left out at the title and exit questions, as over
// a screen.
std::map<std::string, std::string> Asked(const std::string& again,
                                         const std::map<std::string, std::string>& others = {}, bool screens = false) {
    const std::string noAgain = kNo + Shifted(again, 100);
    std::map<std::string, std::string> backs = others;
    if (!screens) backs.insert({"z", "-"});
    if (screens)
        for (const char* key : {"f1", "f2", "f3"}) backs.insert({key, kCancel + Shifted(again, 100)});
    backs.insert(
        {{"t", noAgain}, {"alt+f4", noAgain}, {"l", Shifted(again, 100)}, {"a", "60 key a\n"}, {"k", "60 key k\n"}});
    return backs;
}

const Look kQuestion{false, 1440, 1443, ""};                      // the question's panel and plates
const int kNoX = 780, kNoY = 348;                                 // with the pointer on "いいえ"
const std::string kNoOn = "0 click 780 348\n60 click 640 200\n";  // "いいえ", then the page turns

// At the field's question R goes back to the story's start: its pages are
// turned to the question again, as demo/clicks.txt turns them.
std::vector<KeyStep> ChoiceKeys() {
    std::vector<KeyStep> keys = Keys(Over(""));
    for (KeyStep& k : keys)
        if (k.key == std::string("r"))
            k = {"r",
                 "100 click 640 200\n200 click 640 200\n340 click 640 200\n440 click 640 200\n540 click 640 200\n"
                 "640 click 640 200\n812 click 640 200\n912 click 640 200\n",
                 1100};
    return keys;
}
const std::vector<KeyStep> kChoiceKeys = ChoiceKeys();

const std::vector<KeyStep> kStationKeys =
    Keys(Over("", {{"r", "150 move 640 222\n160 click 640 222\n320 click 640 200\n550 click 640 200\n"}}));

const ScreenCase kScreens[] = {
    // The opening movie: the keys that act while it plays (the full-screen
    // keys are pressed again at once; the exit question of Alt+F4 over a
    // movie is a dialog, which ziza-run answers with its default "OK"), then
    // a click skips it, and the title comes.
    {"movie",
     "",
     20,
     14,
     Keys({{"f5", "7 key f5\n"}, {"alt+return", "7 key alt+return\n"}, {"alt+f4", "-"}}),
     -1,
     0,
     {true, 0, 0, ""},
     "0 click 640 360\n200 move 640 532\n240 click 640 532\n",
     kFirstLine},
    {"title",
     "",
     400,
     120,
     Keys({{"f2", kCancel}, {"f3", kCancel}, {"alt+f4", kNo}}),
     640,
     532,
     {false, 200, 206, ""},
     "0 move 640 532\n40 click 640 532\n",
     kFirstLine},
    // The title's own question of "おわる".
    {"title_leave_query",
     "400 move 640 612\n420 click 640 612\n",
     520,
     200,
     Keys({{"f2", kCancel}, {"f3", kCancel}, {"alt+f4", kNo}}),
     kNoX,
     kNoY,
     {false, 230, 233, ""},
     "0 click 780 348\n100 move 640 532\n140 click 640 532\n",
     kFirstLine},
    {"music",
     "343 move 1060 612\n486 click 1060 612\n",
     700,
     120,
     Keys({{"f2", kCancel}, {"f3", kCancel}, {"t", kNo}, {"alt+f4", kNo}}),
     640,
     532,
     {false, 380, 390, ""},
     // "もどる", then "はじめから" on the title
     "0 move 640 532\n20 click 640 532\n300 move 640 532\n320 click 640 532\n",
     kFirstLine},
    // A page wait; auto and skip mode are left out: they turn the page by what they are.
    {"page",
     kStart,
     900,
     120,
     Keys({{"f1", kCancel}, {"f2", kCancel}, {"f3", kCancel}, {"t", kNo}, {"alt+f4", kNo}, {"a", "-"}, {"k", "-"}}),
     640,
     200,
     {true, 0, 0, "text "},
     "0 click 640 200\n",
     kSecondLine},
    // The same page with the exit save of a run before at it: Z loads it.
    {"page_with_exit_save",
     kStart,
     900,
     120,
     Keys({{"f1", kCancel}, {"f2", kCancel}, {"f3", kCancel}, {"t", kNo}, {"alt+f4", kNo}, {"a", "-"}, {"k", "-"}}),
     640,
     200,
     {true, 0, 0, "text "},
     "0 click 640 200\n",
     kSecondLine,
     kStart,
     1000},
    {"text_settings",
     kSecondPage + Shifted(kSettings, 900),
     1100,
     300,
     WithBackFromStart(Keys(Over(kSettings)), kSettings),
     640,
     644,
     {false, 1340, 1399, ""},
     "0 click 640 644\n100 click 640 200\n",
     kThirdLine},
    {"sound_settings",
     kSecondPage + Shifted(kSoundTab, 900),
     1200,
     300,
     WithBackFromStart(Keys(Over(kSoundTab)), kSoundTab),
     640,
     644,
     {false, 1340, 1399, ""},
     "0 click 640 644\n100 click 640 200\n",
     kThirdLine},
    {"screen_settings",
     kSecondPage + Shifted(kScreenTab, 900),
     1200,
     300,
     WithBackFromStart(Keys(Over(kScreenTab)), kScreenTab),
     640,
     644,
     {false, 1340, 1399, ""},
     "0 click 640 644\n100 click 640 200\n",
     kThirdLine},
    {"save",
     kSecondPage + "900 key f1\n",
     1000,
     300,
     WithBackFromStart(Keys(Over("0 key f1\n")), "0 key f1\n"),
     407,
     150,
     {false, 1400, 1439, ""},
     // a save in slot 001, the screen left, the page turned
     "0 click 407 150\n60 rclick 640 300\n120 click 640 200\n",
     kThirdLine},
    {"load",
     kSaved + "1200 key f2\n",
     1300,
     300,
     WithBackFromStart(Keys(Over("0 key f2\n")), "0 key f2\n"),
     407,
     150,
     {false, 1400, 1439, ""},
     // the save of the first page loaded, after its question's "はい"
     "0 click 407 150\n60 click 500 348\n",
     kFirstLine},
    {"overwrite_query", kSaved + "1200 key f1\n1300 click 407 150\n", 1400, 300,
     WithBackFromStart(Keys(Asked("0 click 407 150\n", {{"l", "100 key f1\n200 click 407 150\n"}})),
                       "0 key f1\n100 click 407 150\n"),
     kNoX, kNoY, kQuestion,
     // "いいえ", the save screen left, the page turned
     "0 click 780 348\n60 rclick 640 300\n120 click 640 200\n", kThirdLine},
    {"load_query", kSaved + "1200 key f2\n1300 click 407 150\n", 1400, 300,
     WithBackFromStart(Keys(Asked("0 click 407 150\n", {{"l", "100 key f2\n200 click 407 150\n"}})),
                       "0 key f2\n100 click 407 150\n"),
     kNoX, kNoY, kQuestion, "0 click 780 348\n60 rclick 640 300\n120 click 640 200\n", kThirdLine},
    // The in-game menu closes for a question.
    {"menu",
     kSecondPage + Shifted(kMenu, 900),
     1000,
     300,
     WithBackFromStart(Keys(Over(kMenu, {{"t", kNo + Shifted(kMenu, 100)}, {"alt+f4", kNo + Shifted(kMenu, 100)}})),
                       kMenu),
     1188,
     597,
     {false, 0, -1, ""},
     "0 click 1188 597\n",
     "layer 1340 visible 1"},
    {"backlog",
     kSecondPage + "900 wheel 1\n",
     1000,
     300,
     WithBackFromStart(Keys(Over("0 wheel 1\n")), "0 wheel 1\n"),
     640,
     140,
     {true, 0, 0, "backlog "},
     "0 key pagedown\n60 click 640 200\n",
     kThirdLine},
    // A second close at the exit question quits.
    {"exit_query", kSecondPage + "900 key alt+f4\n", 1000, 300,
     WithBackFromStart(Keys(Asked("0 key alt+f4\n", {{"alt+f4", "-"}})), "0 key alt+f4\n"), kNoX, kNoY, kQuestion,
     kNoOn, kThirdLine},
    {"title_query", kSecondPage + "900 key t\n", 1000, 300, WithBackFromStart(Keys(Asked("0 key t\n")), "0 key t\n"),
     kNoX, kNoY, kQuestion, kNoOn, kThirdLine},
    // The questions of the quick keys, switched on.
    {"quick_save_query", kQuickAsks + "1300 key s\n", 1400, 300, Keys(Asked("0 key s\n", {}, true)), kNoX, kNoY,
     kQuestion, kNoOn, kThirdLine},
    {"quick_load_query", kQuickAsks + "1300 key s\n1360 click 500 348\n1460 key l\n", 1560, 300,
     Keys(Asked("0 key l\n", {}, true)), kNoX, kNoY, kQuestion, kNoOn, kThirdLine},
    // The page under the questions of the quick keys (a quick save made
    // first, for L), each question left by a screen that a key opens over
    // it: the screen takes the question's panel and plates away, which
    // would stay over the page.
    {"page_under_quick_questions",
     kQuickAsks + "1250 key s\n1310 click 500 348\n",
     1400,
     300,
     {{"s", "60 key f1\n120 rclick 640 300\n"},
      {"l", "60 key f2\n120 rclick 640 300\n"},
      {"r", "60 key f3\n150 rclick 640 300\n"},
      {"z", "60 key f2\n120 rclick 640 300\n"}},
     640,
     200,
     {false, 1440, 1443, "", true},
     "0 click 640 200\n",
     kThirdLine},
    // The exit save of a run before, at the second page, and the question
    // of Z (its "いいえ" and the page turned).
    {"exit_load_query", kSecondPage + "900 key z\n", 1000, 300, Keys(Asked("0 key z\n", {}, true)), kNoX, kNoY,
     kQuestion, kNoOn, kThirdLine, kQuickAsks, 1300},
    // After the field's answer (the return point).
    {"return_query",
     kField + "1741 click 640 222\n" + Shifted(kScreenTab + "250 click 340 292\n300 click 640 644\n", 1850) +
         "2250 key r\n",
     2350, 300, Keys(Asked("0 key r\n", {}, true)), kNoX, kNoY, kQuestion, kNoOn, "text \"古い駅のホーム"},
    {"choice",
     kField,
     1750,
     300,
     kChoiceKeys,
     640,
     222,
     {true, 0, 0, "choices "},
     "0 click 640 222\n",
     "text \"#F【ミナ】#F「うん、線路に沿って"},
    // In two halves, each played to the station. R goes back to the field's
    // question, the return point: answered as before, the station's chips
    // come again.
    {"station",
     kStation,
     2300,
     200,
     Part(kStationKeys, 0, 7, "r", 800),
     640,
     252,
     {false, 60, 61, ""},
     "0 click 640 252\n",
     "text \"#F【ミナ】#F「川へ行こう"},
    {"station_2",
     kStation,
     2300,
     200,
     Part(kStationKeys, 7, 99),
     640,
     252,
     {false, 60, 61, ""},
     "0 click 640 252\n",
     "text \"#F【ミナ】#F「川へ行こう"},
};

INSTANTIATE_TEST_SUITE_P(Screens, DemoKeys, testing::ValuesIn(kScreens),
                         [](const testing::TestParamInfo<ScreenCase>& info) { return info.param.screen; });

}  // namespace
