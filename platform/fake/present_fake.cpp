// The fake presenter back end: textures are plain pixel arrays; a stretch
// records its source and destination, a present makes the source's pixels
// the last frame; device loss is injected by the test. The pixels of a
// stretch are read from its texture at the present (one frame buffer, not
// two), unless the texture is locked or destroyed before it. A stretch of
// the whole texture is presented by trading the texture's pixels for the
// last frame's buffer, with no copy: a lock, as a streaming texture's lock,
// gives pixels to be written over, not the old ones.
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

// The pending stretch's pixels copied out of its texture (before the
// texture changes or goes).
void KeepPending(const Texture* t) {
    FakeState& f = F();
    if (f.pendingTexture == nullptr || f.pendingTexture != t) return;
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
        return t;
    }
    void DestroyTexture(Texture* t) override {
        KeepPending(t);
        delete t;
    }
    bool Lock(Texture* t, void** bits, int* pitch) override {
        if (t->locked) return false;
        KeepPending(t);
        t->locked = true;
        *bits = t->pixels.data();
        *pitch = t->width * 4;
        return true;
    }
    void Unlock(Texture* t) override { t->locked = false; }
    void Clear(HWND, uint32_t) override {}
    void Stretch(HWND hwnd, Texture* t, const RECT& source, const RECT& dst, int backWidth,
                 int backHeight, bool) override {
        FakeState& f = F();
        int cw = 0, ch = 0;
        gs::win::CurrentBackend()->GetSize(gs::win::BackendIdOf(hwnd), &cw, &ch);
        int ow = cw * f.scale, oh = ch * f.scale;
        auto sx = [&](LONG v) { return static_cast<LONG>(static_cast<int64_t>(v) * ow / backWidth); };
        auto sy = [&](LONG v) { return static_cast<LONG>(static_cast<int64_t>(v) * oh / backHeight); };
        f.pendingDst = {sx(dst.left), sy(dst.top), sx(dst.right), sy(dst.bottom)};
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
                f.last.swap(t->pixels);
                if (t->pixels.size() != size) t->pixels.assign(size, 0);
            } else {
                CopyRows(t, s, &f.last);
            }
        }
        else if (!f.pendingIsLast)
            f.last = f.pending;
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

}  // namespace gsfake
