// Game folders for tests that start the engine: the start-up opens
// Graphic.pak and Scr.pak in the program folder, so such tests write them
// (small, made here) after their gsfake::Fake exists. Also pictures and packs for
// the tests of the resource manager.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "window/app_frame.h"
#include "data/pack_builder.h"
#include "demo/graphic/menu_bar_picture.h"
#include "demo/graphic/window_pictures.h"
#include "graphics/surface.h"
#include "gs/platform_ext.h"
#include "gsfake/fake.h"
#include "message/glyph_font_fixture.h"
#include "script/exec_fixture.h"

namespace gstest {

// The PNG bytes of a surface, made with the engine's own writer in a
// scratch file of the given Linux folder.
inline std::vector<uint8_t> PngOf(const std::string& folder, CGsSurface& s) {
    const std::string scratch = folder + "/.picture.png";
    std::string engine;
    if (!GsLinuxPathToEngine(scratch.c_str(), &engine) || !s.SavePng(engine.c_str())) return {};
    std::ifstream in(scratch, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(scratch.c_str());
    return bytes;
}

// A PNG of width x height pixels of one colour (0xAARRGGBB), made with the
// engine's own writer in a scratch file of the given Linux folder.
inline std::vector<uint8_t> SolidPng(const std::string& folder, uint32_t argb, int width = 1, int height = 1) {
    CGsSurface s;
    if (!s.Create(width, height, 32)) return {};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) s.SetPixel(x, y, argb);
    return PngOf(folder, s);
}

// Writes a pack of the entries to a Linux path.
inline bool WritePack(const std::string& path, const std::vector<GsPackBuildEntry>& entries,
                      const GsPackBuildOptions& options = {}) {
    std::vector<uint8_t> file;
    std::string error;
    if (!GsBuildPack(entries, options, &file, &error)) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    return bool(out);
}

// The message window's system pictures ("SYSMSGWND", "SYSSELWND1",
// "SYSSELWND2", "SysMsgChar"), which the script host's start-up needs, and
// the in-game menu's ("SYSMENUBAR"); made once per test program.
inline const std::vector<GsPackBuildEntry>& WindowPictureEntries(const std::string& folder) {
    static std::vector<GsPackBuildEntry> entries;
    if (!entries.empty()) return entries;
    CGsSurface frame, choice, highlight, icon, bar;
    if (!ziza_demo::DrawMessageWindow(frame) || !ziza_demo::DrawChoiceFrame(choice) ||
        !ziza_demo::DrawChoiceHighlight(highlight) || !ziza_demo::DrawIconMask(icon) || !ziza_demo::DrawMenuBar(bar))
        return entries;
    std::vector<GsPackBuildEntry> made = {{"SYSMSGWND", PngOf(folder, frame)},
                                          {"SYSSELWND1", PngOf(folder, choice)},
                                          {"SYSSELWND2", PngOf(folder, highlight)},
                                          {"SysMsgChar", PngOf(folder, icon)},
                                          {"SYSMENUBAR", PngOf(folder, bar)}};
    for (const GsPackBuildEntry& e : made)
        if (e.data.empty()) return entries;
    entries = std::move(made);
    return entries;
}

// A Graphic.pak holding one small picture and the message window's
// pictures, in a Linux folder (default: the fake's program folder); further
// entries may be added.
inline bool WriteGraphicPack(std::string folder = "", std::vector<GsPackBuildEntry> more = {}) {
    if (folder.empty()) folder = gsfake::TempRoot() + "/program";
    std::vector<uint8_t> png = SolidPng(folder, 0xFF808080u);
    const std::vector<GsPackBuildEntry>& window = WindowPictureEntries(folder);
    if (png.empty() || window.empty()) return false;
    std::vector<GsPackBuildEntry> entries = {{"SYSDUMMY", png}};
    entries.insert(entries.end(), window.begin(), window.end());
    entries.insert(entries.end(), more.begin(), more.end());
    return WritePack(folder + "/Graphic.pak", entries);
}

// A Scr.pak whose "SysEntry" only waits (a long timer), in the fake's
// program folder; tests that need a script of their own write it over.
inline bool WriteIdleScriptPack() {
    fx::Image idle;
    idle.Op(689, {100000000});
    return fx::WriteScriptPack(gsfake::TempRoot() + "/program/Scr.pak", {{"SysEntry", idle.Build()}});
}

// The files every game has beside its packs of pictures and scripts, in a
// game folder (the fake's program folder unless named), so that the start-up
// finds nothing missing: a glyph font for the message text (no glyphs) and
// music and effect packs (a sound of no use, never played).
inline bool WriteGameFiles(std::string folder = {}) {
    if (folder.empty()) folder = gsfake::TempRoot() + "/program";
    const std::vector<uint8_t> font = BuildFont(1, 10, {});
    std::ofstream out(folder + "/ZIZA1.dat", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(font.data()), std::streamsize(font.size()));
    out.close();
    return bool(out) && WritePack(folder + "/Bgm.pak", {{"UNUSED", {0}}}) &&
           WritePack(folder + "/Se.pak", {{"UNUSED", {0}}});
}

// A fake whose program folder is a game folder: its graphic pack, its fonts
// and sound packs, and an entry script that idles.
class GameFake {
public:
    GameFake() { Write(); }
    explicit GameFake(const gsfake::Fake::Config& config) : m_fake(config) { Write(); }
    // A game run leaves its main window (with the graphics module and the
    // presenter) for the process; it goes while the fake still stands, so
    // the next test starts as a fresh process would.
    ~GameFake() {
        if (CGsAppFrame* frame = CGsAppFrame::GetFrame()) frame->ForgetRun();
    }
    GameFake(const GameFake&) = delete;
    GameFake& operator=(const GameFake&) = delete;

private:
    static void Write() {
        WriteGraphicPack();
        WriteGameFiles();
        WriteIdleScriptPack();
    }
    gsfake::Fake m_fake;
};

}  // namespace gstest
