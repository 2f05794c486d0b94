// The screen layer: the root that owns the screen buffer, the full-screen
// fade and the quake.
#include "layers/screen_layer.h"

#include <algorithm>
#include <climits>

#include "graphics/surface.h"
#include "layers/base_layer.h"
#include "layers/frame_tick.h"
#include "win32/kernel.h"

namespace {

// Fade-block words.
enum : int { kFadeLevel = 32, kFadeStart = 36, kFadeStartCopy = 44, kFadeTarget = 48, kFadeStep = 60 };

// Quake-block words: the x word of each pair; y follows it.
enum : int {
    kOffset = 96,
    kAmplitude = 104,
    kSpeed = 120,
    kAmplitudeDecay = 136,
    kStartWords = 144,
};

// The largest amplitude whose 16.16 form and speed fit 32 bits.
constexpr int kMaxAmplitude = 0x7FFF;

}  // namespace

CSsScreenLayer::CSsScreenLayer() = default;

CSsScreenLayer::~CSsScreenLayer() { delete m_bufferSurface; }

void CSsScreenLayer::KeepCovers() {
    if (m_childBoundsStale) RebuildChildBounds();
    if (m_coversBuilds == m_childBoundsBuilds) return;
    m_coversBuilds = m_childBoundsBuilds;
    m_covers.clear();
    for (size_t i = 0; i < m_children.size(); ++i) {
        // A child whose bounds are empty (hidden, or without area) covers nothing.
        const ChildBounds& b = m_childBounds[i];
        if (b.left >= b.right || b.top >= b.bottom) continue;
        const auto* layer = dynamic_cast<const CSsBaseLayer*>(m_children[i]);
        if (!layer) continue;
        const RECT& r = layer->GetRect();
        m_covers.push_back(Cover{layer, int64_t(layer->GetOffsetX()) + layer->GetX(),
                                 int64_t(layer->GetOffsetY()) + layer->GetY(), int64_t(r.right) - r.left,
                                 int64_t(r.bottom) - r.top});
    }
}

bool CSsScreenLayer::Covered(const RECT& area, POINT origin) {
    KeepCovers();
    const auto fit = [](int64_t v) { return std::clamp<int64_t>(v, INT32_MIN, INT32_MAX); };
    for (const Cover& c : m_covers) {
        // Placed as the layer's own test places it: one that does not reach
        // around the area cannot cover it.
        const int64_t x = fit(origin.x + c.x), y = fit(origin.y + c.y);
        if (x > area.left || x + c.width < area.right || y > area.top || y + c.height < area.bottom) continue;
        if (c.layer->CoversOpaquely(area, origin)) return true;
    }
    return false;
}

int CSsScreenLayer::Draw(CGsSurface* target, const RECT* rect) {
    // The children are drawn only when the root is visible.
    if (m_clearBackground && m_visible && rect) {
        // The part of the screen this drawing fills, and where the
        // children's origins start (as the tree places them).
        const RECT area{static_cast<LONG>(int64_t(rect->left) - m_rect.left),
                        static_cast<LONG>(int64_t(rect->top) - m_rect.top),
                        static_cast<LONG>(int64_t(rect->right) - m_rect.left),
                        static_cast<LONG>(int64_t(rect->bottom) - m_rect.top)};
        const auto fit = [](int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
        const POINT origin{fit(int64_t(m_offsetX) + m_x), fit(int64_t(m_offsetY) + m_y)};
        if (Covered(area, origin)) return 1;
    }
    return CGsBufferSprite::Draw(target, rect);
}

int CSsScreenLayer::AttachWindow(HWND window) {
    delete m_bufferSurface;
    m_bufferSurface = new CGsSurface(1);
    const int attached = Attach(window, m_bufferSurface, kWidth, kHeight);
    m_suspend = 0;
    SetClearBackground(1);
    return attached ? 1 : 0;
}

void CSsScreenLayer::Update(SsFrameTick* tick) {
    // A late frame's tracks move layers without marking them.
    if (tick && !tick->onTime) NoteLateFrame();
    if (m_fade.Active()) StepFade(tick);
    if (m_quake.Active()) StepQuake(tick);
}

int CSsScreenLayer::LoadFadeTrack(const SsLayerTrack* block, int, int) {
    m_fade = block ? *block : SsLayerTrack{};
    return 1;
}

int CSsScreenLayer::SaveFadeTrack(SsLayerTrack* out) {
    if (out) *out = m_fade;
    return 1;
}

int CSsScreenLayer::LoadQuakeTrack(const SsLayerTrack* block, int, int) {
    m_quake = block ? *block : SsLayerTrack{};
    return 1;
}

int CSsScreenLayer::SaveQuakeTrack(SsLayerTrack* out) {
    if (out) *out = m_quake;
    return 1;
}

int CSsScreenLayer::StartFade(int type, int ms, int, int prepareOnly) {
    m_fade.Type() = 0;
    if (ms < 1) ms = 1;
    int from, to;
    switch (type) {
        case 1:
            from = 0, to = 255;
            break;
        case 2:
            from = 255, to = 0;
            break;
        case 3:
            from = 511, to = 255;
            break;
        case 4:
            from = 255, to = 511;
            break;
        default:
            return 0;
    }
    const int step = MulDiv(65536, 4266, ms);
    m_fade.At(kFadeLevel) = SsFixed(from);
    m_fade.At(kFadeTarget) = SsFixed(to);
    m_fade.At(kFadeStep) = to > from ? step : -step;
    if (prepareOnly) return 0;
    m_fade.At(kFadeStart) = m_fade.At(kFadeLevel);
    m_fade.At(kFadeStartCopy) = m_fade.At(kFadeLevel);
    m_fade.Type() = type;
    m_fade.Active() = 1;
    return 1;
}

int CSsScreenLayer::StepFade(SsFrameTick*) {
    const int32_t step = m_fade.At(kFadeStep);
    const int32_t target = m_fade.At(kFadeTarget);
    const int64_t level = int64_t(m_fade.At(kFadeLevel)) + step;
    if (step == 0 || (step > 0 && level >= target) || (step < 0 && level <= target)) {
        m_fade.At(kFadeLevel) = target;
        m_fade.Type() = 0;
        m_fade.Active() = 0;
        return 1;
    }
    m_fade.At(kFadeLevel) = int32_t(level);
    return 0;
}

int CSsScreenLayer::StartQuake(int type, int amplitude, int, int prepareOnly) {
    if (amplitude <= 0 || prepareOnly == 1) return 1;
    if (amplitude > kMaxAmplitude) amplitude = kMaxAmplitude;
    m_quake.Clear();
    const int a = amplitude;
    SsLayerTrack& q = m_quake;
    auto axis = [&q](int word, int32_t amplitude16, int32_t speed, int32_t decay) {
        q.At(kAmplitude + word) = amplitude16;
        q.At(kSpeed + word) = speed;
        q.At(kAmplitudeDecay + word) = decay;
    };
    if (type == 0) {
        axis(0, SsFixed(a), int32_t(int64_t(a) * 0x30000 / 4), SsFixed(a) / 20);
    } else if (type == 1) {
        axis(4, SsFixed(a), int32_t(int64_t(a) * 0x30000 / 4), SsFixed(a) / 20);
    } else if (type == 2) {
        const int b = 3 * a / 4;
        axis(4, SsFixed(a), SsFixed(a) / 2, SsFixed(a) / 20);
        axis(0, SsFixed(b), SsFixed(b) / 2, SsFixed(b) / 15);
    }
    q.At(kStartWords) = q.At(kAmplitude);
    q.At(kStartWords + 4) = q.At(kAmplitude + 4);
    q.Type() = type;
    q.Active() = 1;
    return 1;
}

int CSsScreenLayer::StepQuake(SsFrameTick* tick) {
    SsLayerTrack& q = m_quake;
    bool over = false;
    bool moving = false;
    for (int word : {0, 4}) {
        const int32_t speed = q.At(kSpeed + word);
        const int64_t offset = int64_t(q.At(kOffset + word)) + speed;
        q.At(kOffset + word) = int32_t(offset);
        const int32_t amplitude = q.At(kAmplitude + word);
        if ((speed > 0 && offset > amplitude) || (speed < 0 && offset < -int64_t(amplitude))) {
            q.At(kAmplitude + word) = int32_t(int64_t(amplitude) - q.At(kAmplitudeDecay + word));
            q.At(kSpeed + word) = int32_t(0u - uint32_t(speed));
        }
        if (speed != 0) {
            moving = true;
            if (q.At(kAmplitude + word) <= 0) over = true;
        }
    }
    // A block in which no axis moves (another type, or one loaded so) would
    // shake nothing for ever: it ends as well.
    if (over || !moving) {
        q.Clear();
        SetPositionEx(0, 0, 1);
        return 1;
    }
    SetPositionEx(q.At(kOffset) >> 16, q.At(kOffset + 4) >> 16, tick->onTime);
    return 0;
}
