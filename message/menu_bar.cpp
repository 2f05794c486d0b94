// The in-game menu bar: its layout tables and motion records, the layers
// made from "SYSMENUBAR", opening and closing in both layouts, the item
// looks, hit tests and keyboard focus, and the nested hiding around
// captures.
#include "message/menu_bar.h"

#include "window/app_frame.h"
#include "window/game_window.h"
#include "data/resource_manager.h"
#include "layers/base_layer.h"
#include "layers/layer_manager.h"
#include "layers/screen_layer.h"

namespace ssmenubar {

// Indexed by item number. Items with a leading 0 get no layer, so code that walks the items has to
// allow for null pointers. The two rectangles of an item cover the same rows, 510 pixels apart.
const SsMenuBarItemLayout kItemLayout[kItems] = {
    {1, {1052, 516}, {0, 234, 170, 274}, {510, 234, 680, 274}},
    {1, {1080, 545}, {0, 274, 170, 314}, {510, 274, 680, 314}},
    {0, {0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {0, {0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {0, {0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {1, {1124, 612}, {0, 354, 170, 394}, {510, 354, 680, 394}},
    {1, {1124, 647}, {0, 394, 170, 434}, {510, 394, 680, 434}},
    {0, {0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {1, {1103, 577}, {0, 314, 170, 354}, {510, 314, 680, 354}},
    {0, {0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
};

// Index 0 is the block layout, 1 the strip. The block picture is 260 x 234, so at (1020, 486) it
// ends at (1280, 720); the strip picture is 150 x 576 and ends at (1280, 631).
const RECT kBackgroundSource[2] = {{260, 0, 520, 234}, {680, 0, 830, 576}};
const POINT kBackgroundPosition[2] = {{1020, 486}, {1130, 55}};

// The strip row reverses the block row for the items present: item 0 has 6 in the block and 2 in
// the strip. The zeros belong to items without a layer.
const int kItemPriority[2][kItems] = {
    {6, 5, 0, 0, 0, 3, 2, 0, 4, 0},
    {2, 3, 0, 0, 0, 5, 6, 0, 4, 0},
};

// k is the place in kAnimatedItems, not the item number. Each place adds 22 to the sixth value: k
// = 2 gives 940.
void BlockOpenRecord(int k, int32_t out[8]) {
    const int32_t r[8] = {826, 709, 320, 275, 1024, 896 + 22 * k, 500, 3};
    for (int i = 0; i < 8; ++i) out[i] = r[i];
}
// Mirrors BlockOpenRecord with the fifth and sixth values exchanged, so a change to the 22 step
// must be made in both.
void BlockCloseRecord(int k, int32_t out[8]) {
    const int32_t r[8] = {826, 709, 320, 275, 896 + 22 * k, 1024, 500, 0};
    for (int i = 0; i < 8; ++i) out[i] = r[i];
}
// Here the step per place is 35: k = 4 gives 98 + 140 = 238. StripCloseRecord exchanges the third
// and fifth values, so the two have to agree.
void StripOpenRecord(int k, int32_t out[8]) {
    const int32_t r[8] = {3, 1133, 98, 1133, 98 + 35 * k, 500, 0, 0};
    for (int i = 0; i < 8; ++i) out[i] = r[i];
}
void StripCloseRecord(int k, int32_t out[8]) {
    const int32_t r[8] = {0, 1133, 98 + 35 * k, 1133, 98, 500, 0, 0};
    for (int i = 0; i < 8; ++i) out[i] = r[i];
}

}  // namespace ssmenubar

using namespace ssmenubar;

namespace {

CSsMenuBar* g_instance = nullptr;

// Opacity fades of the transition track over 500 ms, not scaled by the
// effect speed.
constexpr int kFadeIn = 6;
constexpr int kFadeOut = 7;
constexpr int kFadeMs = 500;
constexpr uint32_t kFadeUnscaled = 0x100;
// Frames the chosen item stays in place before it fades.
constexpr int kChosenDelay = 30;
// Blit and draw flag of the layers: the picture's own alpha.
constexpr int32_t kSourceAlpha = 0x20;

bool ItemInRange(int item) { return item >= 0 && item < CSsMenuBar::kItems; }

void Hide(CSsBaseLayer* layer) {
    if (layer) layer->SetVisible(0);
}

}  // namespace

CSsMenuBar* CSsMenuBar::GetInstance() {
    if (!g_instance) g_instance = new CSsMenuBar();
    return g_instance;
}

// Clearing the pointer makes a second call harmless and lets GetInstance build a fresh bar, which
// needs Init again. Pointers obtained earlier are dangling after this.
void CSsMenuBar::DeleteInstance() {
    delete g_instance;
    g_instance = nullptr;
}

CSsMenuBar::~CSsMenuBar() { Release(); }

// The bar owns its layers. They are deleted before the surface buffer is freed because they were
// made on that surface. Cleared pointers allow repeated calls, as from Init and then the
// destructor.
void CSsMenuBar::Release() {
    for (CSsBaseLayer*& item : items) {
        delete item;
        item = nullptr;
    }
    delete background;
    background = nullptr;
    hideCount = 0;
    backgroundHidden = 0;
    for (int& hidden : itemHidden) hidden = 0;
    surface.FreeBuffer();
}

// Can be called again, since it releases the earlier layers first. If the picture does not load it
// returns 0 with no layers made.
int CSsMenuBar::Init() {
    Release();
    if (!CSsResourceManager::GetInstance()->LoadImage(&surface, "SYSMENUBAR", 0)) return 0;
    CGsSprite* screen = CSsLayerManager::GetInstance()->GetScreenLayer();
    const int table = TableLayout();

    // Every fade writes the draw flags' source-alpha bit into the blit
    // flags, so both carry it (the picture keeps its alpha after a fade).
    auto make = [&](const RECT& source, POINT at, int priority) {
        CSsBaseLayer* layer = new CSsBaseLayer(&surface, screen);
        GsBlitParam param{};
        param.flags = kSourceAlpha;
        layer->SetBlitParam(&param, 0);
        layer->SetDrawFlags(kSourceAlpha);
        layer->SetVisible(0);
        layer->SetPriority(priority);
        layer->SetSourceRect(&source, 0);
        // The layer's rectangle takes the size of its source picture; HitTestPoint and
        // GetItemCenter later measure the item by it.
        const RECT rect{0, 0, source.right - source.left, source.bottom - source.top};
        layer->SetRect(&rect);
        layer->SetPosition(at.x, at.y);
        return layer;
    };
    background = make(kBackgroundSource[table], kBackgroundPosition[table], kBackgroundPriority);
    for (int i = 0; i < kItems; ++i) {
        present[i] = kItemLayout[i].present;
        // The block position is used for either table, as there is no strip position for items; in
        // the strip layout their places come from the motion records.
        if (present[i]) items[i] = make(kItemLayout[i].normal, kItemLayout[i].block, kItemPriority[table][i]);
    }

    openState = -1;
    initialised = 1;
    hideCount = 0;
    backgroundHidden = 0;
    for (int& hidden : itemHidden) hidden = 0;
    layout = 0;
    savedLayout = 0;
    layoutSaved = 0;
    hovered = 0;
    return 1;
}

// Puts the bar's state back without deleting the layers. Hides still pending are dropped, so a
// PopHide that arrives later finds a count of 0 and shows nothing.
void CSsMenuBar::Reset() {
    if (background && background->IsVisible()) background->SetVisible(0);
    for (int& frame : frames) frame = 0;
    layout = 0;
    savedLayout = 0;
    layoutSaved = 0;
    hovered = 0;
    hideCount = 0;
    backgroundHidden = 0;
    for (int i = 0; i < kItems; ++i) {
        Hide(items[i]);
        itemHidden[i] = 0;
    }
}

void CSsMenuBar::HideAll() {
    for (int item : kAnimatedItems) Hide(items[item]);
    Hide(background);
}

void CSsMenuBar::SetLayout(int value) {
    // A shown, open bar is hidden at once, without a fade, when the layout changes. It does not
    // reopen by itself; the caller has to call Open for the new layout.
    if (value != layout && IsVisible() && IsOpen()) {
        openState = 0;
        HideAll();
    }
    layout = value;
}

int CSsMenuBar::Open() {
    if (IsOpen()) return 1;
    // Must come before the layers are shown and started, because it hides the items and sets their
    // pictures and sizes anew.
    LayoutItems();
    openState = 1;
    if (background) background->SetVisible(1);
    // Matches the pictures LayoutItems has just set. With an old frame number left here,
    // SetItemFrame would take that frame as already shown and skip the change.
    for (int& frame : frames) frame = 0;
    if (layout == 1)
        OpenStripLayout();
    else
        OpenBlockLayout();
    return 1;
}

void CSsMenuBar::LayoutItems() {
    if (background) {
        const RECT& source = kBackgroundSource[TableLayout()];
        background->SetSourceRect(&source, 1);
        const RECT rect{0, 0, source.right - source.left, source.bottom - source.top};
        background->SetRect(&rect);
    }
    for (int i = 0; i < kItems; ++i) {
        CSsBaseLayer* layer = items[i];
        if (!present[i] || !layer) continue;
        layer->SetVisible(0);
        // The enabled flags are read here, so a flag changed while the bar is open shows at the
        // next Open.
        layer->SetSourceRect(enabled[i] ? &kItemLayout[i].normal : &kItemLayout[i].disabled, 1);
        const RECT rect{0, 0, kItemWidth, kItemHeight};
        layer->SetRect(&rect);
    }
}

void CSsMenuBar::OpenLayout(int strip) {
    // k selects the motion record and kAnimatedItems[k] the layer, so the order of that table
    // decides how the items are staggered.
    for (int k = 0; k < kAnimatedCount; ++k) {
        CSsBaseLayer* layer = items[kAnimatedItems[k]];
        if (!layer) continue;
        int32_t record[8];
        if (strip)
            StripOpenRecord(k, record);
        else
            BlockOpenRecord(k, record);
        layer->SetVisible(1);
        layer->StartTransition(kFadeIn, kFadeMs, kFadeUnscaled, 0, nullptr);
        layer->StartAction(strip ? kStripAction : kBlockAction, 0, 0, record, 0);
    }
    // The background gets a fade but no motion, so it is put straight at its final place.
    if (background) {
        background->StartTransition(kFadeIn, kFadeMs, kFadeUnscaled, 0, nullptr);
        const POINT at = kBackgroundPosition[strip ? 1 : 0];
        background->SetPosition(at.x, at.y);
    }
}

void CSsMenuBar::OpenBlockLayout() { OpenLayout(0); }
void CSsMenuBar::OpenStripLayout() { OpenLayout(1); }

int CSsMenuBar::Toggle() {
    // While a fade or motion runs the call is refused with -1, so an opening or closing is not
    // restarted halfway. Otherwise the result is 0 for closing and 1 for opening.
    if (layout == -1 || IsAnimating()) return -1;
    if (IsOpen()) {
        // The state changes before the fade starts: the layers are still visible for a while after
        // openState says closed, and IsAnimating covers that time.
        openState = 0;
        if (layout == 1)
            CloseStripLayout(1);
        else
            CloseBlockLayout(1);
        return 0;
    }
    return Open();
}

int CSsMenuBar::Close(int flag, int animated) {
    if (!IsOpen()) return 0;
    // A flag other than 0 leaves -1, the value Init sets, instead of the 0 of an ordinary close.
    openState = flag ? -1 : 0;
    if (layout == 1)
        CloseStripLayout(animated);
    else
        CloseBlockLayout(animated);
    return 1;
}

// The chosen item (-1: none) keeps its place and fades after a delay.
void CSsMenuBar::CloseLayout(int strip, int animated, int chosen) {
    // Without animation the layers vanish at once and the chosen item has no effect.
    if (!animated) {
        HideAll();
        return;
    }
    for (int k = 0; k < kAnimatedCount; ++k) {
        const int item = kAnimatedItems[k];
        CSsBaseLayer* layer = items[item];
        if (!layer) continue;
        layer->StartTransition(kFadeOut, kFadeMs, kFadeUnscaled, 0, nullptr);
        if (item == chosen) {
            layer->SetStartDelay(kChosenDelay);
            continue;
        }
        int32_t record[8];
        if (strip)
            StripCloseRecord(k, record);
        else
            BlockCloseRecord(k, record);
        layer->StartAction(strip ? kStripAction : kBlockAction, 0, 0, record, 0);
    }
    if (background) background->StartTransition(kFadeOut, kFadeMs, kFadeUnscaled, 0, nullptr);
}

// -1 equals no item number, so no item is held back and each one gets its closing motion.
void CSsMenuBar::CloseBlockLayout(int animated) { CloseLayout(0, animated, -1); }
void CSsMenuBar::CloseStripLayout(int animated) { CloseLayout(1, animated, -1); }
void CSsMenuBar::CloseBlockLayoutOnItem(int item) { CloseLayout(0, 1, item); }
void CSsMenuBar::CloseStripLayoutOnItem(int item) { CloseLayout(1, 1, item); }

int CSsMenuBar::CloseOnItem(int item) {
    if (!IsOpen()) return 0;
    openState = 0;
    if (layout == 1)
        CloseStripLayoutOnItem(item);
    else
        CloseBlockLayoutOnItem(item);
    return 1;
}

int CSsMenuBar::SetItemFrame(int frame, int item) {
    if (!ItemInRange(item) || !present[item]) return -1;
    // An unchanged frame returns early, so calling this repeatedly with the same frame does not
    // touch the layer.
    if (frames[item] == frame) return frame;
    if (CSsBaseLayer* layer = items[item]) {
        const RECT& normal = kItemLayout[item].normal;
        // An item's pictures lie side by side in the same rows, so frame n starts n widths to the
        // right of the normal one; with 170-pixel cells frame 2 starts 340 further on.
        const int left = normal.left + frame * kItemWidth;
        const RECT source{left, normal.top, left + kItemWidth, normal.bottom};
        layer->SetSourceRect(&source, 1);
    }
    frames[item] = frame;
    return frame;
}

int CSsMenuBar::HitTest() {
    POINT at{0, 0};
    // Without a main window the point stays (0, 0) and is tested like any other.
    if (CGsGameWindow* window = GsMainWindow()) window->GetMousePosLogical(&at);
    return HitTestPoint(at);
}

int CSsMenuBar::HitTestPoint(POINT at) {
    // An open bar that is not initialised is closed here, so this test can change state as well as
    // read it.
    if (!initialised) {
        if (IsOpen()) {
            openState = 0;
            HideAll();
        }
        return -1;
    }
    if (!IsOpen() || IsAnimating()) return -1;
    // Where items overlap the lowest index wins, whatever their priorities. At their table
    // positions items 0 and 1 share rows, as item 0 covers 516 to 556 and item 1 starts at 545.
    for (int i = 0; i < kItems; ++i) {
        const CSsBaseLayer* layer = items[i];
        if (!present[i] || !layer) continue;
        const RECT& r = layer->GetRect();
        const int left = layer->GetX(), top = layer->GetY();
        const int right = left + (r.right - r.left), bottom = top + (r.bottom - r.top);
        // The comparisons are strict, so the border does not count: an item at x 1052, 170 wide,
        // is hit from 1053 to 1221.
        if (at.x > left && at.x < right && at.y > top && at.y < bottom) {
            // A miss leaves hovered as it was, so FocusNext and FocusPrev go on from the item last
            // hit.
            hovered = i;
            return i;
        }
    }
    return -1;
}

int CSsMenuBar::GetItemCenter(int item, POINT* out) {
    // On failure out receives (0, 0), so callers should go by the return value. A 170 x 40 item at
    // (1052, 516) has its centre at (1137, 536).
    POINT centre{0, 0};
    int found = 0;
    if (initialised && IsOpen() && !IsAnimating() && ItemInRange(item) && items[item]) {
        const CSsBaseLayer* layer = items[item];
        const RECT& r = layer->GetRect();
        centre.x = layer->GetX() + (r.right - r.left) / 2;
        centre.y = layer->GetY() + (r.bottom - r.top) / 2;
        found = 1;
    }
    if (out) *out = centre;
    return found;
}

int CSsMenuBar::FocusNext() {
    // The order 0, 1, 8, 5, 6 follows the items from top to bottom in the block layout. Item 6 and
    // values outside the list go to 0. Whether an item is enabled is not looked at.
    switch (hovered) {
        case 0:
            hovered = 1;
            break;
        case 1:
            hovered = 8;
            break;
        case 8:
            hovered = 5;
            break;
        case 5:
            hovered = 6;
            break;
        default:
            hovered = 0;
            break;
    }
    return hovered;
}

int CSsMenuBar::FocusPrev() {
    // The same ring backwards: item 0 falls into the default and wraps to 6. A new item has to be
    // added to both switches.
    switch (hovered) {
        case 6:
            hovered = 5;
            break;
        case 5:
            hovered = 8;
            break;
        case 8:
            hovered = 1;
            break;
        case 1:
            hovered = 0;
            break;
        default:
            hovered = 6;
            break;
    }
    return hovered;
}

int CSsMenuBar::IsVisible() {
    return (background && background->IsVisible()) || (items[6] && items[6]->IsVisible()) ? 1 : 0;
}

int CSsMenuBar::IsAnimating() {
    // Tracks of hidden layers do not count, so a bar hidden by PushHide in mid-motion reports that
    // it is not animating.
    if (background && background->IsVisible() && background->IsAnyTrackActive()) return 1;
    for (const CSsBaseLayer* layer : items)
        if (layer && layer->IsVisible() && layer->IsAnyTrackActive()) return 1;
    return 0;
}

// Every push counts, whether it hid something or not, so the bar stays
// hidden until the outermost scope ends.
int CSsMenuBar::PushHide() {
    if (background && background->IsVisible()) {
        background->SetVisible(0);
        backgroundHidden = 1;
    }
    for (int i = 0; i < kItems; ++i) {
        // Marks just the layers that were visible. A nested push finds them hidden already and
        // leaves the marks of the outer one in place.
        if (items[i] && items[i]->IsVisible()) {
            items[i]->SetVisible(0);
            itemHidden[i] = 1;
        }
    }
    ++hideCount;
    return 1;
}

int CSsMenuBar::PopHide() {
    // A pop without a push is ignored, which keeps the count from going below 0.
    if (hideCount == 0) return 1;
    // After two pushes the first pop brings the count to 1 and shows nothing; the second reaches 0
    // and restores the layers.
    if (--hideCount > 0) return 1;
    if (backgroundHidden && background) background->SetVisible(1);
    backgroundHidden = 0;
    for (int i = 0; i < kItems; ++i) {
        // Layers that were hidden before the first push have no mark and stay hidden. Clearing the
        // marks lets the next push start afresh.
        if (itemHidden[i] && items[i]) items[i]->SetVisible(1);
        itemHidden[i] = 0;
    }
    return 1;
}
