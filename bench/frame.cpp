// One frame of the layer manager, as the script tick runs it (the tree's
// update, then RenderFrame): a typical scene of a full-screen background,
// two characters with per-pixel alpha and one picture fading in and out
// over them, and the same scene standing still. Both are measured against a
// memcpy of the 1280 x 720 frame in the same run and as a share of the
// 16.7-ms frame of 60 frames a second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "frame_medians.h"
#include "data/config_manager.h"
#include "graphics/blit_tables.h"
#include "graphics/graphics.h"
#include "graphics/surface.h"
#include "graphics/surface_manager.h"
#include "layers/base_layer.h"
#include "layers/layer_manager.h"
#include "layers/screen_layer.h"
#include "script/host.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// Pictures by name: "BG" opaque, "CHARA" and "CHARB" 400 x 600 with an
// alpha edge, "PICTURE" 480 x 270 opaque.
int LoadPicture(CGsSurface* s, const char* name, int) {
    const std::string n = name;
    const bool background = n == "BG";
    const bool character = n == "CHARA" || n == "CHARB";
    const int w = background ? kWidth : character ? 400 : 480;
    const int h = background ? kHeight : character ? 600 : 270;
    if (!s->Create(w, h, 32)) return 0;
    const uint32_t seed = uint32_t(n.size() * 37 + uint8_t(n.back()));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t rgb = (uint32_t(x) * 7u + uint32_t(y) * 13u + seed * 101u) * 0x010203u & 0x00FFFFFF;
            const int edge = std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y));
            const uint32_t alpha = !character || edge >= 32 ? 255 : uint32_t(edge * 8);
            s->SetPixel(x, y, (alpha << 24) | rgb);
        }
    return 1;
}

struct Scene {
    explicit Scene(bool fading) {
        GsBuildTables();
        CSsConfigManager::GetInstance()->GetSettings().EffectSpeed = 2;
        CSsConfigManager::GetInstance()->GetSettings().ScreenEffect = 1;
        m = CSsLayerManager::GetInstance();
        m->InitScreen(nullptr);
        CSsSurfaceManager::GetInstance()->SetLoader(LoadPicture);
        Show(10, 0, "BG", 0, 0, 100, 0);
        Show(11, 1, "CHARA", 160, 120, 20, kSsDrawSourceAlpha);
        Show(12, 2, "CHARB", 720, 120, 19, kSsDrawSourceAlpha);
        Show(13, 3, "PICTURE", 400, 225, 10, 0);
        if (fading) m->StartLayerTransition(13, 6, 1000, kSsStartRepeat, 0, nullptr);
        m->RenderFrame(1);
    }
    ~Scene() { CSsLayerManager::DeleteInstance(); }

    void Show(int layer, int slot, const char* name, int x, int y, int priority, int drawFlags) {
        m->LoadSlotSurface(name, slot, 0);
        m->BindLayerSurfaceFit(slot, layer);
        m->SetLayerDrawFlags(layer, drawFlags);
        m->SetLayerProperty(layer, kSsPropBlitFlags, drawFlags ? 1 : 0, 0);
        m->SetLayerPosition(layer, x, y);
        m->SetLayerProperty(layer, kSsPropPriority, priority, 0);
        m->SetLayerProperty(layer, kSsPropVisible, 1, 0);
    }
    // One tick's work after the script: the tree's update, then the frame.
    void Frame() {
        SsFrameTick tick;
        tick.onTime = 1;
        tick.oddFrame = (++frames) & 1;
        m->GetScreenLayer()->UpdateTree(&tick);
        m->RenderFrame(0);
    }

    CSsLayerManager* m = nullptr;
    int frames = 0;
};

void BM_TransitionFrame(benchmark::State& state) {
    Scene scene(true);
    for (auto _ : state) {
        scene.Frame();
        benchmark::DoNotOptimize(scene.m->GetScreenLayer()->GetBufferSurface()->GetBits());
    }
}
BENCHMARK(BM_TransitionFrame)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(7)->ReportAggregatesOnly(true);

void BM_StillFrame(benchmark::State& state) {
    Scene scene(false);
    for (auto _ : state) {
        scene.Frame();
        benchmark::DoNotOptimize(scene.m->GetScreenLayer()->GetBufferSurface()->GetBits());
    }
}
BENCHMARK(BM_StillFrame)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(7)->ReportAggregatesOnly(true);

void BM_MemcpyFrame(benchmark::State& state) { bench::MemcpyFrame(state); }
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(7)->ReportAggregatesOnly(true);

// Prints the figures at the end.
class FrameReporter : public bench::MedianReporter {
public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double copy = Time("BM_MemcpyFrame");
        std::fflush(stdout);
        const char* times = bench::kTimes;
        const struct {
            const char* label;
            const char* bench;
        } rows[] = {{"transition frame", "BM_TransitionFrame"}, {"still frame", "BM_StillFrame"}};
        for (const auto& row : rows) {
            const double us = Time(row.bench);
            if (us <= 0 || copy <= 0) continue;
            std::printf("%s: %.4f ms, %.4f %s memcpy of the frame, %.3f %% of the 16.7-ms frame\n", row.label,
                        us / 1000.0, us / copy, times, us / 16667.0 * 100.0);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    GsStartPixelEngine();  // the blits and copies in the forms the game runs
    benchmark::Initialize(&argc, argv);
    FrameReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
