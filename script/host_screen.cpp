// The screen operations of the script host: scene changes between captured
// screens, captures into surface slots and onto the capture layers, the
// hiding of the layer banks, blits between surface slots, text drawn into
// surfaces, and the edge scroll that pans the background with the pointer.
#include <algorithm>

#include "window/app_frame.h"
#include "window/input.h"
#include "window/game_window.h"
#include "base/lead_byte.h"
#include "graphics/surface.h"
#include "layers/base_layer.h"
#include "layers/layer_manager.h"
#include "message/glyph_font.h"
#include "message/menu_bar.h"
#include "message/message.h"
#include "script/host.h"
#include "script/script_bin.h"

namespace {

// Capture flags of the screen commands.
constexpr int kCaptureLeaveHidden = 0x1;       // leave the message window hidden
constexpr int kCaptureClearGlyphs = 0x2;       // clear the window's text
constexpr int kCaptureKeepWindow = 0x4;        // the window stays in the capture
constexpr int kCaptureNoOldScreen = 0x8;       // no capture of the old screen
// FreezeScreen adds 1 to the bank's slot for this bit, so bank 0 uses 48 or 49 and bank 1 uses 50
// or 51.
constexpr int kCaptureOddSlot = 0x4000000;     // freeze: the odd capture slot
constexpr int kCaptureKeepLayers = 0x8000000;  // freeze: the layers stay shown
constexpr int kCaptureBank1 = 0x10000000;      // bank 1 instead of bank 0
constexpr int kCaptureHideAll = 0x20000000;    // hide every bank, also for bank 1

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 720;

CSsLayerManager* Layers() { return CSsLayerManager::GetInstance(); }

// The capture slots and layers of the bank the flags select.
int OldSlot(int flags) { return (flags & kCaptureBank1) ? 50 : 48; }
// The layer that shows the old screen; the new scene's layer is always the next number up.
int OldLayer(int flags) { return (flags & kCaptureBank1) ? 1454 : 1022; }
int NewLayer(int flags) { return (flags & kCaptureBank1) ? 1455 : 1023; }
// Gives 0 for bank 0, which is why EndBank0Transition can pass a plain 0.
uint32_t BankOf(int flags) { return uint32_t(flags) & kSsBank1Flag; }

// The message window around a capture: whether it was shown, hidden for the
// capture unless it is kept in it.
class WindowAround {
public:
    // Construction itself hides the window, so the object has to be made before the capture it
    // serves. There is no destructor to undo this: a caller that wants the window back must call
    // After or Show.
    WindowAround(CSsMessage* message, int flags) : m_message(message) {
        m_shown = message && message->IsFrameVisible();
        if (m_shown && !(flags & kCaptureKeepWindow)) message->HideWindow(0);
    }
    bool Shown() const { return m_shown; }
    void Show() const {
        if (m_message) m_message->ShowWindow(0);
    }
    void Hide() const {
        if (m_message) m_message->HideWindow(0);
    }
    void ClearGlyphs() const {
        if (m_message) m_message->ClearGlyphs();
    }
    // After a scene change: shown again unless bit 0 leaves it hidden; bit 1
    // clears its text.
    void After(int flags) const {
        if (m_shown && !(flags & kCaptureLeaveHidden)) Show();
        if (flags & kCaptureClearGlyphs) ClearGlyphs();
        // Needed even though the constructor hides: with kCaptureKeepWindow the window was left up
        // for the capture and goes away only here.
        if (flags & kCaptureLeaveHidden) Hide();
    }

private:
    CSsMessage* m_message;
    bool m_shown = false;
};

// Places a capture layer at (0, 0) with a screen-sized rectangle from its
// own top-left corner.
void CoverScreen(int layerNumber) {
    CSsBaseLayer* layer = Layers()->GetLayer(layerNumber);
    if (!layer) return;
    layer->SetPosition(0, 0);
    const RECT& r = layer->GetRect();
    // Only the size changes; the corner is kept. A rectangle starting at (100, 0) becomes (100,
    // 0)-(1380, 720).
    RECT sized{r.left, r.top, r.left + kScreenWidth, r.top + kScreenHeight};
    layer->SetRect(&sized);
}

// Bank 0 is the wide case: without the bank 1 bit, both banks and the system layers are hidden.
// With it, only bank 1 is hidden, unless kCaptureHideAll asks for everything.
void HideBanks(int flags) {
    CSsLayerManager* layers = Layers();
    if ((flags & kCaptureHideAll) || !(flags & kCaptureBank1)) {
        layers->HideBank0Layers(0);
        layers->HideBank1Layers(0);
        layers->HideSystemLayers(0);
    } else {
        layers->HideBank1Layers(0);
    }
}

// The pointer in game pixels: the main window's, else the host's own.
POINT GamePointer(const CSsScript* host) {
    // The host packs the pointer into one value, x in the low 16 bits and y above them: 0x00640032
    // is x 50, y 100. It is the starting value that the main window, when there is one, is asked
    // to replace.
    POINT p{LONG(host->pointer & 0xFFFF), LONG(host->pointer >> 16)};
    if (CGsGameWindow* window = GsMainWindow()) window->GetMousePosLogical(&p);
    return p;
}

// The background page in front: layer 0 when it is shown, else layer 1.
CSsBaseLayer* FrontPage(CSsScript* host) { return Layers()->GetLayer(1 - host->BackPage()); }

// Positions and velocities of the edge scroll are fixed point with 16 fraction bits: 0x8000 is
// half a pixel, 0x4000 a quarter, the brake 0x2000 an eighth, and the top speed 0xA0000 is 10
// pixels a step.
constexpr int32_t kEdgeFast = 0x8000;
constexpr int32_t kEdgeSlow = 0x4000;
constexpr int32_t kEdgeTop = 0xA0000;
constexpr int32_t kEdgeBrake = 0x2000;

// One axis of the edge scroll: accelerates towards a limit each time the
// counter's countdown is 0; an axis outside its zones restarts the counter.
// Returns whether the axis is idle.
bool EdgeAxis(CSsDelayCounter& counter, int zone, int32_t step, int32_t position, int32_t maximum, int32_t minimum,
              int32_t& velocity) {
    if (zone == 0) {
        counter.Restart();
        return true;
    }
    // While the countdown runs the velocity is left as it is, yet the axis still counts as busy,
    // so the caller does not brake it.
    if (counter.countdown == 0) {
        counter.Accelerate();
        // The sign of the zone is the direction of travel. At the limit the velocity no longer
        // grows, and a change of zone works the old velocity off step by step instead of dropping
        // it.
        if (zone > 0 && position < maximum)
            velocity = std::min(velocity + step, kEdgeTop);
        else if (zone < 0 && position > minimum)
            velocity = std::max(velocity - step, -kEdgeTop);
    }
    return false;
}

// Slows an idle axis by the brake; true when it came to a stop.
bool Brake(int32_t& velocity) {
    // A velocity of 0x4000 goes to 0x2000 and then to 0, and only that second call answers true.
    // An axis already at rest answers false, so a stop is reported once. Clamping at 0 keeps the
    // brake from reversing the motion.
    if (velocity > 0) {
        velocity -= kEdgeBrake;
        if (velocity <= 0) {
            velocity = 0;
            return true;
        }
    } else if (velocity < 0) {
        velocity += kEdgeBrake;
        if (velocity >= 0) {
            velocity = 0;
            return true;
        }
    }
    return false;
}

// Moves a position by its velocity and holds it inside its limits; true when
// it reached a limit.
bool MoveWithin(int32_t& position, int32_t& velocity, int32_t minimum, int32_t maximum) {
    // Added in 64 bits so that a position near the end of the 32-bit range cannot wrap past the
    // limit test. With position 99, velocity 10 and maximum 100 in pixels, the result is 100 with
    // velocity 0.
    const int64_t next = int64_t(position) + velocity;
    if (next > maximum || next < minimum) {
        position = next > maximum ? maximum : minimum;
        velocity = 0;
        return true;
    }
    position = int32_t(next);
    return false;
}

}  // namespace

// --- scene changes ------------------------------------------------------------

int CSsScript::SceneTransition(int flags, int type, int ms, int transitionFlags) {
    CSsMenuBarAutoCapture menuHidden(CSsMenuBar::GetInstance());
    CSsLayerManager* layers = Layers();
    const WindowAround window(GetMessage(), flags);

    // The old screen must be captured before HideBanks runs, or the layers being replaced would be
    // missing from it.
    if (!(flags & kCaptureNoOldScreen)) layers->CaptureScreenChanges(layers->GetSlotSurface(OldSlot(flags)));
    HideBanks(flags);
    layers->StopBankTracks(BankOf(flags));
    layers->CaptureMarkedLayers(BankOf(flags));

    // The old capture is laid over the screen only if it was taken in this call; otherwise its
    // layer is left alone.
    if (!(flags & kCaptureNoOldScreen)) {
        CoverScreen(OldLayer(flags));
        if (CSsBaseLayer* old = layers->GetLayer(OldLayer(flags))) old->SetVisible(1);
    }
    CSsBaseLayer* front = layers->GetLayer(NewLayer(flags));
    if (front) {
        front->SetVisible(1);
        CoverScreen(NewLayer(flags));
        // An answer of 0 closes the bank's scene transition here, rather than leaving that to a
        // later EndBankTransition.
        if (front->StartTransition(type, ms, uint32_t(transitionFlags), EffectsAtOnce(), nullptr) == 0)
            layers->EndSceneTransition(BankOf(flags));
    }

    // Comes last so that the window returns only after both captures are done.
    window.After(flags);
    return 1;
}

int CSsScript::PrepareSceneTransition() {
    CSsMenuBarAutoCapture menuHidden(CSsMenuBar::GetInstance());
    Layers()->PrepareTransition();
    return 1;
}

int CSsScript::EndBank0Transition() {
    Layers()->EndSceneTransition(0);
    return 1;
}

int CSsScript::EndBankTransition(int flags) {
    Layers()->EndSceneTransition(BankOf(flags));
    return 1;
}

// The hiding step of SceneTransition on its own, with no capture and no change to the window.
int CSsScript::HideForTransition(int flags) {
    HideBanks(flags);
    return 1;
}

// --- captures -----------------------------------------------------------------

int CSsScript::FreezeScreen(int flags) {
    CSsMenuBarAutoCapture menuHidden(CSsMenuBar::GetInstance());
    CSsLayerManager* layers = Layers();
    const WindowAround window(GetMessage(), flags);

    // Without the odd bit this is the slot SceneTransition uses for its old screen, so either call
    // overwrites the other's picture.
    const int slot = 48 + ((flags & kCaptureBank1) ? 2 : 0) + ((flags & kCaptureOddSlot) ? 1 : 0);
    layers->CaptureScreenChanges(layers->GetSlotSurface(slot));
    // Hiding follows the capture for the same reason as in SceneTransition. With
    // kCaptureKeepLayers the live layers stay, so the old-screen layer is placed but not turned
    // on.
    if (!(flags & kCaptureKeepLayers)) HideBanks(flags);
    if (CSsBaseLayer* old = layers->GetLayer(OldLayer(flags))) {
        if (!(flags & kCaptureKeepLayers)) old->SetVisible(1);
        CoverScreen(OldLayer(flags));
    }
    // With kCaptureKeepWindow the window was never hidden and needs no showing. Unlike After, this
    // path ignores kCaptureClearGlyphs.
    if (window.Shown() && !(flags & (kCaptureLeaveHidden | kCaptureKeepWindow))) window.Show();
    CommitCharSlots();
    return 1;
}

int CSsScript::CaptureNewScene(int flags) {
    CSsMenuBarAutoCapture menuHidden(CSsMenuBar::GetInstance());
    const WindowAround window(GetMessage(), flags);
    // The bank's layers are not hidden first and no transition is started; only the capture is
    // renewed.
    Layers()->CaptureMarkedLayers(BankOf(flags));
    window.After(flags);
    return 1;
}

int CSsScript::CaptureScreenTo(CGsSurface* surface, int flags) {
    CSsMenuBarAutoCapture menuHidden(CSsMenuBar::GetInstance());
    const WindowAround window(GetMessage(), flags);
    Layers()->CaptureScreen(surface);
    if (window.Shown() && !(flags & (kCaptureLeaveHidden | kCaptureKeepWindow))) window.Show();
    return 1;
}

int CSsScript::CaptureOverlay(int flags) {
    CSsMenuBarAutoCapture menuHidden(CSsMenuBar::GetInstance());
    // The flags go on whole, not reduced by BankOf, and the message window is neither hidden nor
    // shown here.
    Layers()->CaptureOverlayLayers(uint32_t(flags));
    return 1;
}

int CSsScript::CaptureMarkedOverlay(int flags) {
    CSsMenuBarAutoCapture menuHidden(CSsMenuBar::GetInstance());
    Layers()->CaptureMarkedOverlayLayers(uint32_t(flags));
    return 1;
}

// --- surface slots --------------------------------------------------------------

int CSsScript::BlitSlotSurface(int sourceSlot, int destinationSlot, int x, int y, int w, int h, int sx, int sy,
                               int blitFlags) {
    // Both slot numbers are checked before either surface is looked up; a bad number or an empty
    // slot gives 0 and draws nothing.
    if (sourceSlot < 0 || sourceSlot >= CSsLayerManager::kSlots || destinationSlot < 0 ||
        destinationSlot >= CSsLayerManager::kSlots)
        return 0;
    CSsLayerManager* layers = Layers();
    CGsSurface* source = layers->GetSlotSurface(sourceSlot);
    CGsSurface* destination = layers->GetSlotSurface(destinationSlot);
    if (!source || !destination) return 0;
    // -1 takes the source's full width or height.
    if (w == -1) w = source->GetWidth();
    if (h == -1) h = source->GetHeight();
    // The far edges are added in 64 bits to avoid int overflow: sx 10 with w 100 gives 10 to 110.
    const RECT rect{sx, sy, LONG(int64_t(sx) + w), LONG(int64_t(sy) + h)};
    GsBlitParam param{};
    param.flags = blitFlags;
    destination->BltAt(x, y, source, &rect, &param);
    return 1;
}

int CSsScript::DrawSlotText(int slot, const char* text, int x, int y, int points, int colour) {
    if (slot < 0 || slot >= CSsLayerManager::kSlots) return 0;
    CGsSurface* surface = Layers()->GetSlotSurface(slot);
    if (!surface) return 0;
    surface->SetFontSize(points);
    surface->SetTextColor(uint32_t(colour));
    surface->SetTextAntialias(1);
    // Null text still counts as success, and the font size, colour and antialiasing set above stay
    // on the surface.
    if (!text) return 1;
    for (int n = GsCharLength(text); n > 0; text += n, n = GsCharLength(text)) {
        // Room for one character of one or two bytes and its terminator; drawing singly lets x
        // advance by each measured width.
        char one[3] = {text[0], n == 2 ? text[1] : '\0', '\0'};
        SIZE drawn{0, 0};
        if (surface->DrawTextDefault(x, y, one, &drawn)) x += drawn.cx;
    }
    return 1;
}

int CSsScript::DrawGlyphText(const char* text, int x, int y, CGsGlyphFont* font, CGsSurface* target, int bytesPerLine,
                             int maxLines, int lineGap) {
    if (!font || !text) return 1;
    int size = font->drawSize;
    // A font without a draw size takes its base size and keeps it for later calls.
    if (size <= 0) {
        size = font->BaseSize();
        font->drawSize = size;
    }
    const int left = x;
    int lines = 1;
    int lineBytes = 0;
    int lastHeight = 0;
    int result = 1;
    // Starts a line and answers false once the count passes maxLines; 0 or less means no limit. A
    // negative gap counts as 0, and the step down uses the height of the last glyph drawn.
    auto newLine = [&]() {
        x = left;
        y += lastHeight + std::max(lineGap, 0);
        ++lines;
        lineBytes = 0;
        return !(maxLines > 0 && lines > maxLines);
    };
    for (int n = GsCharLength(text); n > 0; text += n, n = GsCharLength(text)) {
        const unsigned char first = static_cast<unsigned char>(text[0]);
        if (n == 1 && first == '\n') {
            if (!newLine()) {
                result = 0;
                break;
            }
            continue;
        }
        // The lead byte is the low half of the code: bytes 0x82 0xA0 give 0xA082. The unsigned
        // casts keep bytes above 0x7F from turning negative.
        const int code = n == 2 ? first + 256 * static_cast<unsigned char>(text[1]) : first;
        int w = 0, h = 0;
        // Each glyph is drawn twice: first outlined, one pixel right and down, then plain on top.
        // Only the second pass decides how far x moves.
        font->outlineWidth = 1;
        font->outlineStrength = 16;
        font->DrawGlyph(x + 1, y + 1, code, size, 0x60000000u, target, &w, &h);
        font->outlineWidth = 0;
        if (font->DrawGlyph(x, y, code, size, 0xFF000000u, target, &w, &h)) {
            x += w;
            lastHeight = h;
        }
        lineBytes += n;
        // The test follows the drawing, so the character that exceeds the limit stays on its line:
        // with bytesPerLine 20, an eleventh two-byte character is drawn and then the line breaks.
        if (bytesPerLine > 0 && lineBytes > bytesPerLine && !newLine()) {
            result = 0;
            break;
        }
    }
    // The font belongs to the caller, so both exits from the loop leave these fields at fixed
    // values.
    font->outlineWidth = 0;
    font->outlineStrength = 16;
    return result;
}

// --- edge scroll ------------------------------------------------------------------

int CSsScript::SetEdgeScroll(int right, int bottom, int left, int top) {
    SsEdgeScroll& s = edgeScroll;
    s.maxX = int32_t(uint32_t(right) << 16);
    s.maxY = int32_t(uint32_t(bottom) << 16);
    // Left and top are given as distances and become negative limits: left 200 gives -200 pixels,
    // stored as 0xFF380000. Shifting as unsigned avoids shifting a negative number.
    s.minX = int32_t(uint32_t(-int64_t(left)) << 16);
    s.minY = int32_t(uint32_t(-int64_t(top)) << 16);
    CSsBaseLayer* page = FrontPage(this);
    // Scrolling starts from where the front page stands, so the first step does not jump.
    s.x = page ? int32_t(uint32_t(page->GetX()) << 16) : 0;
    s.y = page ? int32_t(uint32_t(page->GetY()) << 16) : 0;
    s.velocityX = 0;
    s.velocityY = 0;
    return 1;
}

int CSsScript::StepEdgeScroll(CSsScriptBin* context, SsFrameTick* tick) {
    CSsInput* input = CSsInput::GetInstance();
    // Every path returns 1; the end is told by integer 4 and the run flag. Confirm or skipping
    // gives 0, cancel gives 1, and confirm wins if both are pressed.
    if (input->IsConfirmPressed() || IsSkipping()) {
        SetIntVar(4, 0, 0);
        context->SetRunFlag(1);
        return 1;
    }
    if (input->IsCancelPressed()) {
        SetIntVar(4, 0, 1);
        context->SetRunFlag(1);
        return 1;
    }

    SsEdgeScroll& s = edgeScroll;
    const POINT p = GamePointer(this);
    int zoneX = 0;
    int32_t stepX = kEdgeSlow;
    // A pointer at the left edge pushes the page right, towards maxX: x 20 accelerates fast, x 40
    // slowly. The strip down to y 30 is excluded.
    if (p.x < 64 && p.y > 30) {
        zoneX = 1;
        stepX = p.x < 32 ? kEdgeFast : kEdgeSlow;
    } else if (p.x > 736 && p.y > 30) {
        zoneX = -1;
        stepX = p.x > 768 ? kEdgeFast : kEdgeSlow;
    }
    int zoneY = 0;
    int32_t stepY = kEdgeSlow;
    // From 31 to 61 is the fast band and 62 to 93 the slow one.
    if (p.y >= 31 && p.y <= 93) {
        zoneY = 1;
        stepY = p.y < 62 ? kEdgeFast : kEdgeSlow;
    } else if (p.y > 536) {
        zoneY = -1;
        stepY = p.y > 568 ? kEdgeFast : kEdgeSlow;
    }
    bool stop = false;
    // Only an axis outside its zones is braked, so one axis can coast to rest while the other
    // still accelerates.
    if (EdgeAxis(delays[0], zoneX, stepX, s.x, s.maxX, s.minX, s.velocityX)) stop |= Brake(s.velocityX);
    if (EdgeAxis(delays[1], zoneY, stepY, s.y, s.maxY, s.minY, s.velocityY)) stop |= Brake(s.velocityY);

    if (s.velocityX != 0 || s.velocityY != 0) {
        stop |= MoveWithin(s.x, s.velocityX, s.minX, s.maxX);
        stop |= MoveWithin(s.y, s.velocityY, s.minY, s.maxY);
        // The fraction stays in the stored position, so a velocity of 0x4000 moves the page one
        // pixel every four steps.
        if (CSsBaseLayer* page = FrontPage(this))
            page->SetPositionEx(s.x >> 16, s.y >> 16, (stop ? 1 : 0) | tick->onTime);
    }
    return 1;
}
