// The rotation track of a script layer (block 5): an angle (512 steps per
// turn) and a scale, each moved by a velocity that an acceleration changes,
// for a number of frames or until a target angle. Each drawn frame maps the
// layer's quad through its quad mapper into spans that the textured-span
// operation draws; an unturned layer is drawn stretched to the bounds.
// The spans are built again when a saved game brings back a turned layer.
#include "layers/base_layer.h"

#include "layers/frame_tick.h"

namespace {

// Words of the rotation block, by byte offset.
enum : int {
    kAnchor = 12,
    kCleared28 = 28,
    kCounter = 32,
    kAngle = 36,  // 16.16 steps
    kScale = 40,
    kScaleVelocity = 44,
    kDuration = 48,  // with the end-at-target flag: the target angle in whole steps
    kScaleAcceleration = 52,
    kScaleBound = 56,
    kAngularVelocity = 60,
    kAngularVelocityLimit = 64,
    kAngularAcceleration = 68,
    kWidth = 112,
    kHeight = 116,
    kQuad = 120,  // x0, y0, x1, y1, x2, y2
};

// Flag: the angle starts from the one drawn last.
constexpr uint32_t kFromDrawnAngle = 0x2000000;

// The rows the spans are built for.
constexpr RECT kScreen{0, 0, 1280, 720};

int32_t Add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

GsQuad QuadOf(const SsLayerTrack& t) {
    return GsQuad{t.At(kQuad), t.At(kQuad + 4), t.At(kQuad + 8), t.At(kQuad + 12), t.At(kQuad + 16), t.At(kQuad + 20)};
}

int AnchorOf(const SsLayerTrack& t) {
    const int32_t anchor = t.At(kAnchor);
    return anchor >= 0 && anchor <= 8 ? anchor : kGsAnchorCentre;
}

// Steps modulo 512, made 0..511.
int Turn(int32_t steps) {
    const int a = steps % 512;
    return a < 0 ? a + 512 : a;
}

// The drawn angle of a 16.16 angle.
int DrawnAngle(int32_t angle) { return Turn(angle >> 16); }

// The quad turned by `angle512` and scaled, its bounds, and its spans over
// the screen's rows through the source rectangle.
void MapQuad(CGsQuadMapper& mapper, const SsLayerTrack& t, int angle512, const RECT& source, RECT* bounds) {
    const GsQuad quad = QuadOf(t);
    GsQuad turned;
    mapper.Transform(&quad, &turned, angle512, t.At(kScale), AnchorOf(t), bounds);
    mapper.BuildSpans(&turned, bounds, nullptr, &kScreen, &source);
}

}  // namespace

int CSsBaseLayer::StartRotation(const SsLayerTrack* block, int fromCurrent, int run) {
    SsLayerTrack& t = m_tracks[kSsTrackRotation];
    t = block ? *block : SsLayerTrack{};
    if (fromCurrent) {
        t.Active() = 1;
        t.Type() = 1;
        t.At(kCleared28) = 0;
        t.At(kCounter) = 0;
        const int32_t w = int32_t(uint32_t(m_rect.right) - uint32_t(m_rect.left));
        const int32_t h = int32_t(uint32_t(m_rect.bottom) - uint32_t(m_rect.top));
        t.At(kWidth) = w;
        t.At(kHeight) = h;
        const int32_t quad[6] = {m_x, m_y, Add(m_x, w), m_y, m_x, Add(m_y, h)};
        for (int i = 0; i < 6; ++i) t.At(kQuad + 4 * i) = quad[i];
        if (uint32_t(t.Flags()) & kFromDrawnAngle) t.At(kAngle) = SsFixed(m_param.progress);
    }
    if (t.Active()) {
        const GsQuad quad = QuadOf(t);
        GsQuad scratch;
        m_mapper.Transform(&quad, &scratch, DrawnAngle(t.At(kAngle)), t.At(kScale), AnchorOf(t), nullptr);
    }
    if (run == 1) RunToEnd(kSsTrackRotation);
    return 1;
}

int CSsBaseLayer::StepRotation(SsFrameTick* tick) {
    SsLayerTrack& t = m_tracks[kSsTrackRotation];
    const uint32_t flags = uint32_t(t.Flags());
    if (SsTrackGateSkips(flags, tick)) return 0;

    t.At(kAngle) = Add(t.At(kAngle), t.At(kAngularVelocity));
    t.At(kCounter) = Add(t.At(kCounter), 1);
    t.At(kScale) = Add(t.At(kScale), t.At(kScaleVelocity));
    const int32_t acceleration = t.At(kAngularAcceleration);
    t.At(kAngularVelocity) = Add(t.At(kAngularVelocity), acceleration);
    if (const int32_t limit = t.At(kAngularVelocityLimit)) {
        const int32_t v = t.At(kAngularVelocity);
        if ((acceleration > 0 && v > limit) || (acceleration < 0 && v < limit)) t.At(kAngularVelocity) = limit;
    }
    t.At(kScaleVelocity) = Add(t.At(kScaleVelocity), t.At(kScaleAcceleration));
    const int32_t scaleVelocity = t.At(kScaleVelocity), bound = t.At(kScaleBound);
    if ((scaleVelocity > 0 && t.At(kScale) > bound) || (scaleVelocity < 0 && t.At(kScale) < bound))
        t.At(kScale) = bound;

    bool ended;
    if (flags & kSsTrackEndAtTarget) {
        // The whole steps of the velocity, toward zero: half a step either
        // way is no whole step (the angle's own integer part is floored).
        const int32_t steps = t.At(kAngularVelocity) / 65536;
        const int32_t target = t.At(kDuration);
        const int32_t angle = t.At(kAngle) >> 16;
        if (steps > 0)
            ended = angle > target;
        else if (steps < 0)
            ended = angle < target;
        else
            ended = acceleration == 0;
        if (ended && steps != 0) t.At(kAngle) = SsFixed(target);
    } else {
        ended = t.At(kCounter) >= t.At(kDuration);
    }
    if (ended) {
        t.Type() = 0;
        t.Active() = 0;
    }

    const int mark = tick->onTime || ended;
    if (mark) tick->changed = 1;
    const int a = DrawnAngle(t.At(kAngle));
    if (mark) {
        RECT bounds;
        MapQuad(m_mapper, t, a, m_source, &bounds);
        SetPosition(bounds.left, bounds.top);
        const int32_t bw = int32_t(uint32_t(bounds.right) - uint32_t(bounds.left));
        const int32_t bh = int32_t(uint32_t(bounds.bottom) - uint32_t(bounds.top));
        const RECT grown{m_rect.left, m_rect.top, Add(m_rect.left, bw), Add(m_rect.top, bh)};
        SetRect(&grown);
        SetRect(&bounds);
        m_param.mapper = &m_mapper;
        if (a != 0)
            m_param.flags = int32_t(uint32_t(m_param.flags) | kGsBlitTexturedSpans);
        else
            m_param.flags = int32_t(uint32_t(m_param.flags) & ~kGsBlitTexturedSpans);
        m_param.progress = a;
        Invalidate(nullptr);
    }
    return ended;
}

int CSsBaseLayer::RebuildRotationSpans() {
    const SsLayerTrack& t = m_tracks[kSsTrackRotation];
    bool empty = true;
    for (int32_t word : t.words) empty = empty && word == 0;
    if (empty) return 0;
    RECT bounds;
    MapQuad(m_mapper, t, Turn(m_param.progress), m_source, &bounds);
    return 1;
}
