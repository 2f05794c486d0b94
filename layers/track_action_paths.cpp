// The action track's paths and sequences: Bézier paths of the position and
// the rectangle, rectangle and source tweens (one that restarts itself),
// sparkles, random hops, looping scrolls, blinking cells, cosine curves,
// eased position, source and rectangle moves, falling leaves, flickers, a
// fade-pause-fade sequence and an eased elliptic arc.
#include <cmath>

#include "data/config_manager.h"
#include "layers/easing.h"
#include "layers/layer_manager.h"
#include "layers/track_action.h"

using namespace ssaction;

namespace {

int Width(const CSsBaseLayer& l) { return int(l.GetRect().right - l.GetRect().left); }
int Height(const CSsBaseLayer& l) { return int(l.GetRect().bottom - l.GetRect().top); }

// A counter counted down by one (a loaded block may hold any value); -> the new value.
int32_t CountDown(int32_t& counter) {
    counter = Narrow(int64_t(counter) - 1);
    return counter;
}

// A float result truncated toward zero, inside the int range.
int32_t Truncate(double v) {
    // NaN is the one value unequal to itself; it must be caught first because converting it to an
    // integer is undefined.
    if (!(v == v)) return 0;
    return int32_t(std::clamp(std::trunc(v), double(INT32_MIN), double(INT32_MAX)));
}

// The fraction of the time gone, 1 at the end.
float TimeGone(const SsLayerTrack& t, int framesWord, Step& s) {
    // Sets s.ended on the last frame, so it has to be called before s.Mark(). Frame 5 of 20 gives
    // 0.25; the last frame gives exactly 1, which puts the curve on its end point.
    const int32_t n = t.At(kFrame), frames = std::max(1, t.At(framesWord));
    if (n >= frames) {
        s.ended = true;
        return 1.0f;
    }
    return float(n) / float(frames);
}

// The quadratic Bézier from a through control b to c at t.
int32_t Bezier(int32_t a, int32_t b, int32_t c, float t) {
    // With a = 0 and b = c = 100, half the time gives 0 + 50 + 25 = 75: the control point pulls
    // the path, and the ends are met at t = 0 and t = 1.
    const float u = 1.0f - t;
    return Truncate(double(u * u * float(a) + 2.0f * t * u * float(b) + t * t * float(c)));
}

void SetRectAndPosition(CSsBaseLayer& l, const int32_t r[4], int mark) {
    const RECT rect{r[0], r[1], r[2], r[3]};
    l.SetRectEx(&rect, mark);
    l.SetPositionEx(r[0], r[1], mark);
}

// --- Bézier path (26) -------------------------------------------------------------

enum : int { kBezierFrames = 64, kBezierPoints = 120 };

void StepBezier(CSsBaseLayer& l, SsLayerTrack& t, Step& s) {
    const float time = TimeGone(t, kBezierFrames, s);
    int32_t at[2];
    for (int axis = 0; axis < 2; ++axis) {
        const int32_t a = t.At(kBezierPoints + 4 * axis), b = t.At(kBezierPoints + 8 + 4 * axis),
                      c = t.At(kBezierPoints + 16 + 4 * axis);
        // An axis with three equal points skips the float curve, which could round a fixed
        // coordinate off by one.
        at[axis] = (a == b && b == c) ? a : Bezier(a, b, c, time);
    }
    l.SetPositionEx(at[0], at[1], s.Mark());
    QuadFollows(l);
}

// --- rectangle and source tweens (27, 28, 29) -----------------------------------

// Value, target and velocity words of the left, top, right and bottom edge.
constexpr int kTweenValue[4] = {96, 100, 120, 124};
// The edges do not lie in one run of words, so the lists give the offset of each. They stay clear
// of the words in kKept, or type 29 would restart with moved values.
constexpr int kTweenTarget[4] = {104, 108, 128, 132};
constexpr int kTweenVelocity[4] = {136, 140, 144, 148};
// Where type 29 keeps p0-p11 for its restart.
constexpr int kKept[12] = {112, 116, 36, 40, 44, 48, 52, 56, 68, 72, 76, 80};

void SetUpTween(SsLayerTrack& t, Params p, int whenZero) {
    const int frames = Frames(p[8], whenZero);
    for (int i = 0; i < 4; ++i) {
        t.At(kTweenValue[i]) = SsFixed(p[i]);
        t.At(kTweenTarget[i]) = SsFixed(p[4 + i]);
        // The velocity is 16.16 and cut toward zero, so a tween may need one step more than its
        // frames: 10 pixels in 3 frames give 218453, which adds up to 655359 of 655360, and the
        // fourth step lands on the target.
        t.At(kTweenVelocity[i]) = Narrow((int64_t(p[4 + i]) - p[i]) * 65536 / frames);
    }
}

// -> true when all four edges have arrived; the edges in whole pixels.
bool StepTween(SsLayerTrack& t, int32_t edges[4]) {
    bool all = true;
    for (int i = 0; i < 4; ++i) {
        int32_t& v = t.At(kTweenValue[i]);
        const int32_t target = t.At(kTweenTarget[i]);
        // TweenAxis must stand left of the &&: the other way round, an edge still under way would
        // keep the later edges from moving in that step. An edge already on its target is skipped
        // and counts as arrived.
        if (v != target) all = TweenAxis(v, t.At(kTweenVelocity[i]), target) && all;
        edges[i] = v >> 16;
    }
    return all;
}

void RestartRectTween(CSsBaseLayer& l, SsLayerTrack& t) {
    // The start values are copied out first, since the calls below restart the very track whose
    // block holds them. The record has the 32 words that Params expects of a caller, and those not
    // filled stay 0.
    int32_t kept[32] = {};
    for (int i = 0; i < 12; ++i) kept[i] = t.At(kKept[i]);
    const int32_t fadeMs = kept[10], fadeFlags = kept[8], delay = kept[11];
    std::swap(kept[8], kept[9]);
    l.StopTrack(-1);
    l.SetVisible(1);
    l.StartAction(29, 0, 0, kept, 0);
    l.StartTransition(54, fadeMs, uint32_t(fadeFlags), 0, nullptr);
    l.SetStartDelay(delay);
}

// --- eased rectangle (30) ---------------------------------------------------------

constexpr int kEaseStart[4] = {80, 84, 88, 92};
constexpr int kEaseEnd[4] = {112, 116, 36, 40};
// Word 48 holds a control value here and not a duration; type 30 keeps its time in kEaseFrames,
// and its end-at-target flag stops StepAction from reading 48 as one.
constexpr int kEaseControl[4] = {44, 48, 52, 56};
constexpr int kEaseFrames = 64;

// --- sparkle (32) -----------------------------------------------------------------

enum : int {
    kSparklePause = 32,
    kSparkleFrame = 60,
    kSparkleLength = 68,
    kSparkleLength2 = 72,
    kSparkleSizeVX = 96,
    kSparkleSizeVY = 100,
    kSparkleVX = 104,
    kSparkleVY = 108,
    kSparkleStartW = 112,
    kSparkleStartH = 116,
    kSparkleX = 120,  // 16.16, moving
    kSparkleY = 124,
    kSparkleW = 128,  // 16.16, growing
    kSparkleH = 132,
    kSparkleStartX = 136,
    kSparkleStartY = 140,
};

void SetUpSparkle(CSsBaseLayer& l, SsLayerTrack& t, Params p) {
    t.Flags() = int32_t(uint32_t(p[0]) | kSsTrackEndAtTarget);
    // The position at the start becomes the centre of the sparkle: StepSparkle places the layer
    // half its current size to the left and above.
    t.At(kSparkleStartX) = l.GetX();
    t.At(kSparkleStartY) = l.GetY();
    t.At(kSparkleStartW) = Width(l);
    t.At(kSparkleStartH) = Height(l);
    t.At(kSparkleVX) = p[1];
    t.At(kSparkleVY) = p[2];
    SsLayerTrack size;
    CSsLayerManager::GetInstance()->MakeSizeTrack(p[5], &size, Width(l), Height(l), p[3], p[4]);
    t.At(kSparkleSizeVX) = size.At(120);
    t.At(kSparkleSizeVY) = size.At(124);
    const int length = std::max(1, SsMsToFrames(p[5]));
    t.At(kSparkleLength) = length;
    t.At(kSparkleLength2) = length;
    t.At(kSparklePause) = SsMsToFrames(p[6]);
    t.At(kSparkleFrame) = 0;
    t.At(kSparkleX) = SsFixed(t.At(kSparkleStartX));
    t.At(kSparkleY) = SsFixed(t.At(kSparkleStartY));
    t.At(kSparkleW) = SsFixed(t.At(kSparkleStartW));
    t.At(kSparkleH) = SsFixed(t.At(kSparkleStartH));
    // The rectangle is emptied after the size was read above; once it is empty, Width and Height
    // would give 0.
    const RECT empty{0, 0, 0, 0};
    l.SetRect(&empty);
    l.SetBlitFlags(l.GetBlitParam().flags | 0x100);
}

void StepSparkle(CSsBaseLayer& l, SsLayerTrack& t, Step& s) {
    const int64_t length = std::max(1, t.At(kSparkleLength));
    const int64_t f = std::min<int64_t>(int64_t(t.At(kSparkleFrame)) + 1, length);
    t.At(kSparkleFrame) = int32_t(f);
    // The life is scaled to 512. Opacity climbs to 256 in the first quarter and falls to 0 over
    // the other three: with length 32, frame 8 gives 128 and opacity 256, frame 20 gives 320 and
    // opacity 128.
    const int64_t o = f * 512 / length;
    int opacity = int(o < 128 ? o * 2 : (128 - o) * 256 / 384 + 256);
    const bool cycleEnd = f >= length;
    if (cycleEnd) {
        t.At(kSparkleX) = SsFixed(t.At(kSparkleStartX));
        t.At(kSparkleY) = SsFixed(t.At(kSparkleStartY));
        t.At(kSparkleW) = SsFixed(t.At(kSparkleStartW));
        t.At(kSparkleH) = SsFixed(t.At(kSparkleStartH));
        opacity = 0;
        t.At(kSparkleFrame) = 0;
        // The pause becomes the track's delay, which StepAction checks ahead of each step, so the
        // next cycle waits without moving or counting.
        t.Delay() = t.At(kSparklePause);
        s.reported = true;
        if (!(uint32_t(t.Flags()) & kSsTrackEndless)) s.ended = true;
    } else {
        t.At(kSparkleX) = Narrow(int64_t(t.At(kSparkleX)) + t.At(kSparkleVX));
        t.At(kSparkleY) = Narrow(int64_t(t.At(kSparkleY)) + t.At(kSparkleVY));
        t.At(kSparkleW) = Narrow(int64_t(t.At(kSparkleW)) + t.At(kSparkleSizeVX));
        t.At(kSparkleH) = Narrow(int64_t(t.At(kSparkleH)) + t.At(kSparkleSizeVY));
    }
    // The words above move on in any case; a late tick or a switched-off motion setting just
    // leaves the layer as it was. With the setting on, the end of a cycle is applied even on a
    // late tick, so that opacity 0 is not missed.
    if ((s.tick->onTime || cycleEnd) && MotionEffect()) {
        GsBlitParam param = l.GetBlitParam();
        param.opacity = opacity;
        l.SetBlitParam(&param, 1);
        const int w = t.At(kSparkleW) >> 16, h = t.At(kSparkleH) >> 16;
        l.SetPosition(Narrow(int64_t(t.At(kSparkleX) >> 16) - w / 2), Narrow(int64_t(t.At(kSparkleY) >> 16) - h / 2));
        l.SetSize(w, h);
    }
}

// --- random hops (34, 35) and the looping scroll (36) ---------------------------

enum : int {
    kHopMs = 12,
    kHopsLeft = 32,
    kHopArea = 80,  // left, top, right, bottom: 80-92
    kHopX = 96,     // 16.16
    kHopY = 100,
    kHopTargetX = 104,
    kHopTargetY = 108,
    kHopRoomX = 112,
    kHopRoomY = 116,
    kHopVX = 120,
    kHopVY = 124,
    kHopStartX = 144,
    kHopStartY = 148,
};
constexpr uint32_t kHopFlicker = 0x8000000;

// A hop from the current hop position to (x, y): a move made by the layer
// manager, whose target and velocity the action keeps.
void Hop(SsLayerTrack& t, int x, int y) {
    SsLayerTrack move;
    CSsLayerManager::GetInstance()->MakeMoveTrack(x, y, &move, t.At(kHopX) >> 16, t.At(kHopY) >> 16, t.At(kHopMs));
    t.At(kHopTargetX) = move.At(104);
    t.At(kHopTargetY) = move.At(108);
    t.At(kHopVX) = move.At(120);
    t.At(kHopVY) = move.At(124);
}

void RandomHop(SsLayerTrack& t) {
    // The room is the area less the layer's own size, so the layer stays inside the area wherever
    // it lands, apart from the minimum room that SetUpHops gives a tight area.
    const int dx = RandomBelow(t.At(kHopRoomX));
    const int dy = RandomBelow(t.At(kHopRoomY));
    Hop(t, Narrow(int64_t(t.At(kHopArea)) + dx), Narrow(int64_t(t.At(kHopArea + 4)) + dy));
}

void SetUpHops(CSsBaseLayer& l, SsLayerTrack& t, int type, int relative, Params p) {
    t.Flags() = int32_t(uint32_t(p[0]) | (type == 34 ? 0x90000000u : 0x10000000u));
    int64_t area[4] = {p[1], p[2], p[3], p[4]};
    // Relative values are distances from the layer's own edges: for a layer at 100, 50 wide, -20
    // and 20 give an area from 80 to 170 and a room of 40, so x lands on 80 to 119.
    if (relative) {
        area[0] += l.GetX();
        area[1] += l.GetY();
        area[2] += int64_t(l.GetX()) + Width(l);
        area[3] += int64_t(l.GetY()) + Height(l);
    }
    for (int i = 0; i < 4; ++i) t.At(kHopArea + 4 * i) = Narrow(area[i]);
    t.At(kHopMs) = p[5];
    if (type == 35) t.At(kHopsLeft) = p[6] < 1 ? 2 : p[6];
    const int64_t roomX = area[2] - area[0] - Width(l), roomY = area[3] - area[1] - Height(l);
    t.At(kHopRoomX) = roomX < 1 ? 4 : Narrow(roomX);
    t.At(kHopRoomY) = roomY < 1 ? 4 : Narrow(roomY);
    t.At(kHopStartX) = l.GetX();
    t.At(kHopStartY) = l.GetY();
    t.At(kHopX) = SsFixed(l.GetX());
    t.At(kHopY) = SsFixed(l.GetY());
    RandomHop(t);
}

void StepHops(CSsBaseLayer& l, SsLayerTrack& t, Step& s) {
    // Both axes are moved before the results are joined; a direct && would hold y still until x
    // had arrived.
    const bool doneX = TweenAxis(t.At(kHopX), t.At(kHopVX), t.At(kHopTargetX));
    const bool doneY = TweenAxis(t.At(kHopY), t.At(kHopVY), t.At(kHopTargetY));
    const bool done = doneX && doneY;
    if (!done) {
        // An axis that arrived waits there for the other.
        if (doneX) t.At(kHopVX) = 0;
        if (doneY) t.At(kHopVY) = 0;
    }
    if (done) s.reported = true;
    if (s.tick->onTime || done) {
        if (uint32_t(t.Flags()) & kHopFlicker) {
            // The flicker takes its limits from the words of the transition track: the opacity
            // becomes a random value from b to a - 1, and is left alone unless a is above b.
            const SsLayerTrack& fade = l.Track(kSsTrackTransition);
            const int32_t a = fade.At(52), b = fade.At(56);
            if (a > b) {
                l.SetOpacity(Narrow(RandomBelow(int64_t(a) - b) + int64_t(b)));
                l.Invalidate(nullptr);
            }
        }
        if (MotionEffect()) l.SetPosition(t.At(kHopX) >> 16, t.At(kHopY) >> 16);
    }
    if (!done) return;
    if (t.Type() == 35) {
        // The first hop was made by the set-up, so a count of 2 means: the first arrival leaves 1
        // and hops again, the second leaves 0 and heads for the start position, the third leaves
        // -1 and ends.
        const int32_t left = CountDown(t.At(kHopsLeft));
        if (left < 0) {
            s.ended = true;
            return;
        }
        if (left == 0) {
            Hop(t, t.At(kHopStartX), t.At(kHopStartY));
            return;
        }
    }
    RandomHop(t);
}

enum : int {
    kScrollDrawnX = 80,
    kScrollDrawnY = 84,
    kScrollX = 96,
    kScrollY = 100,
    kScrollTargetX = 104,
    kScrollTargetY = 108,
    kScrollBackX = 112,
    kScrollBackY = 116,
    kScrollVX = 120,
    kScrollVY = 124,
};

void SetUpScroll(CSsBaseLayer& l, SsLayerTrack& t, Params p) {
    t.Flags() = int32_t(uint32_t(p[0]) | 0x90000000u);
    // The distance from the target back to the restart point, taken off when the target is
    // reached. Going by distance keeps the overshoot: with target 640 and restart 0, a value of
    // 643 becomes 3 and the scroll does not stutter.
    t.At(kScrollBackX) = SsFixed(Narrow(int64_t(p[1]) - p[3]));
    t.At(kScrollBackY) = SsFixed(Narrow(int64_t(p[2]) - p[4]));
    SsLayerTrack move;
    CSsLayerManager::GetInstance()->MakeMoveTrack(p[1], p[2], &move, l.GetX(), l.GetY(), p[5]);
    t.At(kScrollTargetX) = move.At(104);
    t.At(kScrollTargetY) = move.At(108);
    t.At(kScrollVX) = move.At(120);
    t.At(kScrollVY) = move.At(124);
    t.At(kScrollX) = SsFixed(l.GetX());
    t.At(kScrollY) = SsFixed(l.GetY());
    t.At(kScrollDrawnX) = l.GetX();
    t.At(kScrollDrawnY) = l.GetY();
}

void StepScroll(CSsBaseLayer& l, SsLayerTrack& t, Step& s) {
    bool jumped = false;
    for (int axis = 0; axis < 2; ++axis) {
        const int o = 4 * axis;
        const int32_t v = t.At(kScrollVX + o), target = t.At(kScrollTargetX + o);
        int32_t& value = t.At(kScrollX + o);
        value = Narrow(int64_t(value) + v);
        if ((v > 0 && value >= target) || (v < 0 && value <= target)) {
            value = Narrow(int64_t(value) - t.At(kScrollBackX + o));
            jumped = true;
        }
    }
    if (jumped) s.reported = true;
    if ((s.tick->onTime || jumped) && MotionEffect()) {
        const int x = t.At(kScrollX) >> 16, y = t.At(kScrollY) >> 16;
        if (x != t.At(kScrollDrawnX) || y != t.At(kScrollDrawnY)) {
            l.SetPosition(x, y);
            t.At(kScrollDrawnX) = x;
            t.At(kScrollDrawnY) = y;
        }
    }
}

// --- blinking cells (38) ----------------------------------------------------------

enum : int {
    kBlinkDrawn = 36,
    kBlinkStep = 40,
    kBlinkPause = 44,
    kBlinkDirection = 48,
    kBlinkCell = 60,
    kBlinkCells = 64,
    kBlinkCellTime = 68,
    kBlinkWait = 72,
    kBlinkMode = 76,
    kBlinkSource = 80,  // 80-92
};
// How a double blink runs: when a pause begins the armed bit may be set by chance, the next blink
// then plays faster, at its end the second bit starts another without a pause, and the end of that
// one clears both.
constexpr uint32_t kBlinkMayDouble = 0x1, kBlinkDoubleArmed = 0x10000000, kBlinkDoubleRuns = 0x20000000;

void SetUpBlink(CSsBaseLayer& l, SsLayerTrack& t, Params p) {
    t.Flags() = int32_t(uint32_t(p[0]) | kSsTrackEndAtTarget);
    RECT source;
    l.GetSourceRect(&source);
    t.At(kBlinkSource) = source.left;
    t.At(kBlinkSource + 4) = source.top;
    t.At(kBlinkSource + 8) = source.right;
    t.At(kBlinkSource + 12) = source.bottom;
    t.At(kBlinkDirection) = p[1];
    t.At(kBlinkCells) = p[2];
    const int cellTime = SsMsToFrames(p[3]);
    t.At(kBlinkCellTime) = cellTime;
    // The first wait is 1 to 16 cell times at random, so layers started together need not blink
    // together: 4 frames a cell give 4 to 64.
    const int first = 1 + RandomBelow(16);
    t.At(kBlinkWait) = Narrow(int64_t(cellTime) * first);
    t.At(kBlinkMode) = p[4];
    t.At(kBlinkPause) = std::max(1, SsMsToFrames(p[4]));
    t.At(kBlinkStep) = 1;
    t.At(kBlinkDrawn) = -1;
    t.At(kBlinkCell) = 0;
}

void StepBlink(CSsBaseLayer& l, SsLayerTrack& t, Step& s) {
    if (!CSsConfigManager::GetInstance()->GetSettings().ScreenEffect) {
        t.At(kBlinkCell) = 0;
    } else if (CountDown(t.At(kBlinkWait)) <= 0) {
        uint32_t mode = uint32_t(t.At(kBlinkMode));
        const int32_t last = Narrow(std::max<int64_t>(0, int64_t(t.At(kBlinkCells)) - 1));
        const int32_t cell = Narrow(std::clamp<int64_t>(int64_t(t.At(kBlinkCell)) + t.At(kBlinkStep), 0, last));
        const int32_t cellTime = t.At(kBlinkCellTime);
        int32_t wait = (mode & (kBlinkDoubleArmed | kBlinkDoubleRuns)) ? cellTime / 2 + 1 : cellTime;
        // The cells run up and back down. The test for cell 0 comes second, so with a single cell
        // the step ends up as 1.
        if (cell >= last) t.At(kBlinkStep) = -1;
        if (cell <= 0) {
            t.At(kBlinkStep) = 1;
            if ((mode & kBlinkDoubleArmed) && !(mode & kBlinkDoubleRuns)) {
                mode |= kBlinkDoubleRuns;  // the second blink at once
            } else {
                mode &= ~(kBlinkDoubleArmed | kBlinkDoubleRuns);
                const int32_t pause = std::max(1, t.At(kBlinkPause));
                const int r = RandomBelow(8);
                // A random pause of one to about 4.6 times the base: 60 frames give 60 + 31 r with
                // r from 0 to 7, so 60 to 277.
                wait = Narrow((int64_t(pause) / 2 + 1) * r + pause);
                if ((mode & kBlinkMayDouble) && RandomBelow(6) == 0) mode |= kBlinkDoubleArmed;
            }
        }
        t.At(kBlinkCell) = cell;
        t.At(kBlinkWait) = std::max(1, wait);
        t.At(kBlinkMode) = int32_t(mode);
    }
    // The cell has moved on even if this tick draws nothing. kBlinkDrawn is left behind then, so
    // the next drawing step catches up.
    if (s.tick->skip || t.At(kBlinkCell) == t.At(kBlinkDrawn)) return;
    const int64_t cell = t.At(kBlinkCell);
    t.At(kBlinkDrawn) = int32_t(cell);
    int64_t r[4] = {t.At(kBlinkSource), t.At(kBlinkSource + 4), t.At(kBlinkSource + 8), t.At(kBlinkSource + 12)};
    const int64_t w = r[2] - r[0], h = r[3] - r[1];
    int64_t dx = 0, dy = 0;
    // The direction says where the next cells lie in the source image: 1 below, 2 to the left, 4
    // above, any other value to the right.
    switch (t.At(kBlinkDirection)) {
        case 1:
            dy = cell * h;
            break;
        case 2:
            dx = -cell * w;
            break;
        case 4:
            dy = -cell * h;
            break;
        default:
            dx = cell * w;
            break;
    }
    const RECT moved{Narrow(r[0] + dx), Narrow(r[1] + dy), Narrow(r[2] + dx), Narrow(r[3] + dy)};
    l.SetSourceRect(&moved, 1);
}

// --- cosine curves (40, 41) -------------------------------------------------------

enum : int { kCurveFrames = 64, kCurveStartX = 120, kCurveStartY = 124, kCurveTargetX = 128, kCurveTargetY = 132 };

void StepCosine(CSsBaseLayer& l, SsLayerTrack& t, Step& s) {
    const int64_t frames = std::max(1, t.At(kCurveFrames));
    const int64_t n = std::min<int64_t>(t.At(kFrame), frames);
    if (n >= frames) s.ended = true;
    int64_t at[2];
    for (int axis = 0; axis < 2; ++axis) {
        const int64_t start = t.At(kCurveStartX + 4 * axis), d = int64_t(t.At(kCurveTargetX + 4 * axis)) - start;
        // Type 40 follows half a turn of the cosine, slow at both ends. From 100 to 300 in 20
        // frames, frame 10 has angle 256 and cosine 0, so half of the 200 pixels is added and the
        // layer stands at 200.
        if (t.Type() == 40)
            at[axis] = start + d * (65536 - Cosine1024(n * 512 / frames)) / 131072;
        else
            at[axis] = start - d * Cosine1024(n * 256 / frames) / 131072;
    }
    l.SetPositionEx(Narrow(at[0]), Narrow(at[1]), s.Mark());
}

// --- eased moves (43, 44, 54) and the arc (56) ------------------------------------

enum : int { kEaseCurve = 44, kEaseValues = 120 };

// The eased value of pair i of the block's from-to list (from at
// kEaseValues + 4 i, to `count` words later).
int32_t Eased(const SsLayerTrack& t, int i, int count) {
    // For type 43, with count 2, x goes from word 120 to word 128 and y from 124 to 132. The time
    // is held at the last frame, so a call past the end still gives the end value.
    const int frames = std::max(1, t.At(kDuration));
    const int n = std::min(t.At(kFrame), frames);
    return SsEase(t.At(kEaseCurve), t.At(kEaseValues + 4 * i), t.At(kEaseValues + 4 * (i + count)), frames, n);
}

void SetUpEased(SsLayerTrack& t, Params p, int count, int msWord) {
    t.At(kEaseCurve) = SsEaseCurve(p[0]);
    for (int i = 0; i < 2 * count; ++i) t.At(kEaseValues + 4 * i) = p[1 + i];
    t.At(kDuration) = Frames(p[msWord], 100);
}

void StepEased(CSsBaseLayer& l, SsLayerTrack& t, Step& s) {
    // StepAction compared the same two words before this call and set the end; holding the frame
    // on the duration makes the last step land exactly on the end values.
    if (t.At(kFrame) >= t.At(kDuration)) t.At(kFrame) = std::max(1, t.At(kDuration));
    const int mark = s.Mark();
    switch (t.Type()) {
        case 43:
            l.SetPositionEx(Eased(t, 0, 2), Eased(t, 1, 2), mark);
            break;
        case 44: {
            const RECT source{Eased(t, 0, 4), Eased(t, 1, 4), Eased(t, 2, 4), Eased(t, 3, 4)};
            l.SetSourceRect(&source, mark);
            break;
        }
        default: {
            // The rectangle, then the source rectangle: four from-to pairs each.
            int32_t v[8];
            // Pairs 0 to 3 go from words 120-132 to 136-148, and 8 to 11 from 152-164 to 168-180:
            // the second group starts after both halves of the first.
            for (int i = 0; i < 4; ++i) {
                v[i] = Eased(t, i, 4);
                v[4 + i] = Eased(t, 8 + i, 4);
            }
            if (mark) {
                l.SetPosition(v[0], v[1]);
                l.SetSize(Narrow(int64_t(v[2]) - v[0]), Narrow(int64_t(v[3]) - v[1]));
                const RECT rect{v[0], v[1], v[2], v[3]};
                l.SetRect(&rect);
                const RECT source{v[4], v[5], v[6], v[7]};
                l.SetSourceRect(&source, 1);
            }
            break;
        }
    }
    QuadFollows(l);
}

enum : int {
    kArcFrom = 36,
    kArcTo = 52,
    kArcCurve = 68,
    kArcRadiusX = 96,
    kArcRadiusY = 100,
    kArcX = 112,
    kArcY = 116
};

void StepArc(CSsBaseLayer& l, SsLayerTrack& t) {
    const int frames = std::max(1, t.At(kDuration));
    const int n = std::min(t.At(kFrame), frames);
    // The angle is eased, not the point, so the layer stays on the ellipse. With both radii 100,
    // angle 256 is a quarter turn and puts the layer 100 pixels below the centre.
    const int64_t angle1024 = SsEase(t.At(kArcCurve), t.At(kArcFrom), t.At(kArcTo), frames, n);
    l.SetPosition(Narrow(Scaled(t.At(kArcRadiusX), Cosine1024(angle1024)) + t.At(kArcX)),
                  Narrow(Scaled(t.At(kArcRadiusY), Sine1024(angle1024)) + t.At(kArcY)));
}

// --- flicker (50) and fade-pause-fade (51) ---------------------------------------

enum : int { kFlickerExtra = 32, kFlickerInterval = 36, kFlickerCountdown = 40, kFlickerLow = 44, kFlickerHigh = 48 };

void StepFlicker(CSsBaseLayer& l, SsLayerTrack& t) {
    if (CountDown(t.At(kFlickerCountdown)) > 0) return;
    const int extra = RandomBelow(t.At(kFlickerExtra));
    // The extra part is 0 to extra - 1: interval 3 with extra 4 gives a new opacity every 3 to 6
    // steps.
    t.At(kFlickerCountdown) = Narrow(int64_t(t.At(kFlickerInterval)) + extra);
    const int64_t low = t.At(kFlickerLow), range = std::max<int64_t>(int64_t(t.At(kFlickerHigh)) - low, 1);
    l.SetOpacity(Narrow(RandomBelow(range) + low));
    l.Invalidate(nullptr);
}

enum : int { kSequenceState = 40, kSequenceCount = 128, kSequencePause = 132, kSecondFade = 136 };

void StepSequence(CSsBaseLayer& l, SsLayerTrack& t, Step& s) {
    // Read once before the switch: it tells about the fade started earlier, so a fade started in
    // state 1 is first looked at in the next step.
    const bool idle = !l.Track(kSsTrackTransition).Active();
    // State 0 waits for the first fade, 1 counts the pause down, 2 waits for the second fade and
    // ends the track. With a pause of 0 the second fade starts one step after the first was seen
    // to be over.
    switch (t.At(kSequenceState)) {
        case 0:
            if (idle) {
                t.At(kSequenceState) = 1;
                t.At(kSequenceCount) = t.At(kSequencePause);
            }
            break;
        case 1:
            if (CountDown(t.At(kSequenceCount)) <= 0) {
                t.At(kSequenceState) = 2;
                l.StartTransition(t.At(kSecondFade), t.At(kSecondFade + 4), uint32_t(t.At(kSecondFade + 8)), 0,
                                  nullptr);
            }
            break;
        default:
            if (idle) s.ended = true;
            break;
    }
}

// --- falling leaf (49) ------------------------------------------------------------

enum : int { kLeafX = 96, kLeafY = 100, kLeafW = 112, kLeafH = 116, kLeafQuad = 120 };

void PlaceLeafQuad(SsLayerTrack& t) {
    const int64_t x = t.At(kLeafX) >> 16, y = t.At(kLeafY) >> 16;
    const int32_t quad[6] = {Narrow(x), Narrow(y), Narrow(x + t.At(kLeafW)),
                             Narrow(y), Narrow(x), Narrow(y + t.At(kLeafH))};
    for (int i = 0; i < 6; ++i) t.At(kLeafQuad + 4 * i) = quad[i];
}

void SetUpLeaf(CSsBaseLayer& l, SsLayerTrack& t) {
    t.Flags() = int32_t(0x90000000u);
    t.At(kLeafX) = SsFixed(l.GetX());
    t.At(kLeafY) = SsFixed(l.GetY());
    // The size is read once here, because StepLeaf sets the layer's rectangle to the bounds of the
    // tilted leaf.
    t.At(kLeafW) = Width(l);
    t.At(kLeafH) = Height(l);
    PlaceLeafQuad(t);
    GsQuad quad{t.At(kLeafQuad),      t.At(kLeafQuad + 4),  t.At(kLeafQuad + 8),
                t.At(kLeafQuad + 12), t.At(kLeafQuad + 16), t.At(kLeafQuad + 20)};
    GsQuad out;
    l.Mapper().Transform(&quad, &out, 0, 0x10000, kGsAnchorTop, nullptr);
}

void StepLeaf(CSsBaseLayer& l, SsLayerTrack& t, Step& s) {
    const int32_t n = t.At(kFrame);
    // The leaf moves on odd frames alone, so the amounts below are per two frames.
    if (!(n & 1)) return;
    const int64_t phase = Modulo(n, 512);
    // The tilt swings between -64 and 64 of 512 steps, an eighth of a turn to each side.
    const int64_t tilt512 = -Scaled(Sine512(phase), 64);
    // The fall is 1.5 pixels, less up to one pixel by tilt: upright the leaf drops 1.5, at 64
    // steps of tilt 0.5.
    t.At(kLeafY) = Narrow(int64_t(t.At(kLeafY)) + 0x18000 - std::abs(tilt512) * 1024);
    // The drift is a triangle wave of the phase: 4 pixels to the right at 0, none at 128, 4 to the
    // left at 256, none at 384 and back.
    const int64_t drift = phase <= 256 ? 4 * 65536 - phase * 2048 : -4 * 65536 + (phase - 256) * 2048;
    t.At(kLeafX) = Narrow(int64_t(t.At(kLeafX)) + drift);
    // Below 650 the leaf starts over just above the screen, in one of 20 columns 40 pixels apart,
    // from 0 to 760.
    if ((t.At(kLeafY) >> 16) > 650) {
        const int column = RandomBelow(20);
        t.At(kLeafX) = SsFixed(40 * column);
        t.At(kLeafY) = SsFixed(int(-int64_t(t.At(kLeafH))));  // only the low 16 bits count
    }
    l.SetPosition(t.At(kLeafX) >> 16, t.At(kLeafY) >> 16);
    // Built from the block's own position, since the layer's position is replaced by the bounds
    // further down.
    PlaceLeafQuad(t);
    const GsQuad quad{t.At(kLeafQuad),      t.At(kLeafQuad + 4),  t.At(kLeafQuad + 8),
                      t.At(kLeafQuad + 12), t.At(kLeafQuad + 16), t.At(kLeafQuad + 20)};
    // A negative tilt is turned into its equal on the 0 to 511 circle: -64 becomes 448.
    const int angle512 = int(tilt512 < 0 ? tilt512 + 512 : tilt512);
    GsQuad out;
    RECT bounds;
    CGsQuadMapper& mapper = l.Mapper();
    mapper.Transform(&quad, &out, angle512, 0x10000, kGsAnchorTop, &bounds);
    RECT source;
    l.GetSourceRect(&source);
    const RECT screen{0, 0, 1280, 720};
    mapper.BuildSpans(&out, &bounds, nullptr, &screen, &source);
    l.SetPosition(bounds.left, bounds.top);
    l.SetSize(bounds.right - bounds.left, bounds.bottom - bounds.top);
    l.SetRect(&bounds);
    GsBlitParam param = l.GetBlitParam();
    param.mapper = &mapper;
    param.progress = angle512;
    // The blit parameters carry over from step to step, so the flag has to be taken off for an
    // upright leaf as well as put on for a tilted one.
    if (tilt512 != 0)
        param.flags = int32_t(uint32_t(param.flags) | kGsBlitTexturedSpans);
    else
        param.flags = int32_t(uint32_t(param.flags) & ~uint32_t(kGsBlitTexturedSpans));
    l.SetBlitParam(&param, 1);
    (void)s;
}

}  // namespace

namespace ssaction {

// The answer matters for word 32: sparkles, type 35 hops and the flicker keep their pause, hops
// left and extra wait there, so true would wipe what was just set.
bool SetUpPath(CSsBaseLayer& l, SsLayerTrack& t, int type, int flags, int relative, Params p, int run) {
    switch (type) {
        case 26:
            t.Flags() = int32_t(kSsTrackEndAtTarget);
            for (int i = 0; i < 6; ++i) t.At(kBezierPoints + 4 * i) = p[i];
            t.At(kBezierFrames) = Frames(p[6], 100);
            return true;
        case 27:
        case 29: {
            t.Flags() = int32_t(type == 27 ? 0x10000000u : 0x90000000u);
            for (int i = 0; i < 12; ++i) t.At(kKept[i]) = p[i];
            SetUpTween(t, p, 1000);
            const RECT r{p[0], p[1], p[2], p[3]};
            l.SetRect(&r);
            return true;
        }
        case 28: {
            t.Flags() = int32_t(kSsTrackEndAtTarget);
            SetUpTween(t, p, 1000);
            const RECT r{p[0], p[1], p[2], p[3]};
            l.SetSourceRect(&r, 1);
            return true;
        }
        case 30:
            t.Flags() = int32_t(kSsTrackEndAtTarget);
            for (int i = 0; i < 4; ++i) {
                t.At(kEaseStart[i]) = p[i];
                t.At(kEaseEnd[i]) = p[4 + i];
                // The control value lies three quarters of the way, which makes the move fast
                // first and slow at the end: from 0 to 100 it is 75, and half the time gives 62.
                t.At(kEaseControl[i]) = Narrow(p[i] + (int64_t(p[4 + i]) - p[i]) * 3 / 4);
            }
            t.At(kEaseFrames) = Frames(p[8], 100);
            return true;
        case 32:
            SetUpSparkle(l, t, p);
            return false;
        case 34:
        case 35:
            SetUpHops(l, t, type, relative, p);
            return false;
        case 36:
            SetUpScroll(l, t, p);
            return false;
        case 38:
            SetUpBlink(l, t, p);
            return false;
        case 40:
        case 41:
            t.Flags() = int32_t(kSsTrackEndAtTarget);
            t.At(kCurveStartX) = relative ? l.GetX() : p[0];
            t.At(kCurveStartY) = relative ? l.GetY() : p[1];
            t.At(kCurveTargetX) = p[2];
            t.At(kCurveTargetY) = p[3];
            t.At(kCurveFrames) = Frames(p[4], 100);
            return true;
        case 43:
            SetUpEased(t, p, 2, 5);
            return true;
        case 44:
            SetUpEased(t, p, 4, 9);
            return true;
        case 54:
            SetUpEased(t, p, 8, 17);
            return true;
        case 49:
            SetUpLeaf(l, t);
            return false;
        case 50:
            t.Flags() = int32_t(0x90000000u);
            t.At(kFlickerInterval) = p[0];
            t.At(kFlickerExtra) = p[1];
            t.At(kFlickerLow) = p[2];
            t.At(kFlickerHigh) = p[3];
            t.At(kFlickerCountdown) = 0;
            return false;
        case 51: {
            t.Flags() = int32_t(0x90000000u);
            t.At(kSequencePause) = SsMsToFrames(p[3]);
            // The second fade is kept in the block, because StepSequence starts it later and is
            // not given the parameter record.
            t.At(kSecondFade) = p[4];
            t.At(kSecondFade + 4) = p[5];
            t.At(kSecondFade + 8) = p[6];
            t.At(kSequenceState) = 0;
            l.StartTransition(p[0], p[1], uint32_t(p[2]), run, nullptr);
            return false;
        }
        case 56:
            // The caller's flags are taken over as they are. StepArc does not set an end, so the
            // arc relies on StepAction comparing the frame with kDuration.
            t.Flags() = flags;
            t.At(kArcX) = p[0];
            t.At(kArcY) = p[1];
            t.At(kArcRadiusX) = p[2];
            t.At(kArcRadiusY) = p[3];
            t.At(kArcFrom) = p[4];
            t.At(kArcTo) = p[5];
            t.At(kDuration) = std::max(1, SsMsToFrames(p[6]));
            t.At(kArcCurve) = SsEaseCurve(p[7]);
            return true;
        default:
            return false;  // no motion: ends by the duration word
    }
}

bool StepPath(CSsBaseLayer& l, SsLayerTrack& t, Step& s) {
    switch (t.Type()) {
        case 26:
            StepBezier(l, t, s);
            return true;
        case 27:
        case 29: {
            int32_t r[4];
            const bool arrived = StepTween(t, r);
            if (arrived && t.Type() == 27) s.ended = true;
            SetRectAndPosition(l, r, s.Mark());
            if (arrived && t.Type() == 29) {
                s.reported = true;
                // The restart refills this same block, so it comes after the last rectangle is
                // set. s.ended stays false for type 29; otherwise StepAction would end the action
                // just started.
                RestartRectTween(l, t);
            }
            return true;
        }
        case 28: {
            int32_t r[4];
            if (StepTween(t, r)) s.ended = true;
            const RECT source{r[0], r[1], r[2], r[3]};
            l.SetSourceRect(&source, s.Mark());
            return true;
        }
        case 30: {
            const float time = TimeGone(t, kEaseFrames, s);
            int32_t r[4];
            for (int i = 0; i < 4; ++i)
                r[i] = Bezier(t.At(kEaseStart[i]), t.At(kEaseControl[i]), t.At(kEaseEnd[i]), time);
            SetRectAndPosition(l, r, s.Mark());
            return true;
        }
        case 32:
            StepSparkle(l, t, s);
            return true;
        case 34:
        case 35:
            StepHops(l, t, s);
            return true;
        case 36:
            StepScroll(l, t, s);
            return true;
        case 38:
            StepBlink(l, t, s);
            return true;
        case 40:
        case 41:
            StepCosine(l, t, s);
            return true;
        case 43:
        case 44:
        case 54:
            StepEased(l, t, s);
            return true;
        case 49:
            StepLeaf(l, t, s);
            return true;
        case 50:
            StepFlicker(l, t);
            return true;
        case 51:
            StepSequence(l, t, s);
            return true;
        case 56:
            StepArc(l, t);
            return true;
        default:
            return false;
    }
}

}  // namespace ssaction
