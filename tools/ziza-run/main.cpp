// ziza-run: runs a game folder headless on the fake back end's virtual
// clock, as the game starts (start-up order, "SysEntry" in context 0), for a
// number of frames with input read from a file, then shuts down in order;
// or runs one script alone in one execution context.
//
//   ziza-run GAME_DIR --frames N [--input FILE] [--dump-vars FILE] [--state DIR] [--wav FILE]
//                     [--shot FRAME:FILE.png ...] [--present-shot FRAME:FILE.png ...]
//                     [--dump-layers FRAME:FILE ...] [--dump-message FRAME:FILE ...]
//                     [--dump-window FRAME:FILE ...] [--slot-shot FRAME:SLOT:FILE.png ...]
//                     [--save-as PATH] [--stats] [--hour H] [--name NAME] [--name-quit]
//                     [--dump-vars-at FRAME:FILE ...] [--dump-music FRAME:FILE ...]
//                     [--whole-shot FRAME:FILE.png ...]
//   ziza-run GAME_DIR --script NAME --frames N [--dump-vars FILE] [--wav FILE]
//   ziza-run GAME_DIR --list-fonts
//
// --list-fonts prints the installed faces the engine's font list holds (the
// faces a player may choose for the message text), one a line in UTF-8.
//
// --shot (repeatable) writes the composed 1280x720 screen after that frame
// (1 is the first) as an opaque PNG. --present-shot (repeatable) writes
// what the window last showed after that frame, at its client size: the
// game's frame in the presenter's letterbox, or the movie's picture in its
// rectangle with black bars. --whole-shot (repeatable) writes the layers
// after that frame as a redraw of the whole screen draws them (into a
// picture of its own: the screen buffer and what it remembers stay as they
// were), to set beside --shot's buffer. --dump-layers (repeatable, frames as --shot)
// writes after that frame one line per existing layer of the layer
// manager, in number order:
//   layer 10 visible 1 x 49 y 0 rect 0 0 200 100 source 0 0 200 100 priority 0 opacity 256 blit 0x00000121
//   progress 0 slot 55 tracks 1,7
// (one line; tracks: the blocks whose active word is 1, or -), then the
// in-game menu's layers in the same form, "menubar bg" and "menubar N" for
// its items in place of "layer N" (slot -1). --slot-shot (repeatable,
// frames as --shot) writes surface slot SLOT (0-84) of the layer manager as
// it stands after that frame: the whole surface with its alpha as stored;
// an empty slot is an error.
// --dump-message (repeatable,
// frames as --shot) writes after that frame the message window's state
// (message_dump.cpp). --dump-window (repeatable)
// writes after that frame the main window's state:
//   fullscreen 0
//   client X Y W H
// (the client area in desktop pixels). --dump-vars-at (repeatable) writes
// the variables as --dump-vars does, after that frame. --dump-music
// (repeatable) writes after that frame the two music channels
// (music_dump.h). --save-as PATH answers every save
// dialog of the run (the screenshot's) with PATH; without it they are
// cancelled. The game's clock of the day (GetLocalTime) is pinned to 1 April
// 2026, 10:00:00, so a run repeats exactly (--script runs too); --hour H
// (0-23) sets its hour. The name dialog takes its default name without a
// word; --name NAME (UTF-8, up to four full-width characters) is typed into
// it instead, and its confirmation answered yes (--name-quit: a quit signal
// comes while the confirmation is open). Key names of the input
// file take modifiers: "alt+f4", "alt+return", "shift+f1", "ctrl+s".
//
// The dump holds one line per integer variable that is not 0 and per string
// variable that is not empty, banks 2, 4, 32 and 64 in that order:
//   bank[index] = value
// --stats prints, after the run, the CPU time of the engine's thread per
// frame (its own CPU clock over the script tick, composition and
// presentation), the five slowest frames with what they did, the slowest
// past the start-up frame and the frame that opened a movie, and the
// process's peak resident memory:
//   frame mean A ms, p99 B ms, worst C ms
//   worst C ms at frame F (save 101, pictures 2)      (five lines)
//   worst of the play D ms at frame G (capture 111), leaving out frame 1 (start, movie)
//   fresh pages E MiB in K frames: F (N KiB), ...
//   peak memory N MiB
// Exit status 0 after the run; 1 with a message when the game cannot start
// (or the script cannot be opened); 2 for a bad command line or input file.
//
// --wav FILE writes the mixed sound of the run as a 16-bit stereo 48 kHz
// WAV file: the mixer renders one pass per 10 ms of the virtual clock on
// this thread, the fades step every 100 ms, and the file ends with the run's
// last frame.
//
// The engine's random generator starts from the same seed at the first
// frame, so a run repeats exactly.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <getopt.h>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "window/app_frame.h"
#include "base/byte_order.h"
#include "base/frame_notes.h"
#include "app/main_window.h"
#include "data/config_manager.h"
#include "data/pack_file.h"
#include "data/resource_manager.h"
#include "data/slot_writer.h"
#include "gs/platform_ext.h"
#include "graphics/image_io.h"
#include "graphics/surface.h"
#include "graphics/surface_manager.h"
#include "gsfake/fake.h"
#include "key_names.h"
#include "layers/base_layer.h"
#include "layers/layer_manager.h"
#include "layers/screen_layer.h"
#include "message/font_list.h"
#include "message/menu_bar.h"
#include "message_dump.h"
#include "music_dump.h"
#include "script/host.h"
#include "script/script_bin.h"
#include "script/script_data.h"
#include "sound/sound.h"
#include "win32/crt.h"
#include "win32/resource.h"
#include "win32/window.h"

// Under the leak checker of the test build: fontconfig keeps a block of its
// system configuration unfreed when a game draws text with an installed
// face; that is the library's own, not the game's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

namespace {

namespace fs = std::filesystem;

const char kUsage[] =
    "usage: ziza-run GAME_DIR --frames N [--input FILE] [--dump-vars FILE] [--state DIR] [--wav FILE]\n"
    "                [--shot FRAME:FILE.png ...] [--present-shot FRAME:FILE.png ...]\n"
    "                [--dump-layers FRAME:FILE ...] [--dump-message FRAME:FILE ...]\n"
    "                [--dump-window FRAME:FILE ...] [--slot-shot FRAME:SLOT:FILE.png ...]\n"
    "                [--save-as PATH] [--stats] [--hour H] [--name NAME] [--name-quit]\n"
    "                [--dump-vars-at FRAME:FILE ...] [--dump-music FRAME:FILE ...]\n"
    "                [--whole-shot FRAME:FILE.png ...]\n"
    "       ziza-run GAME_DIR --script NAME --frames N [--dump-vars FILE] [--wav FILE]\n"
    "       ziza-run GAME_DIR --list-fonts\n"
    "       ziza-run --help\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

std::string ToUtf8(const std::string& cp932) {
    std::string out;
    return GsCp932ToUtf8(cp932, &out) ? out : cp932;
}

bool DumpVariables(CSsScriptData& data, const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    for (int bank : {SS_BANK_SYSINT, SS_BANK_INT}) {
        for (int i = 0; i < SS_INT_VARS; ++i) {
            int v = 0;
            if (data.GetIntVar(bank, i, &v) && v != 0) std::fprintf(f, "%d[%d] = %d\n", bank, i, v);
        }
    }
    for (int bank : {SS_BANK_SYSSTR, SS_BANK_STR}) {
        for (int i = 0; i < SS_STR_VARS; ++i) {
            std::string s;
            if (data.GetStringVar(bank, i, &s) && !s.empty())
                std::fprintf(f, "%d[%d] = %s\n", bank, i, ToUtf8(s).c_str());
        }
    }
    return std::fclose(f) == 0;
}

// --- the mixed output (--wav) -----------------------------------------------------

// The mixer's output on the manual back end: one pass of 480 stereo frames
// per 10 ms of sound time, the fade step after every tenth pass; the passes
// are written as 16-bit samples to the WAV file when one is open.
class AudioOut {
public:
    bool Open(const std::string& path) {
        m_file = std::fopen(path.c_str(), "wb");
        if (!m_file) return false;
        WriteHeader(0);
        return true;
    }
    // Renders every whole pass up to `ms` of sound time; before each pass
    // `at` sets the clock to the pass's start (null: the clock stays).
    void RenderTo(uint32_t ms, void (*at)(uint32_t ms) = nullptr) {
        float pass[960];
        int16_t pcm[960];
        for (; m_ms + 10 <= ms; m_ms += 10) {
            if (at) at(m_ms);
            std::fill(std::begin(pass), std::end(pass), 0.0f);
            gsfake::audio::RenderPasses(1, pass);
            if ((m_ms + 10) % 100 == 0) gsfake::audio::RunFadeStep();
            if (!m_file) continue;
            for (int i = 0; i < 960; ++i) pcm[i] = int16_t(std::lround(std::clamp(pass[i], -1.0f, 1.0f) * 32767.0f));
            m_ok = m_ok && std::fwrite(pcm, sizeof pcm, 1, m_file) == 1;
            m_frames += 480;
        }
    }
    // Completes the header; false when the file could not be written.
    bool Close() {
        if (!m_file) return true;
        std::fseek(m_file, 0, SEEK_SET);
        WriteHeader(m_frames);
        const bool ok = m_ok && std::fclose(m_file) == 0;
        m_file = nullptr;
        return ok;
    }

private:
    void WriteHeader(uint32_t frames) {
        const uint32_t bytes = frames * 4;
        uint8_t h[44];
        std::memcpy(h, "RIFF\0\0\0\0WAVEfmt ", 16);
        ssbytes::Put32(h + 4, 36 + bytes);
        ssbytes::Put32(h + 16, 16);  // format block size
        ssbytes::Put16(h + 20, 1);   // PCM
        ssbytes::Put16(h + 22, 2);   // stereo
        ssbytes::Put32(h + 24, 48000);
        ssbytes::Put32(h + 28, 48000 * 4);
        ssbytes::Put16(h + 32, 4);   // bytes per frame
        ssbytes::Put16(h + 34, 16);  // bits per sample
        std::memcpy(h + 36, "data", 4);
        ssbytes::Put32(h + 40, bytes);
        m_ok = m_ok && std::fwrite(h, sizeof h, 1, m_file) == 1;
    }

    std::FILE* m_file = nullptr;
    uint32_t m_ms = 0;
    uint32_t m_frames = 0;
    bool m_ok = true;
};

// Sound time of the end of frame n (counted from 1) at 60 frames a second.
uint32_t FramesToMs(long frames) { return uint32_t(frames * 1000 / 60); }

// --- the input file -------------------------------------------------------------

enum class Kind {
    Click,
    RClick,
    MClick,
    Press,
    Release,
    Move,
    Wheel,
    Key,
    KeyDown,
    KeyUp,
    Close,
    Resize,
    Stall,
    Signal,
    Kill
};

struct InputEvent {
    long frame = 0;
    Kind kind = Kind::Move;
    int x = 0, y = 0;  // pointer events; wheel steps in x
    int vk = 0;        // key events
    int mods = 0;      // key events: kShift, kCtrl, kAlt held with the key
};

using zizakeys::kAlt;
using zizakeys::kCtrl;
using zizakeys::KeyWithModifiers;
using zizakeys::kShift;

bool ParseLong(const std::string& text, long* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    *out = std::strtol(text.c_str(), &end, 10);
    return *end == 0 && errno == 0;
}

// One line: "FRAME EVENT ARGS"; empty and comment lines give no event.
bool ParseLine(const std::string& raw, std::vector<InputEvent>* events, std::string* error) {
    std::string line = raw.substr(0, raw.find('#'));
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty()) return true;
    InputEvent ev;
    if (!ParseLong(words[0], &ev.frame) || ev.frame < 1) {
        *error = "the frame must be a number from 1";
        return false;
    }
    if (words.size() < 2) {
        *error = "an event must follow the frame";
        return false;
    }
    static const std::map<std::string, Kind> kinds = {
        {"click", Kind::Click},     {"rclick", Kind::RClick}, {"mclick", Kind::MClick}, {"press", Kind::Press},
        {"release", Kind::Release}, {"move", Kind::Move},     {"wheel", Kind::Wheel},   {"key", Kind::Key},
        {"keydown", Kind::KeyDown}, {"keyup", Kind::KeyUp},   {"close", Kind::Close},   {"resize", Kind::Resize},
        {"stall", Kind::Stall},     {"signal", Kind::Signal}, {"kill", Kind::Kill},
    };
    auto kind = kinds.find(words[1]);
    if (kind == kinds.end()) {
        *error = "unknown event '" + words[1] + "'";
        return false;
    }
    ev.kind = kind->second;
    const size_t args = words.size() - 2;
    switch (ev.kind) {
        case Kind::Close:
        case Kind::Kill:
            if (args != 0) {
                *error = words[1] + " takes nothing";
                return false;
            }
            break;
        case Kind::Signal: {
            static const std::map<std::string, int> signals = {{"term", SIGTERM}, {"hup", SIGHUP}, {"int", SIGINT}};
            auto sig = args == 1 ? signals.find(words[2]) : signals.end();
            if (sig == signals.end()) {
                *error = "signal takes term, hup or int";
                return false;
            }
            ev.x = sig->second;
            break;
        }
        case Kind::Wheel: {
            long n = 0;
            if (args != 1 || !ParseLong(words[2], &n) || n == 0 || n < -100 || n > 100) {
                *error = "wheel takes one step count (not 0)";
                return false;
            }
            ev.x = int(n);
            break;
        }
        case Kind::Key:
        case Kind::KeyDown:
        case Kind::KeyUp:
            if (args != 1 || !(ev.vk = KeyWithModifiers(words[2], &ev.mods))) {
                *error = args == 1 ? "unknown key '" + words[2] + "'" : words[1] + " takes one key name";
                return false;
            }
            break;
        case Kind::Stall: {
            long ms = 0;
            if (args != 1 || !ParseLong(words[2], &ms) || ms < 1 || ms > 10000) {
                *error = "stall takes a time in milliseconds (1-10000)";
                return false;
            }
            ev.x = int(ms);
            break;
        }
        case Kind::Resize: {
            long w = 0, h = 0;
            if (args != 2 || !ParseLong(words[2], &w) || !ParseLong(words[3], &h) || w < 16 || h < 16 || w > 8192 ||
                h > 8192) {
                *error = "resize takes a width and a height (16-8192)";
                return false;
            }
            ev.x = int(w);
            ev.y = int(h);
            break;
        }
        default: {
            long x = 0, y = 0;
            if (args != 2 || !ParseLong(words[2], &x) || !ParseLong(words[3], &y)) {
                *error = words[1] + " takes X and Y";
                return false;
            }
            // Points are the window's client pixels: game pixels until a resize.
            int width = kGsGameWidth, height = kGsGameHeight;
            for (const InputEvent& before : *events)
                if (before.kind == Kind::Resize) {
                    width = before.x;
                    height = before.y;
                }
            if (x < 0 || x >= width || y < 0 || y >= height) {
                *error = "the point lies outside the " + std::to_string(width) + "x" + std::to_string(height) +
                         (width == kGsGameWidth && height == kGsGameHeight ? " screen" : " window");
                return false;
            }
            ev.x = int(x);
            ev.y = int(y);
            break;
        }
    }
    events->push_back(ev);
    return true;
}

bool ReadInput(const std::string& path, std::vector<InputEvent>* events) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "ziza-run: cannot read %s\n", path.c_str());
        return false;
    }
    std::string line, error;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!ParseLine(line, events, &error)) {
            std::fprintf(stderr, "ziza-run: %s:%d: %s\n", path.c_str(), number, error.c_str());
            return false;
        }
    }
    return true;
}

void Apply(const InputEvent& ev) {
    auto button = [&ev](int which, bool down, bool up) {
        gsfake::MouseMove(ev.x, ev.y);
        if (down) gsfake::MouseButton(which, true);
        if (up) gsfake::MouseButton(which, false);
    };
    switch (ev.kind) {
        case Kind::Click:
            button(1, true, true);
            break;
        case Kind::RClick:
            button(3, true, true);
            break;
        case Kind::MClick:
            button(2, true, true);
            break;
        case Kind::Press:
            button(1, true, false);
            break;
        case Kind::Release:
            button(1, false, true);
            break;
        case Kind::Move:
            gsfake::MouseMove(ev.x, ev.y);
            break;
        case Kind::Wheel:
            gsfake::Wheel(float(ev.x));
            break;
        case Kind::Key:
        case Kind::KeyDown:
        case Kind::KeyUp: {
            zizakeys::PressKey(ev.vk, ev.mods, ev.kind != Kind::KeyUp, ev.kind != Kind::KeyDown);
            break;
        }
        case Kind::Close:
            gsfake::CloseRequest();
            break;
        case Kind::Resize:
            gsfake::DesktopResize(ev.x, ev.y);
            break;
        // The clock jumps on as if the machine had been busy elsewhere: the
        // frame comes late.
        case Kind::Stall:
            gsfake::SetTime(gsfake::Now() + uint32_t(ev.x));
            break;
        // The quit signal of a service manager or a closed terminal.
        case Kind::Signal:
            gsfake::Signal(ev.x);
            break;
        // A crash, a power loss or an out-of-memory kill: the process ends
        // at once and writes nothing more (the writes in flight of the
        // frames before have ended, as between any two frames here).
        case Kind::Kill:
            std::fflush(stdout);
            std::raise(SIGKILL);
            break;
    }
}

// --- frame figures (--stats) -------------------------------------------------------

struct FrameStats {
    bool on = false;
    uint64_t started = 0;
    uint64_t freshAtStart = 0;                         // GsFreshRegionBytes as the tick started
    std::vector<uint64_t> frames;                      // CPU nanoseconds of each frame's tick
    std::vector<std::string> did;                      // what each frame did, from the engine's notes
    std::vector<uint64_t> fresh;                       // bytes of fresh pages each frame mapped
    std::vector<std::pair<std::string, int>> pending;  // the notes since the last frame ended
};
FrameStats g_stats;

// A note of the engine's heavy work; pictures are counted, the rest named
// with their slot ("save 101").
void NoteWork(const char* what, int number) {
    if (!std::strcmp(what, "pictures"))
        for (auto& note : g_stats.pending)
            if (note.first == what) {
                note.second += number;
                return;
            }
    g_stats.pending.emplace_back(what, number);
}

// What the player answers the game's own questions with: the hour of the
// pinned clock (--hour) and the name typed into the name dialog (--name,
// cp932; empty: its default).
struct PlayerAnswers {
    int hour = 10;
    std::string name;
    bool quitInNameDialog = false;  // --name-quit
};
PlayerAnswers g_player;

// --name's text (UTF-8): up to four full-width characters, each two bytes in
// cp932.
bool ParseName(const std::string& utf8, std::string* cp932) {
    if (utf8.empty() || !GsUtf8ToCp932(utf8, cp932) || cp932->size() > 8) return false;
    for (size_t b = 0; b < cp932->size(); b += 2)
        if (!IsDBCSLeadByte(BYTE((*cp932)[b])) || b + 1 >= cp932->size()) return false;
    return true;
}

// The clock of the day: 1 April 2026 (a Wednesday), at the hour chosen.
void PinTheDay() {
    const SYSTEMTIME today{2026, 4, 3, 1, WORD(g_player.hour), 0, 0, 0};
    gsfake::SetLocalTime(today);
}

// ZIZA_RUN_WRITER_PACE=MS holds the slot writer's thread back MS
// milliseconds before each write (-1: each write ends before the save that
// queued it returns), for the tests that show that a run's saves hold the
// same however fast the machine writes.
void PaceTheWriter() {
    if (const char* pace = std::getenv("ZIZA_RUN_WRITER_PACE"); pace && *pace) CSsSlotWriter::SetPace(std::atoi(pace));
}

void ObserveFrame(int after) {
    const uint64_t now = GsThreadCpuNanoseconds();
    if (!after) {
        g_stats.started = now;
        g_stats.freshAtStart = GsFreshRegionBytes();
        return;
    }
    g_stats.frames.push_back(now - g_stats.started);
    std::string did;
    for (const auto& note : g_stats.pending) {
        if (!did.empty()) did.append(", ");
        did.append(note.first);
        if (note.first != "movie") did.append(" ").append(std::to_string(note.second));
    }
    // The fresh pages the frame's large buffers (pictures, screens) mapped:
    // those it could not take from the ones let go before.
    const uint64_t fresh = GsFreshRegionBytes() - g_stats.freshAtStart;
    g_stats.fresh.push_back(fresh);
    if (fresh > 0) {
        if (!did.empty()) did.append(", ");
        did.append("fresh ").append(std::to_string((fresh + 1023) / 1024)).append(" KiB");
    }
    g_stats.did.push_back(did);
    g_stats.pending.clear();
}

void PrintStats() {
    std::vector<uint64_t> t = g_stats.frames;
    std::sort(t.begin(), t.end());
    double mean = 0, p99 = 0, worst = 0;
    if (!t.empty()) {
        for (uint64_t v : t) mean += double(v);
        mean /= double(t.size());
        // Nearest rank: the smallest value that at least 99 % of the frames do not exceed.
        p99 = double(t[(t.size() * 99 + 99) / 100 - 1]);
        worst = double(t.back());
    }
    std::printf("frame mean %.3f ms, p99 %.3f ms, worst %.3f ms\n", mean / 1e6, p99 / 1e6, worst / 1e6);
    // The five slowest frames (1 is the first) with what they did; then the
    // slowest of the rest of the run, past the start-up frame and the frame
    // that opened a movie (its decoder and first picture).
    std::vector<size_t> order(g_stats.frames.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [](size_t a, size_t b) { return g_stats.frames[a] > g_stats.frames[b]; });
    auto line = [](const char* lead, size_t i) {
        std::printf("%s %.3f ms at frame %zu", lead, double(g_stats.frames[i]) / 1e6, i + 1);
        if (!g_stats.did[i].empty()) std::printf(" (%s)", g_stats.did[i].c_str());
    };
    for (size_t k = 0; k < order.size() && k < 5; ++k) {
        line("worst", order[k]);
        std::printf("\n");
    }
    std::vector<size_t> left;
    for (size_t i = 0; i < g_stats.did.size(); ++i)
        if (i == 0 || g_stats.did[i].find("movie") != std::string::npos) left.push_back(i);
    for (size_t i : order) {
        if (std::find(left.begin(), left.end(), i) != left.end()) continue;
        line("worst of the play", i);
        std::printf(", leaving out frame");
        for (size_t k = 0; k < left.size(); ++k) {
            const bool movie = g_stats.did[left[k]].find("movie") != std::string::npos;
            std::printf("%s %zu (%s)", k == 0 ? "" : (k + 1 == left.size() ? " and" : ","), left[k] + 1,
                        left[k] == 0 ? (movie ? "start, movie" : "start") : "movie");
        }
        std::printf("\n");
        break;
    }
    // Every frame that mapped fresh pages, with their KiB.
    uint64_t freshAll = 0;
    std::string freshFrames;
    int freshCount = 0;
    for (size_t i = 0; i < g_stats.fresh.size(); ++i) {
        if (!g_stats.fresh[i]) continue;
        freshAll += g_stats.fresh[i];
        ++freshCount;
        freshFrames.append(freshCount == 1 ? ": " : ", ")
            .append(std::to_string(i + 1))
            .append(" (")
            .append(std::to_string((g_stats.fresh[i] + 1023) / 1024))
            .append(" KiB)");
    }
    std::printf("fresh pages %.1f MiB in %d frames%s\n", double(freshAll) / (1024.0 * 1024.0), freshCount,
                freshFrames.c_str());
    std::printf("peak memory %.0f MiB\n", double(GsPeakResidentBytes()) / (1024.0 * 1024.0));
}

// --- screen shots ---------------------------------------------------------------------

struct Shot {
    long frame = 0;
    std::string path;  // absolute
    bool written = false;
    bool presented = false;  // --present-shot: what the window showed
    bool whole = false;      // --whole-shot: the layers drawn whole
    int slot = -1;           // --slot-shot: the surface slot written
};

// "FRAME:FILE": a frame from 1 and a file name.
bool ParseShot(const char* text, Shot* out) {
    const char* colon = std::strchr(text, ':');
    if (!colon || !colon[1] || !ParseLong(std::string(text, colon), &out->frame) || out->frame < 1) return false;
    std::error_code ec;
    out->path = fs::absolute(colon + 1, ec).string();
    return !ec;
}

// "FRAME:SLOT:FILE": a frame from 1, a surface slot 0-84 and a file name.
bool ParseSlotShot(const char* text, Shot* out) {
    const char* colon = std::strchr(text, ':');
    if (!colon) return false;
    long slot = -1;
    const char* second = std::strchr(colon + 1, ':');
    if (!second || !ParseLong(std::string(colon + 1, second), &slot) || slot < 0 || slot >= CSsLayerManager::kSlots)
        return false;
    out->slot = int(slot);
    return ParseShot((std::string(text, colon) + second).c_str(), out);
}

// A picture the tool writes. The game folder is closed to the game's own
// writes (settings and saves go to the home); the tool's output may go
// anywhere, the game folder included.
bool SaveToolPng(CGsSurface& picture, const std::string& enginePath) {
    gsfake::SetProgramFolderWritable(true);
    const bool saved = GsSavePng(picture.Buffer(), enginePath.c_str()) == 1;
    gsfake::SetProgramFolderWritable(false);
    return saved;
}

// The screen buffer as it stands, made opaque, as a PNG.
bool WriteShot(const std::string& path) {
    CSsScreenLayer* screen = CSsLayerManager::GetInstance()->GetScreenLayer();
    CGsSurface* buffer = screen ? screen->GetBufferSurface() : nullptr;
    std::string enginePath;
    if (!buffer || !buffer->GetBits() || !GsLinuxPathToEngine(path.c_str(), &enginePath)) return false;
    CGsSurface shot(0);
    if (!shot.Create(buffer->GetWidth(), buffer->GetHeight(), 32)) return false;
    for (int y = 0; y < buffer->GetHeight(); ++y) {
        const uint32_t* from = reinterpret_cast<const uint32_t*>(buffer->GetBits() + size_t(y) * buffer->GetPitch());
        uint32_t* to = reinterpret_cast<uint32_t*>(shot.GetBits() + size_t(y) * shot.GetPitch());
        for (int x = 0; x < buffer->GetWidth(); ++x) to[x] = from[x] | 0xFF000000u;
    }
    return SaveToolPng(shot, enginePath);
}

// A surface slot as it stands, alpha included, as a PNG. An empty slot is
// said as such (`why`), not as a file that cannot be written.
bool WriteSlotShot(const Shot& shot, std::string* why) {
    CSsSurfaceData* entry = CSsLayerManager::GetInstance()->GetSlotEntry(shot.slot);
    if (!entry || !entry->surface.GetBits()) {
        *why = "surface slot " + std::to_string(shot.slot) + " holds no picture at frame " +
               std::to_string(shot.frame) + ": nothing written to " + shot.path;
        return false;
    }
    std::string enginePath;
    if (!GsLinuxPathToEngine(shot.path.c_str(), &enginePath)) return false;
    return SaveToolPng(entry->surface, enginePath);
}

// --- layer dumps ----------------------------------------------------------------------

// One line of a layer, labelled ("layer 10", "menubar bg").
void WriteLayerLine(std::FILE* f, const std::string& label, CSsBaseLayer* l) {
    const RECT& r = l->GetRect();
    RECT s;
    l->GetSourceRect(&s);
    const GsBlitParam& p = l->GetBlitParam();
    std::string tracks;
    for (int t = 0; t < kSsTrackCount; ++t)
        if (l->Track(t).Active() == 1) {
            if (!tracks.empty()) tracks += ',';
            tracks += std::to_string(t);
        }
    std::fprintf(f,
                 "%s visible %d x %d y %d rect %d %d %d %d source %d %d %d %d priority %d opacity %d "
                 "blit 0x%08X progress %d slot %d tracks %s\n",
                 label.c_str(), l->IsVisible(), l->GetX(), l->GetY(), int(r.left), int(r.top), int(r.right),
                 int(r.bottom), int(s.left), int(s.top), int(s.right), int(s.bottom), l->GetPriority(), int(p.opacity),
                 unsigned(p.flags), int(p.progress), l->GetSurfaceSlot(), tracks.empty() ? "-" : tracks.c_str());
}

// One line per existing layer, in number order, then the menu bar's layers
// (background, then items in number order).
bool WriteLayers(const std::string& path) {
    CSsLayerManager* layers = CSsLayerManager::GetInstance();
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    for (int i = 0; i < CSsLayerManager::kLayers; ++i)
        if (CSsBaseLayer* l = layers->FindLayer(i)) WriteLayerLine(f, "layer " + std::to_string(i), l);
    CSsMenuBar* bar = CSsMenuBar::GetInstance();
    if (bar->background) WriteLayerLine(f, "menubar bg", bar->background);
    for (int i = 0; i < CSsMenuBar::kItems; ++i)
        if (bar->items[i]) WriteLayerLine(f, "menubar " + std::to_string(i), bar->items[i]);
    return std::fclose(f) == 0;
}

// The main window: full screen or not, and its client area on the desktop.
bool WriteWindow(const std::string& path) {
    CGsGameWindow* main = CGsAppFrame::GetFrame() ? CGsAppFrame::GetFrame()->GetMainWindow() : nullptr;
    HWND window = main ? main->GetHandle() : nullptr;
    RECT client{};
    POINT origin{0, 0};
    if (!window || !GetClientRect(window, &client) || !ClientToScreen(window, &origin)) return false;
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    std::fprintf(f, "fullscreen %d\nclient %d %d %d %d\n", main->IsFullScreen() ? 1 : 0, int(origin.x), int(origin.y),
                 int(client.right - client.left), int(client.bottom - client.top));
    return std::fclose(f) == 0;
}

// What the window last showed: the last presented picture stretched (nearest
// pixel) into its destination over black, at the window's client size.
// The layers as a whole redraw draws them, into a picture of its own.
bool WriteWholeShot(const std::string& path) {
    CSsScreenLayer* screen = CSsLayerManager::GetInstance()->GetScreenLayer();
    std::string enginePath;
    if (!screen || !GsLinuxPathToEngine(path.c_str(), &enginePath)) return false;
    CGsSurface shot(0);
    if (!shot.Create(kGsGameWidth, kGsGameHeight, 32)) return false;
    const RECT whole{0, 0, kGsGameWidth, kGsGameHeight};
    CGsSprite::RenderTo(&whole, &shot, screen, 0, 0);
    for (int y = 0; y < kGsGameHeight; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(shot.GetBits() + size_t(y) * shot.GetPitch());
        for (int x = 0; x < kGsGameWidth; ++x) row[x] |= 0xFF000000u;
    }
    return SaveToolPng(shot, enginePath);
}

bool WritePresentShot(const std::string& path) {
    HWND window = CGsAppFrame::GetFrame() && CGsAppFrame::GetFrame()->GetMainWindow()
                      ? CGsAppFrame::GetFrame()->GetMainWindow()->GetHandle()
                      : nullptr;
    RECT client{};
    std::string enginePath;
    if (!window || !GetClientRect(window, &client) || client.right <= 0 || client.bottom <= 0 ||
        !GsLinuxPathToEngine(path.c_str(), &enginePath))
        return false;
    CGsSurface shot(0);
    if (!shot.Create(client.right, client.bottom, 32)) return false;
    const std::vector<uint32_t>& frame = gsfake::LastFrame();
    const SIZE size = gsfake::LastFrameSize();
    const RECT to = gsfake::LastDestination();
    const bool have = !frame.empty() && size.cx > 0 && size.cy > 0 && to.right > to.left && to.bottom > to.top;
    for (int y = 0; y < client.bottom; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(shot.GetBits() + size_t(y) * shot.GetPitch());
        for (int x = 0; x < client.right; ++x) {
            uint32_t c = 0xFF000000u;
            if (have && x >= to.left && x < to.right && y >= to.top && y < to.bottom) {
                const long sx = long((int64_t(x - to.left) * size.cx) / (to.right - to.left));
                const long sy = long((int64_t(y - to.top) * size.cy) / (to.bottom - to.top));
                c = frame[size_t(sy) * size_t(size.cx) + size_t(sx)] | 0xFF000000u;
            }
            row[x] = c;
        }
    }
    return SaveToolPng(shot, enginePath);
}

// --- a whole game -------------------------------------------------------------------

struct GameRun {
    std::string dumpPath;
    bool dumpFailed = false;
    bool dumped = false;
    bool quitByGame = false;
    AudioOut* audio = nullptr;  // --wav
    uint32_t audioStart = 0;    // the clock at the first frame
    std::vector<Shot> shots;
    bool shotFailed = false;
    std::vector<Shot> layerDumps;    // --dump-layers
    std::vector<Shot> windowDumps;   // --dump-window
    std::vector<Shot> messageDumps;  // --dump-message
    std::vector<Shot> varDumps;      // --dump-vars-at
    std::vector<Shot> musicDumps;    // --dump-music
};
GameRun g_run;

// Writes, with `write`, the entries of frames up to `frame` not yet written;
// a failed write is reported and fails the run.
// A write may say why it failed where the file is not at fault.
template <typename Write>
void WriteDue(std::vector<Shot>& list, long frame, Write write) {
    for (Shot& entry : list) {
        if (entry.written || entry.frame > frame) continue;
        entry.written = true;
        std::string why;
        bool written = false;
        if constexpr (std::is_invocable_v<Write, const Shot&, std::string*>)
            written = write(entry, &why);
        else
            written = write(entry);
        if (!written) {
            if (why.empty()) why = "cannot write " + entry.path;
            std::fprintf(stderr, "ziza-run: %s\n", why.c_str());
            g_run.shotFailed = true;
        }
    }
}

// Writes the dumps and shots of frames up to `frame` not yet written, with
// the game's script host (at the end of the run the one being freed, which
// the host's instance no longer names).
void TakeShots(long frame, const CSsScript* host) {
    WriteDue(g_run.layerDumps, frame, [](const Shot& d) { return WriteLayers(d.path); });
    WriteDue(g_run.windowDumps, frame, [](const Shot& d) { return WriteWindow(d.path); });
    WriteDue(g_run.messageDumps, frame, [host](const Shot& d) { return WriteMessageDump(host, d.path); });
    WriteDue(g_run.varDumps, frame,
             [host](const Shot& d) { return host && host->GetData() && DumpVariables(*host->GetData(), d.path); });
    WriteDue(g_run.musicDumps, frame, [host](const Shot& d) { return WriteMusicDump(host, d.path); });
    WriteDue(g_run.shots, frame, [](const Shot& shot, std::string* why) {
        return shot.slot >= 0   ? WriteSlotShot(shot, why)
               : shot.presented ? WritePresentShot(shot.path)
               : shot.whole     ? WriteWholeShot(shot.path)
                                : WriteShot(shot.path);
    });
}

void BeforeFree(CSsScript* host) {
    if (g_run.dumped) return;
    g_run.dumped = true;
    g_run.quitByGame = host->quitRequested != 0;
    // The sound of the last frame, while the voices still exist.
    if (g_run.audio) g_run.audio->RenderTo(FramesToMs(gsfake::FrameCount()));
    TakeShots(gsfake::FrameCount(), host);
    if (!g_run.dumpPath.empty() && host->GetData() && !DumpVariables(*host->GetData(), g_run.dumpPath))
        g_run.dumpFailed = true;
}

int RunGame(const fs::path& dir, long frames, const std::vector<InputEvent>& events, const std::string& dumpPath,
            const std::string& stateDir, AudioOut* audio, const GameRun& entries, const std::string& saveAs) {
    gsfake::Fake fake;
    // The sound is mixed on this thread in every run (discarded without
    // --wav), so the movie's clock, its samples played, repeats exactly.
    AudioOut discard;
    if (!audio) audio = &discard;
    gsfake::audio::UseManual();
    gsfake::audio::UseSynchronousFades();
    gsfake::movie::UseSynchronousDecode();
    gsfake::SetFailureHandler([](std::string message) { std::fprintf(stderr, "ziza-run: %s\n", message.c_str()); });
    gsfake::AnswerDialogsWithDefaults([](int id, const std::string& text) {
        // The name dialog (145) and its confirmation (146) are the game's
        // own questions, not reports.
        if (id == 145 || id == 146) return;
        std::fprintf(stderr, id == 9 ? "script error: %s\n" : "%s\n", text.c_str());
    });
    PinTheDay();
    PaceTheWriter();
    if (!g_player.name.empty() || g_player.quitInNameDialog) {
        // The edit (1006), OK (1008), then the confirmation's yes (1008), or
        // the quit signal while the confirmation is open.
        std::vector<gsfake::DialogStep> steps;
        if (!g_player.name.empty()) steps.push_back(gsfake::DialogStep::Type(1006, g_player.name));
        steps.push_back(gsfake::DialogStep::Click(1008));
        gsfake::ExpectDialog(145, steps);
        gsfake::ExpectDialog(
            146, {g_player.quitInNameDialog ? gsfake::DialogStep::Terminate() : gsfake::DialogStep::Click(1008)});
    }
    if (!saveAs.empty()) gsfake::AnswerSaveDialogsWith(saveAs);
    gsfake::SetProgramPath((dir / "ziza").string());
    // Settings and saves go to the home, never into the game folder.
    gsfake::SetProgramFolderWritable(false);
    if (!stateDir.empty()) {
        gsfake::SetXdg("XDG_CONFIG_HOME", stateDir + "/config");
        gsfake::SetXdg("XDG_DATA_HOME", stateDir + "/data");
    }
    g_run = entries;  // the shots and dumps of the command line
    g_run.dumpPath = dumpPath;
    g_run.audio = audio;
    CSsScript::SetFreeObserver(BeforeFree);
    if (g_stats.on) {
        CMainWindow::SetFrameObserver(ObserveFrame);
        GsSetFrameNoteObserver(NoteWork);
    }

    // An event of frame F is injected before the idle turn that precedes
    // frame F - 1, so that it is handled before frame F runs.
    std::multimap<long, InputEvent> byIdle;
    gsfake::Focus(true);
    for (const InputEvent& ev : events) {
        if (ev.frame > frames) continue;
        if (ev.frame == 1)
            Apply(ev);
        else
            byIdle.emplace(ev.frame - 2, ev);
    }
    gsfake::EveryIdle([&byIdle](int idle) {
        // The random numbers of the effects (rain) repeat from run to run.
        if (idle == 0) GsSrand(1);
        // The saves' writes in flight end between two frames, so that the
        // next tick tells their end on the same frame from run to run,
        // however fast the machine writes.
        if (idle > 0) CSsConfigManager::GetInstance()->WaitForSaves();
        // The sound up to this frame's start.
        if (g_run.audio) {
            if (idle == 0) g_run.audioStart = gsfake::Now();
            g_run.audio->RenderTo(gsfake::Now() - g_run.audioStart);
        }
        TakeShots(idle, CSsScript::Peek());  // the frames before this idle turn are composed
        auto range = byIdle.equal_range(idle);
        for (auto it = range.first; it != range.second; ++it) Apply(it->second);
    });
    gsfake::SetFrameLimit(int(frames) + 2);
    gsfake::QuitAfterFrames(int(frames));
    const int status = gsfake::RunWinMain();
    CSsScript::SetFreeObserver(nullptr);
    CMainWindow::SetFrameObserver(nullptr);
    GsSetFrameNoteObserver(nullptr);
    if (status != 0) {
        std::fprintf(stderr, "ziza-run: the game did not start (folder %s)\n", dir.c_str());
        return 1;
    }
    const int ran = gsfake::FrameCount();
    if (g_run.quitByGame)
        std::printf("quit at frame %d\n", ran);
    else
        std::printf("stopped after %d frames\n", ran);
    if (g_stats.on) PrintStats();
    if (g_run.dumpFailed) {
        std::fprintf(stderr, "ziza-run: cannot write %s\n", dumpPath.c_str());
        return 1;
    }
    for (const std::vector<Shot>* list :
         {&g_run.shots, &g_run.layerDumps, &g_run.windowDumps, &g_run.messageDumps, &g_run.varDumps, &g_run.musicDumps})
        for (const Shot& shot : *list)
            if (!shot.written) {
                std::fprintf(stderr, "ziza-run: the game ended before frame %ld (%s not written)\n", shot.frame,
                             shot.path.c_str());
                g_run.shotFailed = true;
            }
    return g_run.shotFailed ? 1 : 0;
}

// --- the installed font list (--list-fonts) ---------------------------------------------

// The faces the engine's font list holds, one a line in UTF-8.
int ListFonts() {
    gsfake::Fake fake;
    CSsEnumFont* list = CSsEnumFont::GetInstance();
    list->Enumerate();
    for (int i = 0; i < list->GetCount(); ++i) std::printf("%s\n", ToUtf8(list->GetFaceName(i)).c_str());
    CSsEnumFont::DeleteInstance();
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// --- one script alone ----------------------------------------------------------------

int RunScript(const fs::path& dir, const char* script, long frames, const std::string& dumpPath, AudioOut* audio) {
    gsfake::Fake fake;
    gsfake::SetTime(1000);
    PinTheDay();
    gsfake::AnswerDialogsWithDefaults([](int id, const std::string& text) {
        std::fprintf(stderr, id == 9 ? "script error: %s\n" : "%s\n", text.c_str());
    });
    // Audio follows the frames below: the mixer's passes and the fade steps
    // run on this thread by the virtual clock, so runs repeat exactly.
    gsfake::audio::UseManual();
    gsfake::audio::UseSynchronousFades();

    std::string folder;
    if (!GsLinuxPathToEngine(dir.c_str(), &folder)) {
        std::fprintf(stderr, "ziza-run: cannot use the folder %s\n", dir.c_str());
        return 1;
    }
    std::string name;
    if (!GsUtf8ToCp932(script, &name)) {
        std::fprintf(stderr, "ziza-run: the script name is not valid text\n");
        return 1;
    }

    // The sound manager over the folder's sound packs, with the settings'
    // volumes.
    gsfake::SetProgramPath((dir / "ziza").string());
    gsfake::SetProgramFolderWritable(false);  // the settings stay in the home
    CGsAppFrame::GetFrame()->SetupInstance(GsModuleHandle(), nullptr, nullptr, SW_SHOWNORMAL);
    CSsConfigManager::GetInstance()->Init();
    CSsSound::GetInstance()->Init();
    struct SoundScope {
        ~SoundScope() {
            CSsSound::DeleteInstance();
            CSsResourceManager::DeleteInstance();
            CSsConfigManager::DeleteInstance();
        }
    } soundScope;
    AudioOut discard;
    if (!audio) audio = &discard;

    auto data = std::make_unique<CSsScriptData>();
    CSsScript host;
    host.SetData(data.get());
    std::unique_ptr<CGsPackFile> packs[kSsScriptPacks];
    for (int n = 0; n < kSsScriptPacks; ++n) {
        char packName[32];
        if (n == 0)
            std::snprintf(packName, sizeof packName, "Scr.pak");
        else
            std::snprintf(packName, sizeof packName, "Scr%02d.pak", n);
        packs[n] = std::make_unique<CGsPackFile>();
        if (packs[n]->Open(packName, folder.c_str())) {
            host.SetScriptPack(n, packs[n].get());
        } else if (n == 0) {
            std::fprintf(stderr, "ziza-run: cannot open the script pack %s/Scr.pak\n", dir.c_str());
            return 1;
        }
    }

    std::unique_ptr<CSsScriptBin> contexts[kSsContexts];
    for (int i = 0; i < kSsContexts; ++i) {
        contexts[i] = std::make_unique<CSsScriptBin>(&host);
        host.SetContext(i, contexts[i].get());
    }
    if (!contexts[0]->Load(name.c_str())) {
        std::fprintf(stderr, "ziza-run: the script %s is not in the script packs of %s\n", script, dir.c_str());
        return 1;
    }

    // 60 frames per second on the virtual clock.
    const uint32_t start = gsfake::Now();
    SsFrameTick tick;
    static uint32_t clockStart;
    clockStart = start;
    auto at = [](uint32_t ms) { gsfake::SetTime(clockStart + ms); };
    long ran = 0;
    for (long f = 0; f < frames; ++f) {
        const uint32_t ms = FramesToMs(f);
        audio->RenderTo(ms, at);
        gsfake::SetTime(start + ms);
        ran = f + 1;
        tick.oddFrame = (f + 1) & 1;
        tick.thirdFrame = (f + 1) % 3 == 0;
        tick.skip = host.IsSkipping();
        host.GetContext(host.GetCurrentContext())->RunFrame(&host, &tick);
        if (host.quitRequested) break;
    }
    audio->RenderTo(FramesToMs(ran), at);

    if (!dumpPath.empty() && !DumpVariables(*data, dumpPath)) {
        std::fprintf(stderr, "ziza-run: cannot write %s\n", dumpPath.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

// The command line, as getopt_long reads it.
struct CommandLine {
    const char* gameDir = nullptr;
    const char* script = nullptr;
    const char* dump = nullptr;
    const char* input = nullptr;
    const char* state = nullptr;
    const char* wav = nullptr;
    const char* saveAs = nullptr;
    long frames = -1;
    bool listFonts = false;
    bool help = false;
    GameRun entries;  // the shots and dumps of the game's frames
};

// The lists of the options that take FRAME:FILE (--shot's list also holds
// --present-shot's and --slot-shot's entries).
std::vector<std::vector<Shot>*> FrameLists(GameRun& entries) {
    return {&entries.shots,    &entries.layerDumps, &entries.windowDumps,
            &entries.varDumps, &entries.musicDumps, &entries.messageDumps};
}

// False for a bad command line (the usage follows).
bool ParseCommandLine(int argc, char** argv, CommandLine* cl) {
    enum {
        kScript = 256,
        kFrames,
        kDumpVars,
        kInput,
        kState,
        kWav,
        kStats,
        kListFonts,
        kShot,
        kPresentShot,
        kWholeShot,
        kSlotShot,
        kDumpLayers,
        kDumpWindow,
        kDumpVarsAt,
        kDumpMusic,
        kDumpMessage,
        kSaveAs,
        kHour,
        kName,
        kNameQuit,
    };
    static const option kOptions[] = {
        {"script", required_argument, nullptr, kScript},
        {"frames", required_argument, nullptr, kFrames},
        {"dump-vars", required_argument, nullptr, kDumpVars},
        {"input", required_argument, nullptr, kInput},
        {"state", required_argument, nullptr, kState},
        {"wav", required_argument, nullptr, kWav},
        {"stats", no_argument, nullptr, kStats},
        {"list-fonts", no_argument, nullptr, kListFonts},
        {"shot", required_argument, nullptr, kShot},
        {"present-shot", required_argument, nullptr, kPresentShot},
        {"whole-shot", required_argument, nullptr, kWholeShot},
        {"slot-shot", required_argument, nullptr, kSlotShot},
        {"dump-layers", required_argument, nullptr, kDumpLayers},
        {"dump-window", required_argument, nullptr, kDumpWindow},
        {"dump-vars-at", required_argument, nullptr, kDumpVarsAt},
        {"dump-music", required_argument, nullptr, kDumpMusic},
        {"dump-message", required_argument, nullptr, kDumpMessage},
        {"save-as", required_argument, nullptr, kSaveAs},
        {"hour", required_argument, nullptr, kHour},
        {"name", required_argument, nullptr, kName},
        {"name-quit", no_argument, nullptr, kNameQuit},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    GameRun& e = cl->entries;
    // FRAME:FILE into a list; `presented` for --present-shot.
    auto frameEntry = [](std::vector<Shot>& list, bool presented = false) {
        list.emplace_back();
        list.back().presented = presented;
        return ParseShot(optarg, &list.back());
    };
    for (int c; (c = getopt_long(argc, argv, "h", kOptions, nullptr)) != -1;) {
        bool ok = true;
        switch (c) {
            case 'h':
                cl->help = true;
                break;
            case kScript:
                cl->script = optarg;
                break;
            case kFrames:
                ok = ParseLong(optarg, &cl->frames) && cl->frames >= 0 && cl->frames <= 10000000;
                break;
            case kDumpVars:
                cl->dump = optarg;
                break;
            case kInput:
                cl->input = optarg;
                break;
            case kState:
                cl->state = optarg;
                break;
            case kWav:
                cl->wav = optarg;
                break;
            case kStats:
                g_stats.on = true;
                break;
            case kListFonts:
                cl->listFonts = true;
                break;
            case kShot:
                ok = frameEntry(e.shots);
                break;
            case kPresentShot:
                ok = frameEntry(e.shots, true);
                break;
            case kWholeShot:
                ok = frameEntry(e.shots);
                e.shots.back().whole = true;
                break;
            case kSlotShot:
                e.shots.emplace_back();
                ok = ParseSlotShot(optarg, &e.shots.back());
                break;
            case kDumpLayers:
                ok = frameEntry(e.layerDumps);
                break;
            case kDumpWindow:
                ok = frameEntry(e.windowDumps);
                break;
            case kDumpVarsAt:
                ok = frameEntry(e.varDumps);
                break;
            case kDumpMusic:
                ok = frameEntry(e.musicDumps);
                break;
            case kDumpMessage:
                ok = frameEntry(e.messageDumps);
                break;
            case kSaveAs:
                cl->saveAs = optarg;
                break;
            case kHour: {
                long hour = 0;
                ok = ParseLong(optarg, &hour) && hour >= 0 && hour <= 23;
                g_player.hour = int(hour);
                break;
            }
            case kName:
                ok = ParseName(optarg, &g_player.name);
                break;
            case kNameQuit:
                g_player.quitInNameDialog = true;
                break;
            default:
                ok = false;
                break;  // getopt_long has said what is wrong
        }
        if (!ok) return false;
    }
    for (int i = optind; i < argc; ++i) {
        if (cl->gameDir) return false;  // one game folder
        cl->gameDir = argv[i];
    }
    return true;
}

int main(int argc, char** argv) {
    CommandLine cl;
    if (!ParseCommandLine(argc, argv, &cl)) return Usage();
    if (cl.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const char* const gameDir = cl.gameDir;
    const char* const script = cl.script;
    const char* const input = cl.input;
    const char* const state = cl.state;
    const char* const wav = cl.wav;
    const char* const saveAs = cl.saveAs;
    const long frames = cl.frames;
    const GameRun& entries = cl.entries;
    if (cl.listFonts) {
        if (!gameDir || argc != 3) return Usage();
        if (!fs::is_directory(gameDir)) {
            std::fprintf(stderr, "ziza-run: %s is not a folder\n", gameDir);
            return 1;
        }
        return ListFonts();
    }
    if (!gameDir || frames < 0 ||
        (script && (input || state || g_stats.on || saveAs || !g_player.name.empty() || g_player.quitInNameDialog)))
        return Usage();
    for (const std::vector<Shot>* list : FrameLists(cl.entries)) {
        if (script && !list->empty()) return Usage();  // a script alone has no game frames
        for (const Shot& shot : *list)
            if (shot.frame > frames) return Usage();  // a shot after the last frame
    }

    std::error_code ec;
    fs::path dir = fs::absolute(gameDir, ec);
    std::string dumpPath = cl.dump ? fs::absolute(cl.dump, ec).string() : std::string();
    if (!fs::is_directory(dir, ec)) {
        std::fprintf(stderr, "ziza-run: %s is not a folder\n", gameDir);
        return 1;
    }
    // The sound file, completed whatever the run's outcome.
    AudioOut audio;
    auto run = [&audio, wav](auto body) {
        if (wav && !audio.Open(wav)) {
            std::fprintf(stderr, "ziza-run: cannot write %s\n", wav);
            return 1;
        }
        const int status = body(wav ? &audio : nullptr);
        if (!audio.Close() && status == 0) {
            std::fprintf(stderr, "ziza-run: cannot write %s\n", wav);
            return 1;
        }
        return status;
    };
    if (script) return run([&](AudioOut* out) { return RunScript(dir, script, frames, dumpPath, out); });
    if (frames < 1) return Usage();  // a game runs at least one frame

    std::vector<InputEvent> events;
    if (input && !ReadInput(input, &events)) return 2;
    std::string stateDir;
    if (state) {
        fs::create_directories(state, ec);
        stateDir = fs::absolute(state, ec).string();
        if (!fs::is_directory(stateDir, ec)) {
            std::fprintf(stderr, "ziza-run: cannot use %s as the state folder\n", state);
            return 1;
        }
    }
    // The save dialogs' answer, as an engine path.
    std::string saveAsPath;
    if (saveAs && !GsLinuxPathToEngine(fs::absolute(saveAs, ec).c_str(), &saveAsPath)) {
        std::fprintf(stderr, "ziza-run: cannot use %s as a path\n", saveAs);
        return 2;
    }
    return run(
        [&](AudioOut* out) { return RunGame(dir, frames, events, dumpPath, stateDir, out, entries, saveAsPath); });
}
