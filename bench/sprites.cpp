// The sprite tree's frame: a 1280 x 720 scene of a full-screen background
// and 15 pictures of 300 x 400 with per-pixel alpha, one of which moves by a
// few pixels each frame. The incremental frame (only the changed cells
// redrawn) is measured against a whole redraw of the same scene and against
// a memcpy of the frame, in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frame_medians.h"
#include "graphics/graphics.h"
#include "graphics/surface.h"
#include "layers/surface_sprite.h"
#include "layers/tracking_sprite.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

std::unique_ptr<CGsSurface> Picture(int w, int h, uint32_t seed, bool opaque) {
    auto s = std::make_unique<CGsSurface>(0);
    s->Create(w, h, 32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t rgb = (uint32_t(x) * 7u + uint32_t(y) * 13u + seed * 101u) * 0x010203u & 0x00FFFFFF;
            // An opaque middle fading out towards the edges, as a character picture.
            int edge = std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y));
            uint32_t alpha = opaque ? 255 : edge >= 32 ? 255 : uint32_t(edge * 8);
            s->SetPixel(x, y, (alpha << 24) | rgb);
        }
    return s;
}

struct Scene {
    Scene() : buffer(1) {
        root.Attach(nullptr, &buffer, kWidth, kHeight);
        root.SetVisible(1);
        background = Picture(kWidth, kHeight, 1, true);
        auto bg = std::make_unique<CGsSurfaceSprite>(&root, background.get());
        bg->SetPriority(100);
        bg->SetVisible(1);
        sprites.push_back(std::move(bg));
        GsBlitParam alpha;
        alpha.flags = 0x21;  // per-pixel alpha
        for (int i = 0; i < 15; ++i) {
            pictures.push_back(Picture(300, 400, 2 + i, false));
            auto s = std::make_unique<CGsSurfaceSprite>(&root, pictures.back().get());
            s->SetBlitParam(&alpha, 1);
            s->SetPosition((i % 5) * 245, (i / 5) * 160);
            s->SetPriority(15 - i);
            s->SetVisible(1);
            sprites.push_back(std::move(s));
        }
        Redraw(1);
    }
    void Redraw(int full) {
        GsRedrawTarget record;
        record.sourceDC = buffer.GetDC();
        root.Redraw(kWidth, kHeight, record, full);
    }
    // One picture in the middle of the scene moves by a few pixels.
    void Move() {
        CGsSurfaceSprite* s = sprites[8].get();
        step = -step;
        s->SetPosition(s->GetX() + step, s->GetY() + step / 2);
    }

    CGsSurface buffer;
    CGsBufferSprite root;
    std::unique_ptr<CGsSurface> background;
    std::vector<std::unique_ptr<CGsSurface>> pictures;
    std::vector<std::unique_ptr<CGsSurfaceSprite>> sprites;
    int step = 4;
};

void BM_IncrementalFrame(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        scene.Move();
        scene.Redraw(0);
        benchmark::DoNotOptimize(scene.buffer.GetBits());
    }
}
BENCHMARK(BM_IncrementalFrame)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(7)->ReportAggregatesOnly(true);

void BM_WholeRedraw(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        scene.Move();
        scene.Redraw(1);
        benchmark::DoNotOptimize(scene.buffer.GetBits());
    }
}
BENCHMARK(BM_WholeRedraw)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(7)->ReportAggregatesOnly(true);

void BM_MemcpyFrame(benchmark::State& state) { bench::MemcpyFrame(state); }
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(7)->ReportAggregatesOnly(true);

// Prints the ratios at the end.
class RatioReporter : public bench::MedianReporter {
public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        double incremental = Time("BM_IncrementalFrame");
        double whole = Time("BM_WholeRedraw");
        double copy = Time("BM_MemcpyFrame");
        std::fflush(stdout);
        const char* times = bench::kTimes;
        if (incremental > 0 && whole > 0)
            std::printf("incremental frame: %.3f %s whole redraw\n", incremental / whole, times);
        if (incremental > 0 && copy > 0)
            std::printf("incremental frame: %.2f %s memcpy of the frame\n", incremental / copy, times);
        if (whole > 0 && copy > 0) std::printf("whole redraw: %.2f %s memcpy of the frame\n", whole / copy, times);
    }
};

}  // namespace

int main(int argc, char** argv) {
    GsStartPixelEngine();  // the blits and copies in the forms the game runs
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
