// The key names of an --input file ("return", "f3", "alt+f4"): their
// virtual-key codes and the modifiers held with them. ziza-run reads them;
// the random player writes and replays the same names. Both press them on
// the fake back end alike.
#pragma once

#include <cctype>
#include <cstdlib>
#include <map>
#include <string>

#include "gsfake/fake_window.h"
#include "win32/window.h"

namespace zizakeys {

constexpr int kShift = 1, kCtrl = 2, kAlt = 4;

// The virtual-key code of a key's name, 0 for an unknown name.
inline int KeyCode(const std::string& name) {
    static const std::map<std::string, int> named = {
        {"return", VK_RETURN}, {"escape", VK_ESCAPE}, {"space", VK_SPACE},   {"ctrl", VK_CONTROL},
        {"shift", VK_SHIFT},   {"up", VK_UP},         {"down", VK_DOWN},     {"left", VK_LEFT},
        {"right", VK_RIGHT},   {"pageup", VK_PRIOR},  {"pagedown", VK_NEXT}, {"numpad0", VK_NUMPAD0},
    };
    auto it = named.find(name);
    if (it != named.end()) return it->second;
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') return 'A' + (name[0] - 'a');
    if (name.size() >= 2 && name[0] == 'f') {
        char* end = nullptr;
        long n = std::strtol(name.c_str() + 1, &end, 10);
        if (*end == 0 && n >= 1 && n <= 12 && std::isdigit(static_cast<unsigned char>(name[1])))
            return VK_F1 + int(n) - 1;
    }
    return 0;
}

// "alt+f4", "ctrl+shift+s", "return": the key and the modifiers held with it
// (0 for an unknown name or a modifier named twice).
inline int KeyWithModifiers(const std::string& name, int* mods) {
    static const std::map<std::string, int> modifiers = {{"shift", kShift}, {"ctrl", kCtrl}, {"alt", kAlt}};
    *mods = 0;
    size_t start = 0;
    for (size_t plus; (plus = name.find('+', start)) != std::string::npos; start = plus + 1) {
        auto it = modifiers.find(name.substr(start, plus - start));
        if (it == modifiers.end() || (*mods & it->second)) return 0;
        *mods |= it->second;
    }
    return KeyCode(name.substr(start));
}

// A key pressed on the fake back end with the modifiers of `mods` held:
// the modifiers go down before the key and up after it; `down` and `up`
// choose the halves of the press (both for a whole press).
inline void PressKey(int vk, int mods, bool down, bool up) {
    static const struct {
        int bit, vk;
        uint16_t sdl;
    } held[] = {{kShift, VK_SHIFT, gsfake::kKeyModShift},
                {kCtrl, VK_CONTROL, gsfake::kKeyModCtrl},
                {kAlt, VK_MENU, gsfake::kKeyModAlt}};
    uint16_t mod = 0;
    for (const auto& h : held)
        if (mods & h.bit) mod |= h.sdl;
    if (down) {
        for (const auto& h : held)
            if (mods & h.bit) gsfake::Key(h.vk, true, mod);
        gsfake::Key(vk, true, mod);
    }
    if (up) {
        gsfake::Key(vk, false, mod);
        for (const auto& h : held)
            if (mods & h.bit) gsfake::Key(h.vk, false, 0);
    }
}

}  // namespace zizakeys
