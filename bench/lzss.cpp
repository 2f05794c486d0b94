// LZSS throughput on 1 MiB of mixed data (half text-like, half image-like),
// in MB/s and as a ratio against memcpy of the same bytes in the same run
// ("x_memcpy": how many times longer than the copy one pass takes).
#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "data/lzss.h"
#include "graphics/graphics.h"

namespace {

// Wall-clock seconds (<chrono> does not build with the engine's charset).
double Now() {
    std::timespec ts;
    std::timespec_get(&ts, TIME_UTC);
    // Only differences between two calls are of use. At present-day values a double resolves about
    // 0.24 microseconds, so short work has to be timed over many passes.
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

constexpr size_t kSize = 1 << 20;

// Built once on first use from a fixed seed, so all the benchmarks and all runs work on the same
// bytes.
const std::vector<uint8_t>& MixedData() {
    static const std::vector<uint8_t> data = [] {
        std::vector<uint8_t> d;
        d.reserve(kSize);
        std::mt19937 rng(2024);
        static const char* words[] = {"the ",   "message ", "window ", "\x81\x40", "\x82\xa0\x82\xa2",
                                      "shows ", "text ",    "\r\n",    "#N1 ",     "\x83\x41\x83\x43"};
        while (d.size() < kSize / 2) {
            // The 10 must match the number of words in the table. The last word may run past the
            // half, and the resize after the loop cuts it off there, even inside a double-byte
            // character.
            const char* w = words[rng() % 10];
            d.insert(d.end(), w, w + std::strlen(w));
        }
        d.resize(kSize / 2);
        // 32-bit pixels: soft gradients with noise and flat runs, alpha 255.
        for (size_t i = 0; d.size() < kSize; ++i) {
            const size_t x = i % 256, y = i / 256;
            // One band of 16 rows in every 48 is flat: rows 0 to 15, 48 to 63 and so on. These
            // give the encoder long repeats, while the noise in the other rows breaks matches up.
            const bool flat = (y / 16) % 3 == 0;
            d.push_back(static_cast<uint8_t>(flat ? 40 : x / 2 + rng() % 4));
            d.push_back(static_cast<uint8_t>(flat ? 80 : y + rng() % 4));
            d.push_back(static_cast<uint8_t>(flat ? 120 : (x + y) / 3));
            d.push_back(0xFF);
        }
        d.resize(kSize);
        return d;
    }();
    return data;
}

// Encoded once and shared by both decode benchmarks, so they read identical input. The buffer
// starts at the worst-case size and is then cut to the length Encode returned.
const std::vector<uint8_t>& Packed() {
    static const std::vector<uint8_t> packed = [] {
        const auto& in = MixedData();
        std::vector<uint8_t> out(CGsLZSS::MaxPackedSize(in.size()));
        std::unique_ptr<CGsLZSS> codec(new CGsLZSS);
        int n = codec->Encode(in.data(), out.data(), static_cast<int>(in.size()), static_cast<int>(out.size()));
        out.resize(static_cast<size_t>(n));
        return out;
    }();
    return packed;
}

// Seconds per memcpy of the 1 MiB, measured now (the best of a few rounds).
double MemcpySeconds() {
    const auto& in = MixedData();
    std::vector<uint8_t> out(in.size());
    double best = 1e9;
    // Other load on the machine can only lengthen a round, so the smallest average is kept: of 60,
    // 55 and 80 microseconds, 55.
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

// Runs the timed loop and adds the figures. Besides the library's timer it takes wall-clock time
// itself, to compare with MemcpySeconds, which uses the same clock.
template <typename Body>
void Measure(benchmark::State& state, Body body) {
    const double t0 = Now();
    for (auto _ : state) body();
    const double perPass = (Now() - t0) / static_cast<double>(state.iterations());
    // Counts unpacked bytes for decoding and encoding alike, so the MB/s figures of all the
    // benchmarks compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kSize));
    // The baseline is taken after the loop, when the library's timer has stopped. A pass of 1.2 ms
    // against a copy of 0.06 ms gives 20.
    state.counters["x_memcpy"] = perPass / MemcpySeconds();
}

// Times the same copy as the baseline, so its x_memcpy should come out near 1; a value far from
// that shows a disturbed run.
void BM_Memcpy(benchmark::State& state) {
    const auto& in = MixedData();
    std::vector<uint8_t> out(in.size());
    Measure(state, [&] {
        std::memcpy(out.data(), in.data(), in.size());
        benchmark::ClobberMemory();
    });
}

void BM_LzssDecode(benchmark::State& state) {
    const auto& packed = Packed();
    // The buffer and the codec are made once, outside the timed loop, and reused by each pass.
    std::vector<uint8_t> out(kSize);
    std::unique_ptr<CGsLZSS> codec(new CGsLZSS);
    Measure(state, [&] {
        codec->Decode(packed.data(), out.data(), static_cast<int>(packed.size()), static_cast<int>(out.size()));
        benchmark::DoNotOptimize(out.data());
    });
    // Packed size as a share of the unpacked: 524,288 bytes would give 0.5.
    state.counters["ratio_packed"] = static_cast<double>(packed.size()) / kSize;
}

// The exact decode the file readers use.
void BM_LzssDecodeExact(benchmark::State& state) {
    const auto& packed = Packed();
    std::vector<uint8_t> out(kSize);
    Measure(state, [&] {
        // Needs no codec object. Handing over the result as well as the buffer keeps the compiler
        // from dropping the call.
        benchmark::DoNotOptimize(CGsLZSS::DecodeExact(packed.data(), packed.size(), out.data(), out.size()));
        benchmark::DoNotOptimize(out.data());
    });
    state.counters["ratio_packed"] = static_cast<double>(packed.size()) / kSize;
}

void BM_LzssEncode(benchmark::State& state) {
    const auto& in = MixedData();
    // Sized for the worst case, so that data that packs badly still fits.
    std::vector<uint8_t> out(CGsLZSS::MaxPackedSize(in.size()));
    std::unique_ptr<CGsLZSS> codec(new CGsLZSS);
    Measure(state, [&] {
        int n = codec->Encode(in.data(), out.data(), static_cast<int>(in.size()), static_cast<int>(out.size()));
        benchmark::DoNotOptimize(n);
    });
}

}  // namespace

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LzssDecode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LzssDecodeExact)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LzssEncode)->Unit(benchmark::kMillisecond);
int main(int argc, char** argv) {
    GsStartPixelEngine();  // the blits and copies in the forms the game runs
    benchmark::Initialize(&argc, argv);
    // Initialize takes out the flags it knows; anything left over is reported and ends the program
    // before a benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
