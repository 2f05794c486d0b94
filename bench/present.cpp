// One presented frame of the 1280x720 game image on the software renderer
// (SDL's dummy video driver): Clear, DrawSurface (row copy into the
// temporary surface, stretch into the back buffer) and Present, at the game
// size and letterboxed into 1920x1080, as a ratio against memcpy of the
// frame in the same run ("x_memcpy": how many times longer than the copy one
// frame takes).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <vector>

#include "graphics/d3d9_device.h"
#include "graphics/graphics.h"
#include "graphics/surface.h"
#include "win32/window.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr size_t kBytes = static_cast<size_t>(kWidth) * kHeight * 4;

// Wall-clock seconds (<chrono> does not build with the engine's charset).
double Now() {
    std::timespec ts;
    std::timespec_get(&ts, TIME_UTC);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Seconds per memcpy of one frame, measured now (the best of a few rounds).
double MemcpySeconds() {
    std::vector<uint8_t> in(kBytes, 0x5A), out(kBytes);
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        const int reps = 50;
        const double t0 = Now();
        for (int i = 0; i < reps; ++i) {
            std::memcpy(out.data(), in.data(), in.size());
            benchmark::ClobberMemory();
        }
        best = std::min(best, (Now() - t0) / reps);
    }
    return best;
}

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

void BM_Present(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    static bool registered = [] {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &Proc;
        wc.lpszClassName = "BenchPresent";
        return RegisterClassExA(&wc) != 0;
    }();
    (void)registered;
    auto* graphics = new CGsGraphics;  // deleted by its Release
    graphics->Init();
    CGsSurface frame(0);
    frame.Create(kWidth, kHeight, 32);
    auto* px = reinterpret_cast<uint32_t*>(frame.GetBits());
    for (size_t i = 0; i < static_cast<size_t>(kWidth) * kHeight; ++i)
        px[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    HWND hwnd =
        CreateWindowExA(0, "BenchPresent", "bench", WS_POPUP, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
    CGsD3D9Device* d = CGsD3D9Device::GetInstance();
    if (!hwnd || !d->Init(hwnd, kWidth, kHeight) || !d->CreateTemporarySurface(kWidth, kHeight) ||
        (width != kWidth && !d->Resize(1, 0, width, height))) {
        state.SkipWithError("no presenter");
        CGsD3D9Device::DeleteInstance();
        graphics->Release();
        return;
    }
    const double t0 = Now();
    for (auto _ : state) {
        d->Clear();
        d->DrawSurface(&frame);
        d->Present();
    }
    const double perFrame = (Now() - t0) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBytes));
    state.counters["x_memcpy"] = perFrame / MemcpySeconds();
    CGsD3D9Device::DeleteInstance();
    DestroyWindow(hwnd);
    graphics->Release();
}

void BM_Memcpy(benchmark::State& state) {
    std::vector<uint8_t> in(kBytes, 0x5A), out(kBytes);
    const double t0 = Now();
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), in.size());
        benchmark::ClobberMemory();
    }
    const double perPass = (Now() - t0) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBytes));
    state.counters["x_memcpy"] = perPass / MemcpySeconds();
}

}  // namespace

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Present)->Args({kWidth, kHeight})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    GsStartPixelEngine();  // the blits and copies in the forms the game runs
    // Headless and on the software renderer unless the caller chose.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
