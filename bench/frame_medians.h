// What the frame benchmarks share: a memcpy of the 1280 x 720 frame as the
// baseline, and a reporter that keeps the median CPU time of each benchmark
// (the machine is shared: single runs vary) for the figures printed at the
// end.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace bench {

constexpr int kFrameWidth = 1280;
constexpr int kFrameHeight = 720;

// The multiplication sign as UTF-8 bytes: engine sources' literals are cp932.
inline const char* const kTimes = "\xC3\x97";

inline void MemcpyFrame(benchmark::State& state) {
    std::vector<uint8_t> from(size_t(kFrameWidth) * kFrameHeight * 4, 0x5A), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.aggregate_name == "median") m_time[r.run_name.function_name] = r.GetAdjustedCPUTime();
    }

protected:
    // The median CPU time of the benchmark in its unit; 0 when it did not run.
    double Time(const std::string& name) const {
        auto it = m_time.find(name);
        return it == m_time.end() ? 0.0 : it->second;
    }

private:
    std::map<std::string, double> m_time;
};

}  // namespace bench
