// Stand-in for the menu bar: a bar that is never shown.
#pragma once

#include "win32/types.h"

class CSsMenuBar {
public:
    static CSsMenuBar* GetInstance();
    static void DeleteInstance();
    int Init();

    // What the script host and its wait poll use until the bar is built:
    // a bar that never opens, animates or takes input.
    void Reset() {}
    int Open() { return 1; }
    int Toggle() { return 1; }
    // Records "CSsMenuBar::Close FLAG ANIMATED"; the bar is never open: 0.
    int Close(int flag, int animated);
    int IsAnimating() { return 0; }
    int IsVisible() { return 0; }
    int IsOpen() { return 0; }
    // Hiding around captures: the bar stays hidden until the outermost pop.
    // The stand-in shows nothing, so only the nesting is kept. -> 1
    int PushHide() { ++hideCount; return 1; }
    int PopHide() { if (hideCount > 0) --hideCount; return 1; }
    int hideCount = 0;

    // Item switches: 0 save, 1 load, 8 settings.
    int enabled[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
};

// Hides the menu bar for the life of the scope (one push, one pop).
class CSsMenuBarAutoCapture {
public:
    explicit CSsMenuBarAutoCapture(CSsMenuBar* bar) : m_bar(bar) { if (m_bar) m_bar->PushHide(); }
    virtual ~CSsMenuBarAutoCapture() { if (m_bar) m_bar->PopHide(); }
    CSsMenuBarAutoCapture(const CSsMenuBarAutoCapture&) = delete;
    CSsMenuBarAutoCapture& operator=(const CSsMenuBarAutoCapture&) = delete;

private:
    CSsMenuBar* m_bar;
};
