// The animation track (block 8): type 31 steps the source rectangle through
// a strip of equal cells of the layer's own surface, with an optional random
// flicker of its opacity; type 45 plays a sequence of pictures whose names
// and display times (in steps) are per-save script variables.
#include "layers/base_layer.h"

#include <cstdint>
#include <string>

#include "data/config_manager.h"
#include "graphics/surface.h"
#include "layers/layer_manager.h"
#include "layers/frame_tick.h"
#include "layers/story_variables.h"
#include "win32/crt.h"

namespace {

// Words of the animation block, by byte offset.
enum : int {
    // Rises by one in each step that the delay and the gate let through, whatever the type.
    kCounter = 28,
    // Type 31.
    kOpacityTimer = 36,
    kOpacityInterval = 40,
    kDirection = 48,
    kCellIndex = 60,
    kCellCount = 64,
    kCellTimer = 68,
    kCellInterval = 72,
    kMode = 76,
    kBaseLeft = 80,
    kBaseTop = 84,
    kBaseRight = 88,
    kBaseBottom = 92,
    // Type 45.
    kImageTimer = 32,
    // Variable numbers, not values: picture i takes its display time from variable kFirstInt + i
    // and its name from kFirstString + i.
    kFirstInt = 36,
    kImageIndex = 40,
    kFirstString = 44,
    kImageCount = 48,
    // Any other type: the step count at which it ends.
    kEndCount = 48,
};

// The transition block's two levels, between which type 31 flickers.
constexpr int kLevelA = 52;
constexpr int kLevelB = 56;

// Types 31 and 45 keep their direction and picture count in word 48, which the last check of
// StepAnimation reads as kEndCount. StartAnimation therefore sets this bit for both, whatever the
// script passes.
constexpr uint32_t kCounted = 0x10000000;  // the track does not end by its counter
constexpr uint32_t kFlicker = 0x8000000;
constexpr uint32_t kLoops = kSsTrackEndless;
constexpr uint32_t kJitter = 0x10;
constexpr uint32_t kRandomCells = 0x40;

constexpr int kCellStrip = 31;
constexpr int kPictures = 45;

constexpr uint32_t kPictureLoadFlags = 3;

// A non-negative r gives 0 to k - 1. A k of zero or less gives 0, so an empty range never divides
// by zero.
int Rem(int r, int64_t k) { return k > 0 ? int(r % k) : 0; }

// A timer one step lower; the lowest value stays (it has run out either way).
void CountDown(int32_t& timer) {
    if (timer > INT32_MIN) --timer;
}

// Shared by all layers and null until SsSetStoryVariableReaders is called.
SsIntVarReader g_readInt = nullptr;
SsStringVarReader g_readString = nullptr;

// Per-save variables of the running script; 0 and an empty name without one.
int IntVar(int n) { return g_readInt ? g_readInt(n) : 0; }

std::string StringVar(int64_t n) { return g_readString ? g_readString(n) : std::string(); }

bool HasSlot(int slot) { return slot >= 0 && slot < CSsLayerManager::kSlots; }

}  // namespace

void SsSetStoryVariableReaders(SsIntVarReader readInt, SsStringVarReader readString) {
    g_readInt = readInt;
    g_readString = readString;
}

// Null params read as zeros. The saved base rectangle and the first timers are set here, so this
// must run before StepAnimation.
int CSsBaseLayer::StartAnimation(int type, int, int, const int32_t* params, int run) {
    SsLayerTrack& t = m_tracks[kSsTrackAnimation];
    auto p = [params](int i) { return params ? params[i] : 0; };
    t.Flags() = 0;
    t.Type() = type;
    t.Active() = 1;
    t.At(kCounter) = 0;
    if (type == kCellStrip) {
        t.Flags() = int32_t(uint32_t(p(0)) | kCounted);
        // The source rectangle at the start is cell 0. Later cells are offsets from this saved
        // copy, not from the current rectangle, so looping and random jumps add up no error.
        RECT base;
        GetSourceRect(&base);
        t.At(kBaseLeft) = base.left;
        t.At(kBaseTop) = base.top;
        t.At(kBaseRight) = base.right;
        t.At(kBaseBottom) = base.bottom;
        t.At(kDirection) = p(1);
        t.At(kCellIndex) = 0;
        t.At(kCellCount) = p(2);
        int frames = SsMsToFrames(p(3));
        if (frames < 1) frames = 1;
        t.At(kCellInterval) = frames;
        t.At(kCellTimer) = frames;
        t.At(kMode) = p(4);
        if (uint32_t(t.Flags()) & kFlicker) {
            t.At(kOpacityInterval) = SsMsToFrames(p(5));
            t.At(kOpacityTimer) = t.At(kOpacityInterval);
        }
    } else if (type == kPictures) {
        t.Flags() = int32_t(uint32_t(p(0)) | kCounted);
        t.At(kFirstString) = p(1);
        t.At(kFirstInt) = p(2);
        t.At(kImageCount) = p(3);
        t.At(kImageTimer) = IntVar(p(2));
        // The index names the next picture to show, since picture 0 is the one on display first.
        t.At(kImageIndex) = 1;
        // Every picture into the surface cache, the last first, so that the
        // slot ends holding picture 0. Names outside the bank are empty and
        // would only empty the slot before picture 0 fills it.
        if (HasSlot(m_surfaceSlot) && p(3) >= 1) {
            CSsLayerManager* layers = CSsLayerManager::GetInstance();
            const int64_t first = p(1);
            int64_t last = int64_t(p(3)) - 1;
            // Keeps the loop inside the variable bank: with first two below the bank's size and a
            // count of 5, last drops from 4 to 1. A first beyond the bank makes last negative and
            // the loop does not run.
            if (first + last >= kSsStoryStringVars) last = kSsStoryStringVars - 1 - first;
            for (int64_t i = last; i >= 1 && first + i >= 0; --i)
                layers->LoadSlotSurface(StringVar(first + i).c_str(), m_surfaceSlot, kPictureLoadFlags);
            layers->LoadSlotSurface(StringVar(first).c_str(), m_surfaceSlot, kPictureLoadFlags);
        }
    }
    if (run) RunToEnd(kSsTrackAnimation);
    return 1;
}

// The count matters because with none Rem gives 0, which is already past the last index of -1, so
// such a strip can still end.
bool CSsBaseLayer::AnimationNeverEnds(const SsLayerTrack& t) {
    // Cells picked at random never pass the last one.
    return t.Type() == kCellStrip && (uint32_t(t.At(kMode)) & kRandomCells) && t.At(kCellCount) >= 1;
}

// Returns 1 only in the step that ends the track. The delay and gate tests come before any change,
// so a held step moves neither the counter nor a timer.
int CSsBaseLayer::StepAnimation(SsFrameTick* tick) {
    SsLayerTrack& t = m_tracks[kSsTrackAnimation];
    if (SsTrackDelayHolds(t, tick)) return 0;
    const uint32_t flags = uint32_t(t.Flags());
    if (SsTrackGateSkips(flags, tick)) return 0;
    t.At(kCounter) = int32_t(uint32_t(t.At(kCounter)) + 1);
    int ended = 0;

    if (t.Type() == kCellStrip) {
        CountDown(t.At(kCellTimer));
        const uint32_t mode = uint32_t(t.At(kMode));
        if (flags & kFlicker) {
            // This timer is tested before it is lowered, unlike the cell timer. Without jitter an
            // interval of 4 therefore changes the opacity every 5 steps, while a cell interval of
            // 4 changes the cell every 4.
            if (t.At(kOpacityTimer) <= 0) {
                const int32_t interval = t.At(kOpacityInterval);
                int64_t reload = interval;
                if (mode & kJitter) reload += Rem(GsRand(), interval / 2 > 1 ? interval / 2 : 1);
                t.At(kOpacityTimer) = int32_t(reload);
                const int64_t a = m_tracks[kSsTrackTransition].At(kLevelA);
                const int64_t b = m_tracks[kSsTrackTransition].At(kLevelB);
                // Levels 200 and 100 give an opacity from 100 to 199. If the first level is not
                // the higher one, the opacity stays as it is.
                if (a > b) {
                    SetOpacity(int32_t(b + Rem(GsRand(), a - b)));
                    Invalidate(nullptr);
                }
            } else {
                CountDown(t.At(kOpacityTimer));
            }
        }
        if (t.At(kCellTimer) <= 0) {
            int64_t index = (mode & kRandomCells) ? Rem(GsRand(), t.At(kCellCount)) : int64_t(t.At(kCellIndex)) + 1;
            const int32_t interval = t.At(kCellInterval);
            int64_t timer = interval;
            // Jitter spreads the time both ways: an interval of 10 has half 5 and gives 6 to 14
            // steps. An interval of 1 uses half 1, whose remainders are 0, and stays 1.
            if (mode & kJitter) {
                int half = interval / 2;
                if (half == 0) half = 1;
                timer += Rem(GsRand(), half);
                timer -= Rem(GsRand(), half);
            }
            t.At(kCellTimer) = int32_t(timer);
            // With 4 cells, index 4 goes back to 0 whether the strip loops or ends.
            if (index > int64_t(t.At(kCellCount)) - 1) {
                index = 0;
                if (!(flags & kLoops)) {
                    EndTrack(kSsTrackAnimation);
                    ended = 1;
                }
            }
            t.At(kCellIndex) = int32_t(index);
            const RECT base{t.At(kBaseLeft), t.At(kBaseTop), t.At(kBaseRight), t.At(kBaseBottom)};
            const int64_t w = int64_t(base.right) - base.left, h = int64_t(base.bottom) - base.top;
            int64_t dx = 0, dy = 0;
            // For a 32 by 48 cell at the origin and index 2, direction 1 moves the top to 96, 2
            // the left to -64, 4 the top to -96, and any other value the left to 64.
            switch (t.At(kDirection)) {
                case 1:
                    dy = index * h;
                    break;
                case 2:
                    dx = -index * w;
                    break;
                case 4:
                    dy = -index * h;
                    break;
                default:
                    dx = index * w;
                    break;
            }
            const RECT source{int32_t(base.left + dx), int32_t(base.top + dy), int32_t(base.right + dx),
                              int32_t(base.bottom + dy)};
            // The index advances even when the rectangle is not applied, so timing does not depend
            // on skipped frames or the setting. The ending step is always applied.
            if (ended || (!tick->skip && CSsConfigManager::GetInstance()->GetSettings().MotionEffect))
                SetSourceRect(&source, 1);
        }
    } else if (t.Type() == kPictures) {
        CountDown(t.At(kImageTimer));
        if (t.At(kImageTimer) <= 0) {
            const int32_t index = t.At(kImageIndex);
            // A time of zero or less keeps the picture for one step, as the next countdown finds
            // it run out.
            t.At(kImageTimer) = IntVar(int32_t(uint32_t(t.At(kFirstInt)) + uint32_t(index)));
            const std::string name = StringVar(int64_t(t.At(kFirstString)) + index);
            if (HasSlot(m_surfaceSlot)) {
                CSsLayerManager* layers = CSsLayerManager::GetInstance();
                layers->LoadSlotSurface(name.c_str(), m_surfaceSlot, kPictureLoadFlags);
                CGsSurface* surface = layers->GetSlotSurface(m_surfaceSlot);
                SetSurface(surface, nullptr);
                // Pictures may differ in size, so the layer takes the size of each; without a
                // surface it becomes 0 by 0.
                SetSize(surface ? surface->GetWidth() : 0, surface ? surface->GetHeight() : 0);
                Invalidate(nullptr);
            }
            t.At(kImageIndex) = int32_t(uint32_t(index) + 1);
            // The track ends in the step that shows the last picture, without waiting for its
            // display time: with 3 pictures, as soon as picture 2 is loaded.
            if (t.At(kImageIndex) >= t.At(kImageCount)) {
                EndTrack(kSsTrackAnimation);
                ended = 1;
            }
        }
    }
    // The counter was raised before this test, so an end count of 10 ends the track in its tenth
    // counted step.
    if (!ended && t.Active() && !(uint32_t(t.Flags()) & kCounted) && t.At(kCounter) >= t.At(kEndCount)) {
        EndTrack(kSsTrackAnimation);
        ended = 1;
    }
    return ended;
}
