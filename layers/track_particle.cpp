// The particle track (block 6): the layer is one particle, a cell of the
// weather sheet that falls, drifts, swirls, streaks, bursts or grows across
// an area and starts over with new random values when it leaves it. The
// start places it (first = 1 the initial placement, 0 a respawn), the step
// moves it in 16.16 fixed point, the retune lets it end instead of coming
// back.
//
// Every random number is one draw of the engine's generator (0..32767),
// taken one statement at a time, left to right; a remainder by a number of
// 0 or less gives 0.
#include "layers/base_layer.h"

#include <cmath>
#include <numbers>

#include "graphics/blit_tables.h"
#include "layers/frame_tick.h"
#include "win32/crt.h"

namespace {

// Words of the particle block, by byte offset.
enum : int {
    kVariants = 12,
    kParticleFlags = 16,
    // Set to 1 by RetuneParticle and back to 0 only by a start with first non-zero. While it is
    // set, types 1-3 and 11-13 end at the edge of the area instead of respawning.
    kRetuned = 20,
    kGrowthSpeed = 68,
    kGrowthLimit = 72,
    // Size in 256ths of the cell's own size, so 256 draws a growing cell at 1:1 and the limit of
    // 512 at double size.
    kGrowth = 76,
    kAreaLeft = 80,
    kAreaTop = 84,
    kAreaRight = 88,
    kAreaBottom = 92,
    kX = 96,
    kY = 100,
    // The priority range handed to StartParticle, kept so that a respawn can draw from it again.
    // Type 13 stores its priority in the low word and the centre's x in the high one.
    kRangeLow = 104,
    kRangeHigh = 108,
    kWidth = 112,
    kHeight = 116,
    kVx = 120,
    kVy = 124,
    // The velocity at which a swirl stops accelerating, the opposite of its starting velocity.
    kTargetVx = 128,
    kCleared132 = 132,
    kAx = 136,
    kAy = 140,
    kRangeLowCopy = 144,
    kRangeHighCopy = 148,
};

// Flags words of the types.
constexpr uint32_t kOddFramesEndless = 0xA0000000;  // endless, stepped on odd frames
constexpr uint32_t kEndless = kSsTrackEndless;

// Blit flags of the drawn cells: normal blend with the opacity word.
constexpr int32_t kBlendWithOpacity = 0x101;
constexpr int32_t kBlend = 0x1;

// Wind bits of the particle flags: the particles drift right under 0x0F
// and left under 0xF0, so a new one enters upwind.
constexpr uint32_t kWindRightward = 0x0F;
constexpr uint32_t kWindLeftward = 0xF0;

int Draw() { return GsRand(); }

// r % k, 0 for k <= 0.
int Rem(int r, int64_t k) { return k > 0 ? int(r % k) : 0; }

int32_t Wrap(int64_t v) { return int32_t(v); }
int32_t AddWrap(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

// The pixel of a 16.16 value: its high half as a signed 16-bit number.
int Pixel(int32_t fixed) { return int16_t(uint16_t(uint32_t(fixed) >> 16)); }

// The area's edges and its sizes (2 for a size of 0).
struct Area {
    // 64-bit, so that differences of edges and sums with random offsets cannot overflow before
    // Wrap cuts them back to 32 bits.
    int64_t l, t, r, b, w, h;
};

Area AreaOf(const SsLayerTrack& t) {
    Area a{t.At(kAreaLeft), t.At(kAreaTop), t.At(kAreaRight), t.At(kAreaBottom), 0, 0};
    a.w = a.r - a.l;
    a.h = a.b - a.t;
    // Only a size of exactly 0 is replaced. A negative size stays as it is, and Rem then turns
    // each offset drawn from it into 0.
    if (a.w == 0) a.w = 2;
    if (a.h == 0) a.h = 2;
    return a;
}

// The layer's blit parameters with bits ORed into the flags and an opacity.
void SetDrawing(CSsBaseLayer* layer, int32_t bits, int32_t opacity) {
    GsBlitParam p = layer->GetBlitParam();
    // Bits are only added, so a flag set by an earlier start of the same layer stays set. Callers
    // that want full strength therefore pass 256 even with the plain blend.
    p.flags |= bits;
    p.opacity = opacity;
    layer->SetBlitParam(&p, 1);
}

// The cell of the sheet shown, and the layer's rectangle of its size.
void ShowCell(CSsBaseLayer* layer, const RECT& cell, int w, int h) {
    const RECT rect{0, 0, w, h};
    layer->SetRect(&rect);
    layer->SetSourceRect(&cell, 1);
}

// The horizontal drift of the first wind bit that the flags carry, with
// the swirl's acceleration for the bits 0x100-0x400. `strongSwirl` is the
// 0x400 row of the large cells.
void Wind(SsLayerTrack& t, uint32_t flags, bool strongSwirl) {
    // The layer starts one way and turns to the opposite velocity. With magnitude 10 and unit
    // 1024, vx is 10240, the acceleration -20 and the target -10240, which is reached after 20480
    // / 20 = 1024 steps. The turn takes 1024 steps for the other units too, since each vx is a
    // multiple of 512.
    auto swirl = [&t](int64_t magnitude, int64_t unit) {
        int32_t vx = Wrap(magnitude * unit);
        if (Draw() % 2) vx = -vx;
        t.At(kVx) = vx;
        t.At(kAx) = -(vx / 512);
        t.At(kTargetVx) = -vx;
    };
    // The first matching bit wins, swirls before plain drifts and rightward before leftward. Each
    // branch uses a different number of draws, so reordering them changes the random sequence that
    // follows.
    if (flags & 0x100) {
        swirl(Draw() % 32 + 2, 1024);
    } else if (flags & 0x200) {
        swirl(Draw() % 32 + 2, 2048);
    } else if (flags & 0x400) {
        if (strongSwirl)
            swirl(Draw() % 64 + 16, 4096);
        else
            swirl(Draw() % 32 + 2, 4096);
    } else if (flags & 0x01) {
        // 2 to 33 times 1024 in 16.16, about 0.03 to 0.5 pixels a step. The next two bits give
        // about 0.13 to 2 and 1 to 8.9 pixels.
        t.At(kVx) = (Draw() % 32 + 2) * 1024;
    } else if (flags & 0x02) {
        t.At(kVx) = (Draw() % 32 + 2) * 4096;
    } else if (flags & 0x04) {
        t.At(kVx) = (Draw() % 64 + 8) * 8192;
    } else if (flags & 0x10) {
        t.At(kVx) = -(Draw() % 32 + 2) * 1024;
    } else if (flags & 0x20) {
        t.At(kVx) = -(Draw() % 32 + 2) * 4096;
    } else if (flags & 0x40) {
        t.At(kVx) = -(Draw() % 64 + 8) * 8192;
    } else {
        t.At(kVx) = 0;
    }
}

// Must run before Wind: only the swirl branches write the acceleration and the target, so a plain
// drift would otherwise inherit those of the previous life, and clearing afterwards would wipe a
// new swirl. The horizontal velocity is left out because Wind sets it in each branch.
void ClearMotion(SsLayerTrack& t) {
    t.At(kAy) = 0;
    t.At(kTargetVx) = 0;
    t.At(kCleared132) = 0;
    t.At(kAx) = 0;
}

// (r % a + 1) x (r' % b + c) x unit + base, the draws left to right.
int32_t Fall(int a, int b, int c, int32_t unit, int32_t base) {
    // Separate statements fix the order of the draws, which C++ leaves open for the operands of
    // one product. For Fall(4, 4, 5, 16384, 65536) the factors are 1..4 and 5..8, giving 2.25 to 9
    // pixels a step.
    const int first = Draw() % a + 1;
    const int second = Draw() % b + c;
    return first * second * unit + base;
}

// Types 1-3: small cells falling with a wind.
void StartSmall(CSsBaseLayer* layer, SsLayerTrack& t, int type, int64_t lo, int64_t hi, int variantsGiven, int first) {
    const int64_t d = hi - lo;
    const int variants = variantsGiven < 1 ? 1 : variantsGiven > 7 ? 7 : variantsGiven;
    int v = Draw() % variants;
    // Thins out the higher variants: two times in three, a v of 3 or more drops by one. The extra
    // draw is made only for such a v.
    if (v >= 3 && Draw() % 3 != 0) --v;
    // A count of 10 is clamped to 7 above but also bars variants 0 to 2, which are moved to 3 or
    // 4. So the unclamped count has to be tested here.
    if (variantsGiven == 10 && v < 3) v = 3 + Draw() % 2;

    ClearMotion(t);
    Wind(t, uint32_t(t.At(kParticleFlags)), false);

    static constexpr RECT kCells[7] = {{0, 80, 8, 88},  {0, 0, 16, 16},  {8, 80, 28, 100}, {0, 32, 48, 80},
                                       {40, 0, 72, 32}, {0, 32, 48, 80}, {28, 80, 82, 134}};
    static constexpr int kSizes[7] = {8, 16, 20, 48, 32, 48, 54};
    int64_t priority = lo;
    int32_t vy = 0;
    switch (v) {
        case 0:
            SetDrawing(layer, kBlend, 256);
            priority = hi;
            // One in four goes beyond the range, from hi up to hi + d - 1. With lo 10 and hi 20
            // that is 20 to 29.
            if (Draw() % 4 == 0) priority = hi + Rem(Draw(), d);
            vy = Fall(4, 4, 5, 16384, 65536);
            break;
        case 1:
            SetDrawing(layer, kBlend, 256);
            priority = lo + Rem(Draw(), d);
            // When this is the highest variant allowed, about half of its cells go to the low end
            // of the range. The short circuit means the draw is made only for that count.
            if (variants == 2 && Draw() % 2) priority = lo;
            vy = Fall(6, 6, 9, 16384, 65536);
            break;
        case 2:
            SetDrawing(layer, kBlend, 256);
            priority = lo + Rem(Draw(), d);
            if (variants == 3 && Draw() % 2) priority = lo;
            vy = Fall(8, 8, 9, 16384, 65536);
            break;
        case 3:
            SetDrawing(layer, kBlendWithOpacity, 128 - Draw() % 64);
            vy = Fall(8, 4, 5, 65536, 262144);
            break;
        case 4:
            priority = lo + Rem(Draw(), d);
            vy = (Draw() % 12 + 3) * 65536;
            break;
        default:
            vy = (Draw() % 16 + 3) * 65536;
            break;  // 5 and 6 fall alike (their cells differ)
    }
    // The slowest speed drawn above is 147456 (2.25 pixels, variant 0), already over 131072, so
    // type 3 falls at half speed whatever the variant.
    if (type == 3 && vy > 131072) vy /= 2;
    t.At(kVy) = vy;
    const int size = kSizes[v];
    t.At(kWidth) = size;
    t.At(kHeight) = size;
    ShowCell(layer, kCells[v], size, size);
    layer->SetPriority(Wrap(priority));

    const Area a = AreaOf(t);
    int64_t x, y;
    if (first) {
        t.Delay() = 0;
        x = a.l + Rem(Draw(), a.w);
        if (type == 2) {
            y = a.t + Rem(Draw(), a.h) - a.h / 2;
        } else {
            // Scatters the first fall above the area so that the particles arrive spread over
            // time. With top 0 and height 720, y lies between -1439 and -1, and half of them are
            // lifted by another 720.
            y = a.t + Rem(Draw(), a.h);
            y -= Rem(Draw(), a.h);
            y -= a.h;
            if (Draw() % 2 == 0) y -= a.h;
        }
    } else {
        // A respawn starts at most a quarter of the height above the top. The draw for y comes
        // before the one for x, the reverse of the first placement.
        y = a.t - Rem(Draw(), a.h / 4);
        x = a.l + Rem(Draw(), a.w);
        const uint32_t flags = uint32_t(t.At(kParticleFlags));
        if (flags & kWindRightward)
            x -= Rem(Draw(), a.h);
        else if (flags & kWindLeftward)
            x += Rem(Draw(), a.h);
        // A point beside the area enters at its edge, lowered by the overshoot.
        if (x < a.l) {
            // With the left edge at 0, x = -100 and y = -20 become x = -size and y = 80: the cell
            // comes in from the side, as if it had already fallen on its way there.
            y += a.l - x;
            x = a.l - size;
        } else if (x > a.r) {
            y += x - a.r;
            x = a.r;
        }
    }
    layer->SetPosition(Wrap(x), Wrap(y));
    // StepParticle moves on from these words and not from the layer's position, so both must be
    // given the same point.
    t.At(kX) = SsFixed(Wrap(x));
    t.At(kY) = SsFixed(Wrap(y));
    t.Flags() = int32_t(uint32_t(t.Flags()) | kOddFramesEndless);
}

// Types 4 and 5: a cell flying out from a random point, growing.
void StartGrowing(CSsBaseLayer* layer, SsLayerTrack& t, int type, int64_t lo, int64_t hi, uint32_t flags, int first) {
    (void)type;
    if (first) t.Delay() = Draw() % 256;
    SetDrawing(layer, kBlendWithOpacity, 256);
    static constexpr RECT kCells[4] = {{0, 0, 16, 16}, {16, 0, 40, 24}, {40, 0, 72, 32}, {0, 32, 48, 80}};
    static constexpr int kSizes[4] = {16, 24, 32, 48};
    // The larger the cell, the wider the choice of k: 1 for the smallest, up to 4 for the largest.
    // k then scales the speed and, from 3 on, widens the range of growth speeds.
    const int c = Draw() % 4;
    int k = 1;
    if (c == 1) k = 1 + Draw() % 2;
    if (c == 2) k = 1 + Draw() % 3;
    if (c == 3) k = 1 + Draw() % 4;
    t.At(kWidth) = kSizes[c];
    t.At(kHeight) = kSizes[c];
    // An empty rectangle: the cell has no size until StepParticle has grown it.
    ShowCell(layer, kCells[c], 0, 0);

    const Area a = AreaOf(t);
    const int64_t x = a.l + Rem(Draw(), a.w);
    const int64_t y = a.t + Rem(Draw(), a.h);
    const bool left = x < a.l + a.w / 2;
    const bool upper = y < a.t + a.h / 2;
    // The quarter turn is picked by the quarter of the area, so that the cell moves away from the
    // middle. A point at the upper left gets 512 to 767, where cosine and sine are both negative:
    // left and up.
    int angle1024;
    if (left && upper)
        angle1024 = 512 + Draw() % 256;
    else if (left)
        angle1024 = 256 + Draw() % 256;
    else if (upper)
        angle1024 = 768 + Draw() % 255;
    else
        angle1024 = Draw() % 256;
    t.At(kX) = SsFixed(Wrap(x));
    t.At(kY) = SsFixed(Wrap(y));
    t.At(kVx) = GsCosineTable1024[angle1024] * 2 * k;
    t.At(kVy) = GsSineTable1024[angle1024] * 2 * k;

    t.At(kGrowth) = 0;
    t.At(kGrowthLimit) = 512;
    t.At(kGrowthSpeed) = 2 * k > 4 ? 1 + Draw() % 4 : 1 + Draw() % 2;
    // The caller's flags live on in the track's flags word, since StartParticle does not store
    // them for these types. StepParticle passes that word back when type 4 starts over.
    t.Flags() = int32_t(flags | kOddFramesEndless);
    t.At(kRangeLowCopy) = Wrap(lo);
    t.At(kRangeHighCopy) = Wrap(hi);
    layer->SetPriority(Wrap(lo + Rem(Draw(), hi - lo)));
}

// Type 6: one of eight large cells falling once with a wind.
void StartLarge(CSsBaseLayer* layer, SsLayerTrack& t, int64_t lo, int64_t hi, int first) {
    if (first) t.Delay() = 0;
    ClearMotion(t);
    Wind(t, uint32_t(t.At(kParticleFlags)), true);
    static constexpr RECT kCells[8] = {{0, 0, 94, 102},   {94, 0, 170, 178},   {172, 0, 236, 78},
                                       {242, 7, 344, 89}, {249, 97, 345, 187}, {359, 12, 465, 182},
                                       {2, 181, 92, 253}, {106, 185, 236, 260}};
    const RECT& cell = kCells[Draw() % 8];
    const int w = cell.right - cell.left, h = cell.bottom - cell.top;
    t.At(kWidth) = w;
    t.At(kHeight) = h;
    t.At(kVy) = (Draw() % 24 + 2) * 65536;
    ShowCell(layer, cell, w, h);
    layer->SetPriority(Wrap(hi + Rem(Draw(), hi - lo)));
    // StepParticle ends this type instead of respawning it, so the point is drawn for the first
    // placement only. Otherwise the position already in the block is used.
    if (first) {
        const Area a = AreaOf(t);
        const int64_t x = a.l + Rem(Draw(), a.w);
        const int64_t y = a.t - Rem(Draw(), a.h);
        t.At(kX) = SsFixed(Wrap(x));
        t.At(kY) = SsFixed(Wrap(y));
    }
    layer->SetPosition(Pixel(t.At(kX)), Pixel(t.At(kY)));
    t.Flags() = int32_t(uint32_t(t.Flags()) | kEndless);
}

// The y of a streak: from up to three area heights above the area, or just
// above its top for a respawn.
int64_t StreakY(const Area& a, int first) {
    if (!first) return a.t - Rem(Draw(), a.h / 2);
    int64_t y = a.t - Rem(Draw(), a.h);
    y -= Rem(Draw(), a.h);
    return y - a.h;
}

// Types 11 and 12: streaks falling fast, straight or at an angle.
void StartStreak(CSsBaseLayer* layer, SsLayerTrack& t, int type, int64_t lo, int64_t hi, int variants, int first) {
    SetDrawing(layer, kBlendWithOpacity, 256 - Draw() % 64);
    const Area a = AreaOf(t);
    const uint32_t flags = uint32_t(t.At(kParticleFlags));
    int64_t x;
    if (type == 11) {
        x = a.l + Rem(Draw(), a.w);
    } else {
        // The start range is 600 pixels wider than the area because slanted streaks travel
        // sideways as they fall. For an area from 0 to 1280 it covers 0 to 1879, or -600 to 1279
        // with a rightward wind.
        x = a.l + Rem(Draw(), a.w + 600);
        if (flags & kWindRightward) x -= 600;
    }
    const int64_t y = StreakY(a, first);
    // Replaces the whole flags word, where types 1-3 and 6 only add their bits.
    t.Flags() = int32_t(kOddFramesEndless);

    if (type == 11) {
        RECT cell{140, 0, 141, 120};
        if (variants == 0) cell = RECT{141, 0, 142, 60};
        if (variants == 1) cell = RECT{140, 0, 141, 80};
        ShowCell(layer, cell, 1, cell.bottom);
        layer->SetPriority(Wrap(hi + Rem(Draw(), hi - lo)));
        t.At(kVy) = (Draw() % 10 + 18) * 65536;
        // Two statements, to keep the order of the draws. The difference stays within 32767 either
        // way, a sideways drift of less than half a pixel a step.
        const int r1 = Draw();
        const int r2 = Draw();
        t.At(kVx) = r1 - r2;
    } else {
        const int32_t speed = Wrap((int64_t(Draw() % 10) + variants + 18) * 65536);
        // The difference of two draws of 0..4 gives -4 to 4 degrees, with 0 the most likely. It
        // bends only the path; the cell shown stays that of the row.
        const int jitterDown = Draw() % 5;
        const int jitterUp = Draw() % 5;
        const int jitter = -jitterDown + jitterUp;
        struct Row {
            uint32_t bit;
            int degrees;
            RECT cell;
            bool leftward;
        };
        static constexpr Row kRows[] = {
            {0x10, 80, {262, 480, 322, 540}, true},  {0x20, 70, {262, 420, 322, 480}, true},
            {0x40, 60, {262, 360, 322, 420}, true},  {0x80, 45, {262, 240, 322, 300}, true},
            {0x01, 80, {202, 480, 262, 540}, false}, {0x02, 70, {202, 420, 262, 480}, false},
            {0x04, 60, {202, 360, 262, 420}, false}, {0x08, 45, {202, 240, 262, 300}, false},
            {0, 90, {202, 540, 262, 600}, false},
        };
        const Row* row = &kRows[8];
        // The first matching bit wins, so leftward rows go before rightward ones. The last row has
        // bit 0 and matches anything, which makes a streak without wind fall at 90 degrees.
        for (const Row& candidate : kRows)
            if (candidate.bit == 0 || (flags & candidate.bit)) {
                row = &candidate;
                break;
            }
        // The angle is measured from the horizontal. At 60 degrees and 20 pixels a step, the
        // streak falls about 17.3 and moves about 10 sideways, negated for a leftward row.
        const double theta = (row->degrees + jitter) * std::numbers::pi / 180.0;
        t.At(kVy) = int32_t(std::trunc(std::sin(theta) * speed));
        int32_t vx = int32_t(std::trunc(std::cos(theta) * speed));
        t.At(kVx) = row->leftward ? -vx : vx;
        t.At(kWidth) = 60;
        t.At(kHeight) = 60;
        ShowCell(layer, row->cell, 60, 60);
        layer->SetPriority(Wrap(hi + Rem(Draw(), hi - lo)));
    }
    layer->SetPosition(Wrap(x), Wrap(y));
    t.At(kX) = SsFixed(Wrap(x));
    t.At(kY) = SsFixed(Wrap(y));
}

// Type 13: a burst from a centre point (hi, particle flags) in a random
// direction, accelerating; lo is the priority.
void StartBurst(CSsBaseLayer* layer, SsLayerTrack& t, int32_t lo, int32_t cx, int32_t cy, int variants) {
    SetDrawing(layer, kBlendWithOpacity, 256 - Draw() % 64);
    const int degrees = Draw() % 360;
    int64_t x, y;
    if (degrees < 90) {
        // Offsets place the 60 x 60 cell on the side it flies to. Here its upper left corner is 5
        // pixels from the centre; at 180 to 269 degrees, -65 puts its lower right corner 5 pixels
        // short of it.
        x = int64_t(cx) + 5, y = int64_t(cy) + 5;
    } else if (degrees < 180) {
        x = int64_t(cx) - 65, y = int64_t(cy) + 5;
    } else if (degrees < 270) {
        x = int64_t(cx) - 65, y = int64_t(cy) - 65;
    } else {
        x = int64_t(cx) + 5, y = int64_t(cy) - 55;
    }
    t.Flags() = int32_t(kOddFramesEndless);
    const int32_t speed = Wrap((int64_t(Draw() % 10) + variants + 12) * 65536);
    const double theta = degrees * std::numbers::pi / 180.0;
    const int32_t vy = int32_t(std::trunc(std::sin(theta) * speed));
    const int32_t vx = int32_t(std::trunc(std::cos(theta) * speed));
    t.At(kVy) = vy;
    t.At(kVx) = vx;
    // Each step adds a tenth of the starting velocity, so the direction holds and the speed has
    // about doubled after ten steps.
    t.At(kAy) = vy / 10;
    t.At(kAx) = vx / 10;
    RECT cell;
    CSsBaseLayer::ParticleCellForAngle(degrees, &cell);
    t.At(kWidth) = 60;
    t.At(kHeight) = 60;
    ShowCell(layer, cell, 60, 60);
    layer->SetPriority(lo);
    layer->SetPosition(Wrap(x), Wrap(y));
    t.At(kX) = SsFixed(Wrap(x));
    t.At(kY) = SsFixed(Wrap(y));
}

}  // namespace

void CSsBaseLayer::ParticleCellForAngle(int degrees, RECT* out) {
    if (degrees < 0) degrees = 0;
    if (degrees > 360) degrees = 360;
    // 40 cells of 9 degrees each, and 360 wraps to cell 0. The second and third columns are
    // counted from the bottom up: 95 degrees gives cell 10, at left 262 and top 60 * 9 = 540.
    int c = degrees * 40 / 360;
    if (c == 40) c = 0;
    int left, top;
    if (c < 10) {
        left = 202, top = 60 * c;
    } else if (c < 20) {
        left = 262, top = 60 * (19 - c);
    } else if (c < 30) {
        left = 322, top = 60 * (29 - c);
    } else {
        left = 142, top = 60 * (c - 30);
    }
    if (out) *out = RECT{left, top, left + 60, top + 60};
}

int CSsBaseLayer::StartParticle(int type, int rangeLow, int rangeHigh, int particleFlags, int variants,
                                const RECT* area, int first) {
    SsLayerTrack& t = m_tracks[kSsTrackParticle];
    const bool known = (type >= 1 && type <= 6) || (type >= 11 && type <= 13);
    if (known) {
        // A null area keeps the one stored by the previous start.
        const RECT where = area ? *area : RECT{t.At(kAreaLeft), t.At(kAreaTop), t.At(kAreaRight), t.At(kAreaBottom)};
        t.At(kRangeLow) = rangeLow;
        t.At(kRangeHigh) = rangeHigh;
        t.At(kAreaLeft) = where.left;
        t.At(kAreaTop) = where.top;
        t.At(kAreaRight) = where.right;
        t.At(kAreaBottom) = where.bottom;
        t.At(kVariants) = variants;
        // For type 13 this word holds the centre's y, which a respawn needs to burst from the same
        // point.
        if (type != 4 && type != 5) t.At(kParticleFlags) = particleFlags;
        switch (type) {
            case 1:
            case 2:
            case 3:
                StartSmall(this, t, type, rangeLow, rangeHigh, variants, first);
                break;
            case 4:
            case 5:
                StartGrowing(this, t, type, rangeLow, rangeHigh, uint32_t(particleFlags), first);
                break;
            case 6:
                StartLarge(this, t, rangeLow, rangeHigh, first);
                break;
            case 11:
            case 12:
                StartStreak(this, t, type, rangeLow, rangeHigh, variants, first);
                break;
            default:
                StartBurst(this, t, rangeLow, rangeHigh, particleFlags, variants);
                break;
        }
        // Left out for a respawn, so that only a new start shows the layer and cancels an earlier
        // retune.
        if (first) {
            SetVisible(1);
            t.At(kRetuned) = 0;
        }
    }
    t.Type() = type;
    t.Active() = 1;
    return 1;
}

int CSsBaseLayer::StepParticle(SsFrameTick* tick) {
    SsLayerTrack& t = m_tracks[kSsTrackParticle];
    if (SsTrackDelayHolds(t, tick)) return 0;
    // A hidden layer does not move: its particle stays where it is until the layer is visible
    // again.
    if (!m_visible) return 0;
    const uint32_t flags = uint32_t(t.Flags());
    if (SsTrackGateSkips(flags, tick)) return 0;

    const int type = t.Type();
    const Area a = AreaOf(t);
    // The last position is set before the restart, because StartParticle then overwrites it with a
    // new one. The stored words are passed back unchanged, so only the random draws differ between
    // lives.
    auto respawnOrEnd = [&](int px, int py, bool comesBack) {
        SetPosition(px, py);
        if (comesBack) {
            const RECT area{t.At(kAreaLeft), t.At(kAreaTop), t.At(kAreaRight), t.At(kAreaBottom)};
            StartParticle(type, t.At(kRangeLow), t.At(kRangeHigh), t.At(kParticleFlags), t.At(kVariants), &area, 0);
        } else {
            EndTrack(kSsTrackParticle);
        }
    };

    if ((type >= 1 && type <= 3) || type == 6) {
        // The position moves by the old velocity and the velocity changes afterwards, so an
        // acceleration shows from the next step on.
        t.At(kX) = AddWrap(t.At(kX), t.At(kVx));
        t.At(kY) = AddWrap(t.At(kY), t.At(kVy));
        t.At(kVy) = AddWrap(t.At(kVy), t.At(kAy));
        t.At(kVx) = AddWrap(t.At(kVx), t.At(kAx));
        const int32_t ax = t.At(kAx), vx = t.At(kVx), target = t.At(kTargetVx);
        // Ends a swirl's turn: the velocity has reached the target in the direction of the
        // acceleration and stays about there for the rest of the fall.
        if ((ax > 0 && vx >= target) || (ax < 0 && vx <= target)) t.At(kAx) = 0;
        const int px = Pixel(t.At(kX)), py = Pixel(t.At(kY));
        // A side counts only if the particle is not moving back from it, so a swirl may leave and
        // return. The top is not tested, as the starts place particles above it.
        const bool out = py > a.b || (px > a.r && vx >= 0) || (int64_t(px) + t.At(kWidth) < a.l && vx <= 0);
        if (!out) {
            // A late tick still moves the particle in the block but does not place the layer; the
            // next one on time shows the sum of the steps.
            if (tick->onTime) SetPosition(px, py);
        } else {
            respawnOrEnd(px, py, t.At(kRetuned) == 0 && type != 6);
        }
    } else if (type == 4) {
        t.At(kX) = AddWrap(t.At(kX), t.At(kVx));
        t.At(kY) = AddWrap(t.At(kY), t.At(kVy));
        t.At(kGrowth) = AddWrap(t.At(kGrowth), t.At(kGrowthSpeed));
        const int growth = t.At(kGrowth);
        const int px = t.At(kX) >> 16, py = t.At(kY) >> 16;
        const int w = Wrap(int64_t(t.At(kWidth)) * growth / 256);
        const int h = Wrap(int64_t(t.At(kHeight)) * growth / 256);
        // Centred on the particle's point, so that it grows evenly to all sides. A width of 25
        // gives -12 to 13, the odd pixel going right.
        const RECT rect{-(w / 2), -(h / 2), Wrap(int64_t(w) - w / 2), Wrap(int64_t(h) - h / 2)};
        SetRectEx(&rect, tick->onTime);
        // Fades over the last quarter of the growth: 385 gives an opacity of 254, 448 gives 128
        // and 512 gives 0. The restart sets it back to 256.
        if (growth > 384) SetOpacity(Wrap((512 - int64_t(growth)) * 2));
        SetPositionEx(px, py, tick->onTime);
        // The limits here are the 1280 x 720 screen and the growth, not the area, which only
        // serves to draw the next starting point.
        if (int64_t(px) + w < 0 || px > 1280 || int64_t(py) + h < 0 || py > 720 || growth >= t.At(kGrowthLimit)) {
            const RECT area{t.At(kAreaLeft), t.At(kAreaTop), t.At(kAreaRight), t.At(kAreaBottom)};
            StartParticle(type, t.At(kRangeLowCopy), t.At(kRangeHighCopy), t.Flags(), t.At(kVariants), &area, 0);
        }
    } else if (type >= 11 && type <= 13) {
        t.At(kX) = AddWrap(t.At(kX), t.At(kVx));
        t.At(kY) = AddWrap(t.At(kY), t.At(kVy));
        t.At(kVx) = AddWrap(t.At(kVx), t.At(kAx));
        t.At(kVy) = AddWrap(t.At(kVy), t.At(kAy));
        const int32_t vx = t.At(kVx), vy = t.At(kVy);
        const int px = Pixel(t.At(kX)), py = Pixel(t.At(kY));
        // Each edge is tested only in the direction of movement. A streak that starts high above
        // the area is thus not out while it falls, yet a burst going up ends at the top.
        const bool out = (vy > 0 && py > a.b) || (vy < 0 && int64_t(py) + t.At(kHeight) < a.t) ||
                         (vx > 0 && px > a.r) || (vx < 0 && int64_t(px) + t.At(kWidth) < a.l);
        if (!out) {
            if (tick->onTime) SetPosition(px, py);
        } else {
            respawnOrEnd(px, py, t.At(kRetuned) == 0);
        }
    }
    return 0;
}

int CSsBaseLayer::RetuneParticle(int mode, int ms, int run) {
    m_stateFlags &= ~kSsLayerStaysShown;
    // Lets a particle of types 1-3 or 11-13 finish its current run: it moves on as before and ends
    // when it leaves the area.
    m_tracks[kSsTrackParticle].At(kRetuned) = 1;
    // Both modes stop the particle and the move track at once; -1 also hides the layer, while -2
    // leaves its visibility alone.
    if (mode == -1 || mode == -2) {
        EndTrack(kSsTrackParticle);
        EndTrack(kSsTrackMove);
        if (mode == -1) SetVisible(0);
        return 1;
    }
    StartTransition(7, ms, 0, run, nullptr);
    return 1;
}
