// The transition track (block 0): a level moved from a start to a target
// value and written, frame by frame, into the layer's blit parameters as
// opacity, rule progress, blur or mosaic radius or colour alpha. It hides
// the layer at the end of a fade-out, shows the linked layer, repeats,
// bounces and flickers.
#include "layers/base_layer.h"

#include <algorithm>
#include <climits>

#include "data/config_manager.h"
#include "layers/layer_manager.h"
#include "layers/frame_tick.h"
#include "win32/crt.h"
#include "win32/kernel.h"

namespace {

// Words of the transition block, by byte offset.
enum : int {
    kEndBlitFlags = 20,
    kLevel = 32,
    kLastLevel = 36,
    kCleared40 = 40,
    kStartLevel = 44,
    kTarget = 48,
    kLevelA = 52,
    kLevelB = 56,
    kStep = 60,
    kFlickerInterval = 68,
};

// Track flags.
enum : uint32_t {
    kFixedLevel = 0x4,  // the level is 16.16
    kHideAtEnd = kSsTrackEndAtTarget,
    kShowLinkAtEnd = kSsTrackOddFrames,
    kEndless = kSsTrackEndless,
};

// Start flags.
enum : uint32_t {
    kStartFromStart = 0x20,
    kStartOneRepeat = 0x40,
    kStartUnscaled = 0x100,
    kStartRandomPause = 0x200,
    kStartLevelA = 0x1000000,
    kStartLevelB = 0x2000000,
    kStartKeepShown = 0x4000000,
};

// Duration multipliers of the effect-speed setting, in 1/256.
constexpr int kSpeedFactor[5] = {512, 384, 256, 192, 128};

// None leaves the hide bit clear, Unless sets it when kStartKeepShown is absent from the start
// flags, and Always sets it whatever the start flags say.
enum class Hide { None, Unless, Always };

// How a type is started: the blit flags of the working copy (ds added
// unless noDs), the level range, the level units covered in the duration
// (u / 65536 of 256), the end and the end blit flags (plus lv when asked).
struct Row {
    int32_t flags;
    bool noDs;
    int32_t start;
    int32_t target;
    // 65536 stands for 256 levels, so 32768 covers 128, 16384 covers 64 and 8192 covers 32. The
    // range itself does not enter the step: a row that spans 128 levels with u at 65536 arrives in
    // half the duration.
    int32_t u;
    Hide hide;
    int32_t endFlags;
    bool endLv;
};

// For these types StepTransition writes the level straight into the opacity. Types 34, 35 and 54
// change the opacity too but scale the level first, so they have their own branches there.
bool IsOpacityType(int type) {
    return (type >= 2 && type <= 11) || type == 22 || type == 23 || (type >= 36 && type <= 38) ||
           (type >= 52 && type <= 53) || type == 55 || (type >= 58 && type <= 61) || type == 88 || type == 89;
}

}  // namespace

// Fills the track block and writes the first picture's parameters; StepTransition then moves the
// level. Returns 1 when a track was started, and 0 for type 1 or for a rule type without a rule
// slot.
int CSsBaseLayer::StartTransition(int type, int ms, uint32_t startFlags, int run, CGsSurface* image) {
    SsLayerTrack& t = m_tracks[kSsTrackTransition];
    const bool rule = type == 12 || type == 13;
    // Tested before the block is touched, so a refused rule transition leaves a running one as it
    // was.
    if (rule && m_ruleSlot == -1) return 0;

    t.Type() = 0;
    if (ms < 1) ms = 1;
    if (!(startFlags & kStartUnscaled)) {
        const int index = CSsConfigManager::GetInstance()->GetSettings().EffectSpeedIndex();
        // Index 0 doubles the duration and index 4 halves it: 1000 ms becomes 2000 or 500. The
        // index must lie in 0 to 4. At 128/256 a duration of 1 ms would become 0, which the next
        // line lifts back to 1 because the step is divided by it.
        ms = int(int64_t(ms) * kSpeedFactor[index] / 256);
        if (ms == 0) ms = 1;
    }

    // All changes go into this copy and reach the layer in one SetBlitParam call.
    GsBlitParam p = m_param;
    // A block used before keeps neither its end-at-target nor its endless
    // bit nor its level format: the type sets them again.
    t.Flags() = int32_t(uint32_t(t.Flags()) & ~(kHideAtEnd | kEndless | kFixedLevel));
    t.At(kEndBlitFlags) = 0;
    t.At(kCleared40) = 0;
    t.StartFlags() = int32_t(startFlags);

    const int32_t ds = DrawSourceAlpha();
    // These two words are read from the block as it stands, so a caller that sets kStartLevelA or
    // kStartLevelB must have stored them before the start.
    const int32_t levelA = t.At(kLevelA);
    const int32_t levelB = t.At(kLevelB);
    // A is the level at one end of the range and B the one at the other; paired types swap them,
    // as type 2 runs from A to B and type 3 from B to A. Without its start flag each falls back to
    // the row's default.
    auto A = [&](int32_t d) { return (startFlags & kStartLevelA) ? levelA : d; };
    auto B = [&](int32_t d) { return (startFlags & kStartLevelB) ? levelB : d; };
    // Added to the end flags of rows with endLv when a caller chose a level. Type 6 thus ends with
    // 0x100 plus ds when level A was given, and with ds alone otherwise.
    const int32_t lv = (startFlags & (kStartLevelA | kStartLevelB)) ? 0x100 : 0;

    // Type 1 starts nothing: it resets the blit flags to ds and leaves the track inactive with
    // type 0.
    if (type == 1) {
        p.flags = ds;
        SetBlitParam(&p, 1);
        t.Active() = 0;
        return 0;
    }

    Row row{};
    bool known = true;
    // Cleared by types whose first opacity is not the start level, or which leave the opacity
    // alone.
    bool setOpacity = true;
    int durationScale = 1;
    switch (type) {
        case 2:
            row = {0x2000000, false, A(256), B(0), 65536, Hide::None, 0, false};
            break;
        case 3:
            row = {0x2000000, false, B(0), A(256), 65536, Hide::Unless, 0, false};
            break;
        // This row ignores A and B, so the level start flags do not alter types 4 and 5.
        case 4:
            row = {0x1000000, false, 256, 0, 65536, Hide::None, 0, false};
            break;
        case 5:
            row = {0x1000000, false, 0, 256, 65536, Hide::None, 0x1000000, false};
            break;
        case 6:
        case 34:
            row = {0x101, false, B(0), A(256), 65536, Hide::None, 0, true};
            break;
        case 7:
        case 11:
        case 35:
            row = {0x101, false, A(256), B(0), 65536, Hide::Unless, 0, true};
            break;
        case 8:
            row = {0x102, false, B(0), A(256), 65536, Hide::None, 0x102, false};
            break;
        case 9:
            row = {0x102, false, A(256), B(0), 65536, Hide::Unless, 0, true};
            break;
        case 10:
            row = {0x101, false, 0, A(256), 65536, Hide::None, 0, true};
            break;
        case 12:
            row = {0x10000, true, 0, A(256), 65536, Hide::None, 0, false};
            break;
        case 13:
            // Type 13 continues the progress scale where type 12 stops: 12 runs from 0 to 256 and
            // 13 from 256 to 512. A level B of 64 makes it begin at 320.
            row = {0x10000, true, 256 + B(0), 512, 65536, Hide::Always, 0, false};
            break;
        case 14:
            row = {0x1000, false, 128, 0, 32768, Hide::None, 0, false};
            break;
        case 15:
            row = {0x1000, false, 0, 128, 32768, Hide::None, 0x1000, false};
            break;
        case 16:
            row = {0x1001, false, 128, 0, 32768, Hide::None, 0, false};
            break;
        case 17:
            row = {0x1001, false, 0, 128, 32768, Hide::Always, 0, false};
            break;
        case 18:
            row = {0x2000, false, 64, 0, 16384, Hide::None, 0, false};
            break;
        case 19:
            row = {0x2000, false, 0, 64, 16384, Hide::None, 0x2000, false};
            break;
        case 20:
            row = {0x2001, false, 64, 0, 16384, Hide::None, 0, false};
            break;
        case 21:
            row = {0x2001, false, 0, 64, 16384, Hide::Always, 0, false};
            break;
        case 23:
            row = {0x102, false, B(0), A(32), 8192, Hide::Unless, 0, false};
            break;
        case 24:
        case 26:
        case 28:
        case 30:
            // Each pair of types shares one flag value: 24 and 25 give 0xC1, 26 and 27 give 0xC2,
            // 28 and 29 give 0xC3, 30 and 31 give 0xC4.
            row = {0xC1 + (type - 24) / 2, false, B(255), A(0), 65536, Hide::Always, 0xC0, false};
            break;
        case 25:
        case 27:
        case 29:
        case 31:
            row = {0xC1 + (type - 25) / 2, false, B(0), A(255), 65536, Hide::None, 0xC0, false};
            break;
        case 32:
            row = {0xC1, false, B(128), A(0), 65536, Hide::Always, 0xC0, false};
            // The range is 128 levels while u covers 256, so doubling the divisor halves the step
            // and the track still takes the whole duration.
            durationScale = 2;
            break;
        case 33:
            row = {0xC1, false, B(0), A(128), 65536, Hide::None, 0xC0, false};
            durationScale = 2;
            break;
        case 36:
            row = {0x4100, false, B(0), A(256), 65536, Hide::None, 0, true};
            break;
        case 37:
            row = {0x4100, false, A(256), B(0), 65536, Hide::Unless, 0, true};
            break;
        case 38:
            row = {0x4000000, true, B(0), A(256), 65536, Hide::None, 0x100, false};
            break;
        case 52:
            row = {0x105, false, B(0), A(256), 65536, Hide::None, 5, true};
            break;
        case 53:
        case 55:
            row = {0x105, false, A(256), B(0), 65536, Hide::Unless, 5, true};
            break;
        case 54:
            row = {0x105, false, 0, A(256), 65536, Hide::None, 5, true};
            break;
        case 58:
            row = {0x101, false, B(0), A(128), 65536, Hide::None, 0x100, false};
            break;
        case 59:
            row = {0x101, false, A(128), B(0), 65536, Hide::Unless, 0, true};
            break;
        case 60:
            row = {0x101, false, B(128), A(256), 65536, Hide::None, 0, true};
            break;
        case 61:
            row = {0x101, false, A(256), B(128), 65536, Hide::None, 0x100, false};
            break;
        case 88:
            row = {0x108, false, B(0), A(256), 65536, Hide::None, 0x108, false};
            break;
        case 89:
            row = {0x108, false, A(256), B(0), 65536, Hide::Unless, 0, true};
            break;
        // Types 56 and 57 pass here as well and are set up below. For other types outside the
        // table, level, target and step stay as the block holds them.
        default:
            known = false;
            break;
    }

    if (type == 56 || type == 57) {
        // The flicker and the timer: frames of a cycle, endless.
        const int frames = std::max(1, SsMsToFrames(ms));
        // With kFixedLevel cleared above, the level counts plain frames here, one per step, up to
        // the target.
        t.Flags() = int32_t(uint32_t(t.Flags()) | kEndless);
        t.At(kTarget) = frames;
        t.At(kFlickerInterval) = frames;
        t.At(kStep) = 1;
    } else if (known) {
        p.flags = row.flags | (row.noDs ? 0 : ds);
        t.Flags() = int32_t(uint32_t(t.Flags()) | kFixedLevel);
        t.At(kLevel) = SsFixed(row.start);
        t.At(kTarget) = SsFixed(row.target);
        // With u 65536 and 1000 ms the step is 279577, about 4.27 levels a call, so 256 levels
        // take 61 calls. The product is 64-bit and capped because a doubled duration could exceed
        // an int.
        const int step = MulDiv(row.u, 4266, int(std::min<int64_t>(int64_t(ms) * durationScale, INT32_MAX)));
        // The sign carries the direction, and StepTransition picks its arrival test by it. Equal
        // start and target give a positive step and arrive on the first call.
        t.At(kStep) = row.target >= row.start ? step : -step;
        if (row.hide == Hide::Always || (row.hide == Hide::Unless && !(startFlags & kStartKeepShown)))
            t.Flags() = int32_t(uint32_t(t.Flags()) | kHideAtEnd);
        t.At(kEndBlitFlags) = row.endFlags + (row.endLv ? lv : 0);

        switch (type) {
            case 10:
                // The level starts at 0, but level B is shown until the first step writes the
                // level over it.
                p.opacity = B(0);
                setOpacity = false;
                break;
            case 12:
            case 13:
                // The opacity stays at this value for the whole run, since StepTransition moves
                // just the progress and radius of these types. The slot is valid here because -1
                // was refused at the top.
                p.opacity = type == 12 ? 0 : 256;
                p.ruleX = 0;
                p.ruleY = 0;
                p.secondSurface = CSsLayerManager::GetInstance()->GetSlotSurface(m_ruleSlot);
                p.radius = m_ruleVague;
                setOpacity = false;
                break;
            case 14:
            case 18:
                p.radius = row.start;
                setOpacity = false;
                break;
            case 15:
            case 19:
                p.radius = 0;
                setOpacity = false;
                break;
            case 16:
            case 20:
                // Matches the formula in StepTransition: radius 128 gives (128 - 128) * 2 = 0, and
                // for type 20 radius 64 gives (64 - 64) * 4 = 0. Types 17 and 21 start at the
                // other end, radius 0 and opacity 256.
                p.opacity = 0;
                p.radius = row.start;
                setOpacity = false;
                break;
            case 17:
            case 21:
                p.opacity = 256;
                p.radius = 0;
                setOpacity = false;
                break;
            case 23:
                p.colour = 0xFFFFFFFF;
                break;
            case 24:
            case 26:
            case 28:
            case 30:
                // The top byte carries the level, as StepTransition composes it; 255 is the
                // default start of these types.
                p.colour = 0xFF000000u + m_fillColour;
                break;
            case 25:
            case 27:
            case 29:
            case 31:
            case 32:
            case 33:
                p.colour = m_fillColour;
                break;
            case 38:
                p.image = image;
                // The start flags are merged into the track flags here, so a caller can pass track
                // bits such as hide-at-end. That is why kStartKeepShown must clear that bit again
                // on the next line, although the row itself never sets it.
                t.Flags() = int32_t(uint32_t(t.Flags()) | startFlags);
                if (startFlags & kStartKeepShown) t.Flags() = int32_t(uint32_t(t.Flags()) & ~kHideAtEnd);
                break;
            case 54:
                // The other types keep a delay already stored in the block; this one starts moving
                // on the first step.
                t.Delay() = 0;
                break;
            default:
                break;
        }
        if (setOpacity) p.opacity = row.start;
    }

    SetBlitParam(&p, type >= 24 && type <= 31);

    if (type == 23) {
        const int w = m_rect.right - m_rect.left;
        const int h = m_rect.bottom - m_rect.top;
        SsLayerTrack size;
        // The duration is already scaled by the effect speed here, so growth and fade are built
        // from the same time.
        CSsLayerManager::GetInstance()->MakeSizeTrack(ms, &size, w, h, w * 4, h * 4);
        size.Flags() = int32_t(uint32_t(size.Flags()) | 0x44);
        StartResize(&size, 1, run);
    }

    t.Type() = type;
    // Kept for repeats: StepTransition returns to this level or swaps it with the target. It must
    // follow the setup that writes kLevel.
    t.At(kStartLevel) = t.At(kLevel);
    t.Active() = 1;
    // Must come last, as the track is stepped with the type, levels and active mark set above.
    if (run == 1) RunToEnd(kSsTrackTransition);
    return 1;
}

// Advances the track by one frame and returns 1 just on the call that ends it. When the tick is
// finishing, delays are dropped and repeats are not taken, but an endless track still restarts and
// returns 0.
int CSsBaseLayer::StepTransition(SsFrameTick* tick) {
    SsLayerTrack& t = m_tracks[kSsTrackTransition];
    if (t.Delay() > 0) {
        if (!tick->finishing) {
            --t.Delay();
            return 0;
        }
        t.Delay() = 0;
    }

    GsBlitParam p = m_param;
    const int type = t.Type();
    const int32_t step = t.At(kStep);
    // Summed in 64 bits so that a level near the int limit cannot wrap and miss the target.
    const int64_t moved = int64_t(t.At(kLevel)) + step;
    const int32_t target = t.At(kTarget);
    // A step of 0, which a very long duration rounds to, counts as arrived; otherwise the track
    // would never end.
    const bool reached = step == 0 || (step > 0 && moved >= target) || (step < 0 && moved <= target);
    // Clamping makes the last level exact: with step 279577 the 61st call would reach about 260
    // instead of 256.
    t.At(kLevel) = reached ? target : int32_t(moved);

    bool ended = false;
    if (reached) {
        const uint32_t startFlags = uint32_t(t.StartFlags());
        if (uint32_t(t.Flags()) & kEndless) {
            t.At(kLevel) = t.At(kStartLevel);
        } else if ((startFlags & kSsStartRepeat) && !tick->finishing) {
            if ((startFlags & (kSsStartRepeat | kStartFromStart)) == (kSsStartRepeat | kStartFromStart)) {
                t.At(kLevel) = t.At(kStartLevel);
            } else {
                // Bounce: the ends swap and the step turns round. A run from 0 to 256 continues at
                // 256 with target 0 and start level 256. Negating through unsigned avoids signed
                // overflow.
                const int32_t oldTarget = t.At(kTarget);
                t.At(kTarget) = t.At(kStartLevel);
                t.At(kLevel) = oldTarget;
                t.At(kStartLevel) = oldTarget;
                t.At(kStep) = int32_t(0u - uint32_t(step));
            }
            // Removing the repeat bit lets the next arrival end the track, so a bounce goes there
            // and back once.
            if (startFlags & kStartOneRepeat) t.StartFlags() = int32_t(startFlags & ~kSsStartRepeat);
            // Pauses 0 to 499 ms, and just where the new pass begins at level 0. The local copy of
            // the flags is tested, so the line above does not affect it.
            if ((startFlags & kStartRandomPause) && t.At(kLevel) == 0) t.Delay() = SsMsToFrames(GsRand() % 500);
        } else {
            ended = true;
            // The source alpha is read anew, as it may differ from the value at the start.
            p.flags = t.At(kEndBlitFlags) | DrawSourceAlpha();
            if (uint32_t(t.Flags()) & kHideAtEnd) {
                SetVisible(0);
                StopTrack(-1);
                t.Flags() = int32_t(uint32_t(t.Flags()) & ~kHideAtEnd);
            }
            // Runs after this layer has been hidden. The bit and the pointer are both dropped, so
            // the linked layer is shown once.
            if (m_link && (uint32_t(t.Flags()) & kShowLinkAtEnd)) {
                t.Flags() = int32_t(uint32_t(t.Flags()) & ~kShowLinkAtEnd);
                m_link->SetVisible(1);
                m_link->m_stateFlags &= ~kSsLayerPendingShow;
                m_link = nullptr;
            }
        }
    }

    // The shift drops the fraction: a first step of 279577 gives level 4.
    const int32_t level = (uint32_t(t.Flags()) & kFixedLevel) ? t.At(kLevel) >> 16 : t.At(kLevel);
    bool same = false;
    // Slow tracks often stay on one whole level for several calls, and those need no redraw. With
    // step 27958 the first two calls both give level 0 and the third gives 1.
    auto testLevel = [&]() {
        same = level == t.At(kLastLevel);
        t.At(kLastLevel) = level;
    };
    if (IsOpacityType(type)) {
        p.opacity = level;
        testLevel();
    } else if (type == 12 || type == 13) {
        p.progress = level;
        // The soft edge cannot exceed the progress: with m_ruleVague 64, level 10 gives radius 10
        // and levels from 64 on give 64.
        p.radius = std::min(m_ruleVague, level);
        testLevel();
    } else if ((type >= 14 && type <= 21)) {
        p.progress = level;
        p.radius = level;
        // The opacity rises as the radius falls: radius 64 gives 128 and radius 0 gives 256. The
        // next line does the same over 64 levels.
        if (type == 16 || type == 17) p.opacity = int((128 - int64_t(level)) * 2);
        if (type == 20 || type == 21) p.opacity = int((64 - int64_t(level)) * 4);
        testLevel();
    } else if (type >= 24 && type <= 33) {
        p.opacity = level;
        // The level must fit in one byte; 256 would shift out and leave 0, hence the default
        // ranges end at 255.
        p.colour = (uint32_t(level) << 24) | m_fillColour;
        testLevel();
    } else if (type == 34 || type == 35) {
        // Full opacity comes halfway: level 64 gives 128, and levels from 128 on give 256.
        p.opacity = level <= 128 ? int(int64_t(level) * 256 / 128) : 256;
        testLevel();
    } else if (type == 54) {
        const int previous = p.opacity;
        // Level 100 gives 150 and levels from 171 on give 256. The opacity is compared rather than
        // the level, because it stands still over that last third.
        p.opacity = int(std::clamp<int64_t>(int64_t(level) * 3 / 2, 0, 256));
        same = p.opacity == previous;
        t.At(kLastLevel) = level;
    } else if (type == 56) {
        // A new cycle begins. The opacity is level B plus a random part below level A, at most
        // 256: with 100 and 50 it lies in 100 to 149. The next cycle lasts 1 to kFlickerInterval
        // frames. The max calls prevent a modulo by zero. On other frames the opacity stays.
        if (level == 0) {
            const int r1 = GsRand();
            const int r2 = GsRand();
            p.opacity = int(std::min<int64_t>(256, int64_t(t.At(kLevelB)) + r1 % std::max(t.At(kLevelA), 1)));
            t.At(kTarget) = r2 % std::max(t.At(kFlickerInterval), 1) + 1;
        }
    }

    // The end is written even on a late frame or an unchanged level, since the end blit flags must
    // reach the layer; other steps need a new level and a frame on time.
    if (ended || (!same && tick->onTime)) {
        tick->changed = 1;
        SetBlitParam(&p, 1);
        if (ended) EndTrack(kSsTrackTransition);
    }
    return ended ? 1 : 0;
}
