// Keyboard and mouse input: for each virtual key one byte of live state
// written by the window's handlers, and one byte of snapshot taken from it at
// the start of every game frame. Bit 0: pressed since the last frame; bit 1:
// held down.
#pragma once

#include <cstdint>

#include "window/window.h"

// Wheel pseudo-keys.
constexpr int kGsWheelAway = 184;
constexpr int kGsWheelTowards = 185;

// The two settings of the player the input reads. The configuration (data/)
// is above the window framework: app/ lends the reader at start-up; without
// it both settings are 0.
struct GsInputSettings {
    int EscMinimizes = 0;  // Escape minimises the window instead of cancelling
    int SpaceCancels = 0;  // 1: Space cancels; 0: Space confirms
};
using GsInputSettingsReader = GsInputSettings (*)();

class CSsInput : public CGsWindowBase {
public:
    static void SetSettingsReader(GsInputSettingsReader reader);
    static CSsInput* GetInstance();
    static void DeleteInstance();

    void Clear();
    void OnKeyDown(GsWindowMessage* msg);
    void OnKeyUp(GsWindowMessage* msg);
    void OnMouseMessage(GsWindowMessage* msg);
    // The frame roll-over: active -> snapshot = live, live keeps only the
    // held bits; inactive -> snapshot zeroed, live untouched.
    void RollOver(bool active);

    int IsConfirmPressed() const;
    int IsConfirmHeld() const;
    int IsCancelPressed() const;

    uint8_t snapshot[256];
    uint8_t live[256];

private:
    CSsInput();
};
