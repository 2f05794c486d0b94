// The save thumbnail: resampling the 1280 x 720 frame to 142 x 80 by area
// averaging, against a plain copy of the same frame as the baseline.
#include <benchmark/benchmark.h>

#include "graphics/graphics.h"
#include "graphics/surface.h"

namespace {

void FillFrame(CGsSurface& s) {
    s.Create(1280, 720, 32);
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x) s.SetPixel(x, y, 0xFF000000u | (x * 7u + y * 13u) * 0x010101u);
}

void BM_CopyFrame(benchmark::State& state) {
    CGsSurface frame, copy;
    FillFrame(frame);
    copy.Create(1280, 720, 32);
    for (auto _ : state) {
        copy.BltAt(0, 0, &frame, nullptr, nullptr);
        benchmark::DoNotOptimize(copy.GetBits());
    }
}
BENCHMARK(BM_CopyFrame)->Unit(benchmark::kMillisecond);

void BM_ResampleThumbnail(benchmark::State& state) {
    CGsSurface frame, thumb;
    FillFrame(frame);
    for (auto _ : state) {
        thumb.Create(1280, 720, 32);
        thumb.BltAt(0, 0, &frame, nullptr, nullptr);
        thumb.Resample(142, 80);
        benchmark::DoNotOptimize(thumb.GetBits());
    }
}
BENCHMARK(BM_ResampleThumbnail)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    GsStartPixelEngine();  // the blits and copies in the forms the game runs
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
