// Weather over a scene, as the script tick runs it: a full-screen opaque
// background and 448 falling particles of every variant, measured after 600
// warm-up frames. A frame (the tree's update, then RenderFrame (0)) and the
// particle steps alone are set against a whole redraw of the same scene
// (RenderFrame (1)) in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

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
#include "win32/crt.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kParticles = 448;
constexpr int kFirstParticle = 320;
constexpr int kWarmUp = 600;
constexpr int kMeasured = 120;

// "BG" opaque; "SYSWEATHER" a 480 x 600 sheet of soft round cells.
int LoadPicture(CGsSurface* s, const char* name, int) {
    const bool sheet = std::strcmp(name, "SYSWEATHER") == 0;
    const int w = sheet ? 480 : kWidth, h = sheet ? 600 : kHeight;
    if (!s->Create(w, h, 32)) return 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t alpha = 255;
            if (sheet) {
                const int dx = x % 16 - 8, dy = y % 16 - 8;
                const int d = dx * dx + dy * dy;
                alpha = d < 64 ? uint32_t(255 - d * 3) : 0;
            }
            const uint32_t rgb = (uint32_t(x) * 7u + uint32_t(y) * 13u) * 0x010203u & 0x00FFFFFF;
            s->SetPixel(x, y, (alpha << 24) | rgb);
        }
    return 1;
}

struct Scene {
    Scene() {
        GsBuildTables();
        GsSrand(1);
        SsSettings& settings = CSsConfigManager::GetInstance()->GetSettings();
        settings.EffectSpeed = 2;
        settings.ScreenEffect = 1;
        settings.MotionEffect = 1;
        m = CSsLayerManager::GetInstance();
        m->InitScreen(nullptr);
        CSsSurfaceManager::GetInstance()->SetLoader(LoadPicture);
        m->LoadSlotSurface("BG", 0, 0);
        m->BindLayerSurfaceFit(0, 10);
        m->SetLayerProperty(10, kSsPropPriority, 3000, 0);
        m->SetLayerProperty(10, kSsPropVisible, 1, 0);
        const RECT screen{0, 0, kWidth, kHeight};
        m->StartWeather(kParticles, 1, 2100, 2400, 0x01, 7, &screen);
        for (int i = 0; i < kWarmUp; ++i) Frame();
    }
    ~Scene() { CSsLayerManager::DeleteInstance(); }

    SsFrameTick NextTick() {
        SsFrameTick tick;
        tick.onTime = 1;
        tick.oddFrame = (++frames) & 1;
        tick.thirdFrame = frames % 3 == 0;
        return tick;
    }
    // One tick's work after the script: the tree's update, then the frame.
    void Frame() {
        SsFrameTick tick = NextTick();
        m->GetScreenLayer()->UpdateTree(&tick);
        m->RenderFrame(0);
    }
    // The particles' steps of one frame, nothing drawn.
    void Steps() {
        SsFrameTick tick = NextTick();
        for (int i = kFirstParticle; i < kFirstParticle + kParticles; ++i) m->GetLayer(i)->StepParticle(&tick);
    }

    CSsLayerManager* m = nullptr;
    int frames = 0;
};

void BM_WeatherFrame(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        scene.Frame();
        benchmark::DoNotOptimize(scene.m->GetScreenLayer()->GetBufferSurface()->GetBits());
    }
}
BENCHMARK(BM_WeatherFrame)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kMeasured)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_ParticleSteps(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        scene.Steps();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ParticleSteps)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kMeasured)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_WholeRedraw(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        scene.m->RenderFrame(1);
        benchmark::DoNotOptimize(scene.m->GetScreenLayer()->GetBufferSurface()->GetBits());
    }
}
BENCHMARK(BM_WholeRedraw)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kMeasured)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Prints the figures at the end.
class WeatherReporter : public bench::MedianReporter {
public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double whole = Time("BM_WholeRedraw");
        std::fflush(stdout);
        const struct {
            const char* label;
            const char* bench;
        } rows[] = {{"weather frame", "BM_WeatherFrame"}, {"particle steps", "BM_ParticleSteps"}};
        for (const auto& row : rows) {
            const double us = Time(row.bench);
            if (us <= 0 || whole <= 0) continue;
            std::printf("%s: %.3f %s whole redraw\n", row.label, us / whole, bench::kTimes);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    GsStartPixelEngine();  // the blits and copies in the forms the game runs
    benchmark::Initialize(&argc, argv);
    WeatherReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
