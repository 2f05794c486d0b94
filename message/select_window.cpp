// CSsSelectWindow: a choice item's three layers, its show and hide effects
// (zooms are size tracks that keep the layer's centre, fades are
// transitions), the hover pulse of its highlight and its hit test.
#include "message/select_window.h"

#include "layers/base_layer.h"
#include "layers/layer_manager.h"

namespace {

// Transition words of the track block: the high and low levels.
constexpr int kHighLevel = 52;
constexpr int kLowLevel = 56;
// Transition start flags.
constexpr uint32_t kUnscaled = 0x100;
constexpr uint32_t kFromHigh = 0x1000100;
constexpr uint32_t kBetweenLevels = 0x3000100;
constexpr uint32_t kPulse = 0x3000110;
// Size-track flags and resize anchors: the centre stays in place.
constexpr int kKeepCentre = 0x44;

int Width(const CSsBaseLayer* l) { return l->GetRect().right - l->GetRect().left; }

int Height(const CSsBaseLayer* l) { return l->GetRect().bottom - l->GetRect().top; }

// The layer starts at 0,0 with its source's width and height, so it needs a PlaceAt afterwards.
// The caller owns the returned layer.
CSsBaseLayer* MakeLayer(CGsSurface* surface, const RECT& source, int priority, int32_t blitFlags, CGsSprite* parent) {
    CSsBaseLayer* l = new CSsBaseLayer(surface, parent);
    l->SetDrawFlags(kSsDrawSourceAlpha);
    l->SetBlitFlags(blitFlags);
    l->SetPriority(priority);
    l->SetSourceRect(&source, 1);
    const RECT r{0, 0, source.right - source.left, source.bottom - source.top};
    l->SetRect(&r);
    l->SetVisible(0);
    l->Invalidate(nullptr);
    return l;
}

// A size track from (fromW, fromH) to (toW, toH) over `ms`, kept centred.
void StartSize(CSsBaseLayer* l, int ms, int fromW, int fromH, int toW, int toH) {
    SsLayerTrack block;
    CSsLayerManager::GetInstance()->MakeSizeTrack(ms, &block, fromW, fromH, toW, toH);
    // The centre flag is added to whatever flags MakeSizeTrack left in the block, so those
    // survive.
    block.Flags() = int32_t(uint32_t(block.Flags()) | kKeepCentre);
    l->StartResize(&block, 1, 0);
}

// From a twentieth of the source's size back to it, over `ms`.
void ZoomIn(CSsBaseLayer* l, int ms) {
    RECT source{};
    l->GetSourceRect(&source);
    // The end size comes from the source, not from the layer's current rect, which an earlier
    // effect may have changed.
    const int w = source.right - source.left, h = source.bottom - source.top;
    // Shrinks the layer before the track starts, to the same size the track starts from. Integer
    // division: a 400 by 60 source starts at 20 by 3, and a side under 20 starts at 0.
    l->ResizeAnchored(w / 20, h / 20, kKeepCentre);
    StartSize(l, ms, w / 20, h / 20, w, h);
}

}  // namespace

// The item owns its three layers; the surfaces are borrowed and stay untouched.
CSsSelectWindow::~CSsSelectWindow() {
    delete frame;
    delete text;
    delete highlight;
}

int CSsSelectWindow::Create(CGsSurface* frameImage, const RECT& frameSource, CGsSurface* textImage,
                            const RECT& textSource, CGsSurface* highlightImage, const RECT& highlightSource,
                            const char* label, int opacity, CGsSprite* parent) {
    // A second Create replaces the layers of the first; on a new item these pointers are null and
    // delete does nothing.
    delete frame;
    delete text;
    delete highlight;
    frameSurface = frameImage;
    textSurface = textImage;
    highlightSurface = highlightImage;
    frame = MakeLayer(frameImage, frameSource, 2048, 0x120, parent);
    frame->SetOpacity(opacity);
    frame->Track(kSsTrackTransition).At(kHighLevel) = opacity;
    text = MakeLayer(textImage, textSource, 2020, 0x20, parent);
    highlight = MakeLayer(highlightImage, highlightSource, 2042, 0x20, parent);
    // A null label becomes an empty one, since a std::string must not be assigned a null pointer.
    value = label ? label : "";
    hovered = 0;
    return 1;
}

void CSsSelectWindow::PlaceAt(int x, int y) {
    for (CSsBaseLayer* l : {frame, text, highlight})
        if (l) l->SetPosition(x, y);
}

void CSsSelectWindow::PlayShowEffect(int type) {
    // Create makes the three layers together, so testing the frame stands for all of them. The
    // highlight stays hidden here until HitTest shows it.
    if (!frame) return;
    frame->SetVisible(1);
    text->SetVisible(1);
    switch (type) {
        case 2:
        case 3: {
            const int ms = type == 2 ? 500 : 20;
            ZoomIn(frame, ms);
            ZoomIn(text, ms);
            frame->StartTransition(6, ms, kFromHigh, 0, nullptr);
            text->StartTransition(6, ms, kUnscaled, 0, nullptr);
            break;
        }
        case 1:
            frame->StartTransition(6, 250, kFromHigh, 0, nullptr);
            text->StartTransition(6, 250, kUnscaled, 0, nullptr);
            break;
        default:
            break;
    }
}

// Returns whether the highlight was visible, which PlayHideEffect uses to decide if it takes part
// in the effect. A hidden highlight leaves the hover flag as it is.
bool CSsSelectWindow::DropHover() {
    if (!highlight || !highlight->IsVisible()) return false;
    hovered = 0;
    highlight->Track(kSsTrackTransition).At(kHighLevel) = highlight->GetOpacity();
    return true;
}

void CSsSelectWindow::PlayHideEffect(int type, int chosen) {
    if (!frame) return;
    const bool lit = DropHover();
    switch (type) {
        case 2: {
            // The frame's current size serves all three layers, so they stretch alike.
            const int w = Width(frame), h = Height(frame);
            const int ms = chosen ? 600 : 500;
            // Multiplies before dividing, as 5 / 3 alone would give 1. A 300 by 60 frame ends at
            // 500 by 100 when chosen, else at 900 by 0.
            const int toW = chosen ? w * 5 / 3 : 3 * w;
            const int toH = chosen ? h * 5 / 3 : 0;
            StartSize(frame, ms, w, h, toW, toH);
            StartSize(text, ms, w, h, toW, toH);
            if (lit) StartSize(highlight, ms, w, h, toW, toH);
            // The frame's fade stays at 500 ms even for the chosen item, whose size tracks and
            // other fades take 600.
            frame->StartTransition(11, 500, kBetweenLevels, 0, nullptr);
            text->StartTransition(7, ms, kUnscaled, 0, nullptr);
            if (lit) highlight->StartTransition(9, ms, kBetweenLevels, 0, nullptr);
            if (chosen)
                for (CSsBaseLayer* l : {frame, text, highlight}) l->SetStartDelay(36);
            break;
        }
        case 1:
            frame->StartTransition(11, 250, kBetweenLevels, 0, nullptr);
            text->StartTransition(7, 250, kUnscaled, 0, nullptr);
            if (lit) highlight->StartTransition(9, 250, kBetweenLevels, 0, nullptr);
            if (chosen)
                for (CSsBaseLayer* l : {frame, text, highlight}) l->SetStartDelay(60);
            break;
        default:
            for (CSsBaseLayer* l : {frame, text, highlight}) l->SetVisible(0);
            break;
    }
}

int CSsSelectWindow::HitTest(int x, int y) {
    if (!frame) return 0;
    const int left = frame->GetX(), top = frame->GetY();
    // The borders do not count: a frame 100 wide at x 50 is hit from 51 to 149.
    const bool inside = x > left && x < left + Width(frame) && y > top && y < top + Height(frame);
    SsLayerTrack& t = highlight->Track(kSsTrackTransition);
    if (inside) {
        // Only the first hit after entering starts the pulse; without this test each call would
        // restart it.
        if (hovered) return 1;
        hovered = 1;
        // Re-entering while the highlight still fades at 90 sets the levels to 90 and 128; a
        // hidden one gets 0 and 128.
        t.At(kLowLevel) = highlight->IsVisible() ? highlight->GetOpacity() : 0;
        t.At(kHighLevel) = 128;
        highlight->SetVisible(1);
        highlight->StartTransition(8, 2000, kPulse, 0, nullptr);
        return 1;
    }
    if (hovered) {
        hovered = 0;
        t.At(kHighLevel) = highlight->GetOpacity();
        highlight->StartTransition(9, 1000, kFromHigh, 0, nullptr);
    }
    return 0;
}

int CSsSelectWindow::SetAlpha(int alpha) {
    // Both values must match to count as unchanged: during a fade the opacity can equal alpha
    // while the high level differs.
    if (!frame || (frame->GetOpacity() == alpha && frame->Track(kSsTrackTransition).At(kHighLevel) == alpha)) return -1;
    frame->SetOpacity(alpha);
    frame->Track(kSsTrackTransition).At(kHighLevel) = alpha;
    frame->Invalidate(nullptr);
    return alpha;
}

int CSsSelectWindow::IsAnimating() const {
    if (!frame) return 0;
    return frame->IsAnyTrackActive() || text->IsAnyTrackActive() ||
           (highlight->IsVisible() && highlight->IsAnyTrackActive());
}

// The hover flag is kept, so a pointer still inside the frame does not start a new pulse until it
// leaves and returns.
void CSsSelectWindow::FinishEffects() {
    for (CSsBaseLayer* l : {frame, text, highlight})
        if (l) l->FinishAllTracks();
}
