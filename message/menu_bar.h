// CSsMenuBar: the in-game menu (save, load, settings, title, exit) drawn
// from the system picture "SYSMENUBAR". It owns the layers of the menu,
// knows its two layouts (a block near the bottom right of the screen in the
// story, a vertical strip at the right edge while a system screen runs),
// plays the opening and closing motions, answers which item lies under the
// pointer or has the keyboard focus, and can be hidden for a while (nesting)
// so that captures never contain it. What a click starts is the wait loop's.
//
// Only items 0 (save), 1 (load), 5, 6 and 8 (settings) exist. The open state
// is 1 open, 0 closed, or -1, closed as well (after Init and after a close
// asked with the flag); "open" below means state 1. Callers that test the
// state for non-zero treat -1 like open (GetOpenState).
#pragma once

#include <cstdint>

#include "graphics/surface.h"
#include "win32/types.h"

class CSsBaseLayer;

// Item rectangles and positions of the two layouts, and the records of the
// opening and closing motions (one per item in the order 0, 1, 8, 5, 6).
struct SsMenuBarItemLayout {
    int present;
    POINT block;    // position in the block layout
    RECT normal;    // frame 0 in "SYSMENUBAR"
    RECT disabled;  // frame 3
};

namespace ssmenubar {

constexpr int kItems = 10;
constexpr int kItemWidth = 170;
constexpr int kItemHeight = 40;
constexpr int kAnimatedCount = 5;
// The five existing items, in the order the motions list them.
constexpr int kAnimatedItems[kAnimatedCount] = {0, 1, 8, 5, 6};
constexpr int kBackgroundPriority = 10;

extern const SsMenuBarItemLayout kItemLayout[kItems];
// Background source rectangles and positions: block (0), strip (1).
extern const RECT kBackgroundSource[2];
extern const POINT kBackgroundPosition[2];
// Item priorities of the block (0) and strip (1) layouts.
extern const int kItemPriority[2][kItems];
// The motion records (8 words) of item k = 0..4 of kAnimatedItems.
void BlockOpenRecord(int k, int32_t out[8]);
void BlockCloseRecord(int k, int32_t out[8]);
void StripOpenRecord(int k, int32_t out[8]);
void StripCloseRecord(int k, int32_t out[8]);
// Action types of the block (arc) and strip (eased path) motions.
constexpr int kBlockAction = 56;
constexpr int kStripAction = 43;

}  // namespace ssmenubar

class CSsMenuBar {
public:
    static constexpr int kItems = ssmenubar::kItems;

    // The singleton, created on first use; the main window deletes it at
    // shutdown.
    static CSsMenuBar* GetInstance();
    static void DeleteInstance();

    CSsMenuBar() = default;
    CSsMenuBar(const CSsMenuBar&) = delete;
    CSsMenuBar& operator=(const CSsMenuBar&) = delete;
    // Deletes the layers, clears the hide state, releases the picture.
    virtual ~CSsMenuBar();

    // Loads "SYSMENUBAR" and makes the hidden layers under the layer
    // manager's screen layer with the current layout. 1, or 0 (no layers)
    // when the picture cannot be loaded.
    int Init();
    // A new story: everything hidden, frames, layout and hide state cleared;
    // the open state stays.
    void Reset();
    // Stores the layout (-1 disabled, 0 block, 1 strip); a change while the
    // bar is visible and open first closes it at once.
    void SetLayout(int layout);
    // Opens with the layout's motion. -> 1
    int Open();
    void LayoutItems();
    void OpenBlockLayout();
    void OpenStripLayout();
    // -> -1 with layout -1 or while animating, 0 after closing, 1 after opening.
    int Toggle();
    // -> 0 when not open; else the state becomes -1 (flag) or 0 and the
    // layout closes (animated or at once) -> 1.
    int Close(int flag, int animated);
    // These leave the open state alone.
    void CloseBlockLayout(int animated);
    void CloseStripLayout(int animated);
    // Closes with the motion, the chosen item staying in place half a second
    // before it fades. -> 0 when not open, else 1.
    int CloseOnItem(int item);
    void CloseBlockLayoutOnItem(int item);
    void CloseStripLayoutOnItem(int item);
    // Shows cell `frame` of the item's strip. -> the frame, or -1 for an
    // item outside 0..9 or absent.
    int SetItemFrame(int frame, int item);
    // The item under the pointer (borders excluded), while open and still;
    // -1 otherwise.
    int HitTest();
    // The item under a point in game coordinates, as HitTest.
    int HitTestPoint(POINT at);
    // -> 1 with the centre of the item's layer while open and still; else 0
    // and (0, 0).
    int GetItemCenter(int item, POINT* out);
    // Keyboard focus 0 -> 1 -> 8 -> 5 -> 6 -> 0 (other values -> 0) and back
    // (other values -> 6); stored as the hovered item.
    int FocusNext();
    int FocusPrev();
    // The background or item 6 shown.
    int IsVisible();
    // A shown layer of the bar has an effect running.
    int IsAnimating();
    // Hides what is shown until the outermost PopHide. Each -> 1.
    int PushHide();
    int PopHide();

    int IsOpen() const { return openState == 1; }
    int GetOpenState() const { return openState; }

    // --- state, in this order ------------------------------------------------
    CSsBaseLayer* background = nullptr;
    CSsBaseLayer* items[kItems] = {};
    int frames[kItems] = {};
    // Item switches (the script host's): 0 save, 1 load, 8 settings.
    int enabled[kItems] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    int present[kItems] = {};
    CGsSurface surface;
    int reserved1 = 0;
    int initialised = 0;
    int openState = -1;
    int reserved2 = 0;
    int hideCount = 0;
    int backgroundHidden = 0;
    int itemHidden[kItems] = {};
    int reserved3[2] = {};
    int layout = 0;
    int savedLayout = 0;
    int layoutSaved = 0;
    int hovered = 0;

private:
    // Layout 0 or 1 for the tables (the disabled layout -1 uses the block's).
    int TableLayout() const { return layout == 1 ? 1 : 0; }
    void HideAll();
    void Release();
    void CloseLayout(int strip, int animated, int chosen);
    void OpenLayout(int strip);
};

// Hides the menu bar for the life of the scope (one push, one pop).
class CSsMenuBarAutoCapture {
public:
    explicit CSsMenuBarAutoCapture(CSsMenuBar* bar) : m_bar(bar) {
        if (m_bar) m_bar->PushHide();
    }
    virtual ~CSsMenuBarAutoCapture() {
        if (m_bar) m_bar->PopHide();
    }
    CSsMenuBarAutoCapture(const CSsMenuBarAutoCapture&) = delete;
    CSsMenuBarAutoCapture& operator=(const CSsMenuBarAutoCapture&) = delete;

private:
    CSsMenuBar* m_bar;
};
