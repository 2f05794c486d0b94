// The fake presenter back end: textures are plain pixel arrays that keep
// their pixels between locks; a stretch records its source and destination,
// a present makes the source's pixels the last frame; device loss is
// injected by the test. The pixels of a stretch are read from its texture at
// the present (one frame buffer, not two), unless the texture is locked or
// destroyed before it. A frame costs what changed in it: a texture locked
// whole since its last present is presented by trading its pixels for the
// last frame's buffer, with no copy (the texture gets its pixels back from
// the last frame when a later lock or stretch needs them); one presented
// whole again after only some of its rectangles were locked has just those
// copied into the last frame.
#include <algorithm>
#include <vector>

#include "core/present_backend.h"
#include "core/seam.h"
#include "core/window_backend.h"
#include "gsfake/fake_present.h"

namespace gs::present {

struct Texture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    bool locked = false;
    // Locked since the last present that showed the texture whole.
    std::vector<RECT> changed;
    bool changedWhole = true;
    // Made with the texture, so that no frame pays for its pages: the buffer
    // its first trade takes when the one it gets in return is not of its
    // size (none before the first present, or a movie's picture after the
    // movie that opens the game).
    std::vector<uint32_t> spare;
};

namespace {

struct FakeState {
    uint64_t generation = 0;
    bool accelerated = true;
    bool software = true;
    int scale = 1;
    std::vector<uint32_t> pending, last;
    // The stretch's source until the present, or null when `pending` holds
    // its pixels already.
    Texture* pendingTexture = nullptr;
    RECT pendingSource{0, 0, 0, 0};
    bool pendingIsLast = false;  // presented already: `last` holds its pixels
    // The texture `last` shows whole (but for its changed rectangles), and
    // whether its own pixels were traded for the older last frame's, so
    // that `last` holds them.
    Texture* lastTexture = nullptr;
    bool lastOwnsPixels = false;
    int64_t lockedPixels = 0;
    SIZE pendingSize{0, 0}, lastSize{0, 0};
    RECT pendingDst{0, 0, 0, 0}, lastDst{0, 0, 0, 0};
    int presents = 0;
    int resets = 0;
    bool lossPending = false;
    bool lost = false;
    int stillLost = 0;
    int lossPresents = 0;
};

void CopyRows(const Texture* t, const RECT& source, std::vector<uint32_t>* out) {
    out->clear();
    out->reserve(static_cast<size_t>(source.right - source.left) * static_cast<size_t>(source.bottom - source.top));
    for (LONG y = source.top; y < source.bottom; ++y) {
        const uint32_t* row = t->pixels.data() + static_cast<size_t>(y) * t->width;
        out->insert(out->end(), row + source.left, row + source.right);
    }
}

FakeState& F();

// The texture's pixels back from the last frame, where they were traded.
void TakeBackPixels(Texture* t) {
    FakeState& f = F();
    if (!f.lastOwnsPixels || f.lastTexture != t) return;
    t->pixels = f.last;
    f.lastOwnsPixels = false;
}

// The last frame about to show something else: a texture whose pixels it
// holds gets them back (no copy: the buffer is written over next).
void ReleaseLast() {
    FakeState& f = F();
    if (f.lastOwnsPixels && f.lastTexture) f.lastTexture->pixels.swap(f.last);
    f.lastOwnsPixels = false;
    f.lastTexture = nullptr;
}

// The pending stretch's pixels copied out of its texture (before the
// texture changes or goes).
void KeepPending(Texture* t) {
    FakeState& f = F();
    if (f.pendingTexture == nullptr || f.pendingTexture != t) return;
    TakeBackPixels(t);
    CopyRows(t, f.pendingSource, &f.pending);
    f.pendingTexture = nullptr;
}

FakeState& F() {
    static FakeState* state = new FakeState;  // never destroyed, as the back end
    uint64_t generation = gs::seam::FakeGeneration();
    if (state->generation != generation) {
        *state = FakeState();
        state->generation = generation;
    }
    return *state;
}

class FakePresent final : public Backend {
public:
    bool Open(HWND hwnd, bool software) override {
        if (!gs::win::BackendIdOf(hwnd)) return false;
        return software ? F().software : F().accelerated;
    }
    void Close(HWND) override {}
    Texture* CreateTexture(HWND, int width, int height, bool) override {
        auto* t = new Texture;
        t->width = width;
        t->height = height;
        t->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        t->spare = t->pixels;
        return t;
    }
    void DestroyTexture(Texture* t) override {
        KeepPending(t);
        FakeState& f = F();
        if (f.lastTexture == t) {
            f.lastTexture = nullptr;  // `last` keeps the frame shown
            f.lastOwnsPixels = false;
        }
        delete t;
    }
    bool Lock(Texture* t, const RECT* rect, void** bits, int* pitch) override {
        if (t->locked) return false;
        FakeState& f = F();
        KeepPending(t);
        if (rect) {
            TakeBackPixels(t);  // the rest of the texture keeps its pixels
            if (!t->changedWhole) t->changed.push_back(*rect);
            if (t->changed.size() > 256) t->changedWhole = true;
        } else {
            if (f.lastTexture == t) f.lastOwnsPixels = false;  // all of them are written over
            t->changedWhole = true;
        }
        const RECT r = rect ? *rect : RECT{0, 0, t->width, t->height};
        f.lockedPixels += int64_t(r.right - r.left) * (r.bottom - r.top);
        t->locked = true;
        *bits = t->pixels.data() + static_cast<size_t>(r.top) * t->width + r.left;
        *pitch = t->width * 4;
        return true;
    }
    void Unlock(Texture* t) override { t->locked = false; }
    void Clear(HWND, uint32_t) override {}
    void Stretch(HWND hwnd, Texture* t, const RECT& source, const RECT& dst, int backWidth, int backHeight,
                 bool) override {
        FakeState& f = F();
        int cw = 0, ch = 0;
        gs::win::CurrentBackend()->GetSize(gs::win::BackendIdOf(hwnd), &cw, &ch);
        // As the SDL back end draws it: the back buffer fitted into the
        // window's output pixels.
        f.pendingDst = gs::present::FitIntoOutput(dst, backWidth, backHeight, cw * f.scale, ch * f.scale);
        f.pendingSize = {source.right - source.left, source.bottom - source.top};
        f.pending.clear();
        f.pendingTexture = t;
        f.pendingSource = source;
        f.pendingIsLast = false;
    }
    bool Present(HWND) override {
        FakeState& f = F();
        if (f.lossPending) {
            f.lossPending = false;
            f.lost = true;
            f.stillLost = f.lossPresents;
            return false;
        }
        if (f.lost) {
            if (f.stillLost > 0) --f.stillLost;
            return false;
        }
        if (Texture* t = f.pendingTexture; t != nullptr) {
            const RECT& s = f.pendingSource;
            const size_t size = static_cast<size_t>(t->width) * static_cast<size_t>(t->height);
            if (s.left == 0 && s.top == 0 && s.right == t->width && s.bottom == t->height && !t->locked) {
                if (f.lastTexture == t && f.lastOwnsPixels) {
                    // Not locked since it was shown: `last` shows it still.
                } else if (f.lastTexture == t && !t->changedWhole) {
                    for (const RECT& r : t->changed) {
                        for (LONG y = r.top; y < r.bottom; ++y) {
                            const size_t row = static_cast<size_t>(y) * t->width;
                            std::copy(t->pixels.begin() + row + r.left, t->pixels.begin() + row + r.right,
                                      f.last.begin() + row + r.left);
                        }
                    }
                } else {
                    ReleaseLast();
                    f.last.swap(t->pixels);
                    if (t->pixels.size() != size) {
                        if (t->spare.size() != size) t->spare.assign(size, 0);
                        t->pixels.swap(t->spare);
                        std::vector<uint32_t>().swap(t->spare);
                    }
                    f.lastOwnsPixels = true;
                }
                t->changed.clear();
                t->changedWhole = false;
                f.lastTexture = t;
            } else {
                TakeBackPixels(t);
                std::vector<uint32_t> rows;
                CopyRows(t, s, &rows);
                ReleaseLast();
                f.last.swap(rows);
            }
        } else if (!f.pendingIsLast) {
            ReleaseLast();
            f.last = f.pending;
        }
        f.pendingTexture = nullptr;
        f.pending.clear();
        f.pending.shrink_to_fit();
        f.pendingIsLast = true;
        f.lastSize = f.pendingSize;
        f.lastDst = f.pendingDst;
        ++f.presents;
        return true;
    }
    int LostState(HWND) override {
        const FakeState& f = F();
        if (!f.lost) return 0;
        return f.stillLost > 0 ? 1 : 2;
    }
    bool Reset(HWND) override {
        FakeState& f = F();
        if (!f.lost || f.stillLost > 0) return false;
        f.lost = false;
        ++f.resets;
        return true;
    }
};

}  // namespace

Backend* FakeBackend() {
    // Never destroyed: the presenter may outlive static destruction.
    static FakePresent* backend = new FakePresent;
    return backend;
}

}  // namespace gs::present

namespace gsfake {

const std::vector<uint32_t>& LastFrame() { return gs::present::F().last; }
SIZE LastFrameSize() { return gs::present::F().lastSize; }
RECT LastDestination() { return gs::present::F().lastDst; }
int PresentCount() { return gs::present::F().presents; }
void InjectDeviceLost(int presents) {
    auto& f = gs::present::F();
    f.lossPending = true;
    f.lossPresents = std::max(0, presents);
}
void SetRenderers(bool accelerated, bool software) {
    auto& f = gs::present::F();
    f.accelerated = accelerated;
    f.software = software;
}
void SetOutputScale(int scale) { gs::present::F().scale = std::max(1, scale); }
int ResetCount() { return gs::present::F().resets; }
int64_t LockedPixels() { return gs::present::F().lockedPixels; }

}  // namespace gsfake
