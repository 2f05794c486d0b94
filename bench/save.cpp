// Saving and loading a full game state: 1,022 layers on surface slots with
// running tracks, 48 named slots, every sound record, every per-save
// variable. A quick save (fresh thumbnail and blocks on the main thread,
// the packing and the file write in flight timed beside it), the load of
// its file (read, unpack, the layer state restored), the thumbnail alone
// and a survey of 103 slots, beside an LZSS encode of the save's raw bytes
// in the same run and as a share of the 16.7-ms frame. The saves go to a
// scratch folder of the seam's sandbox.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frame_medians.h"
#include "data/config_manager.h"
#include "data/local_data_body.h"
#include "data/lzss.h"
#include "graphics/blit_tables.h"
#include "graphics/graphics.h"
#include "graphics/surface.h"
#include "graphics/surface_manager.h"
#include "gsfake/fake.h"
#include "layers/base_layer.h"
#include "layers/layer_manager.h"
#include "script/host.h"
#include "script/script_bin.h"
#include "script/script_data.h"
#include "sound/script_sound.h"

namespace {

int LoadPicture(CGsSurface* s, const char* name, int) {
    const std::string n = name;
    const int w = n == "BG" ? 1280 : 64, h = n == "BG" ? 720 : 64;
    if (!s->Create(w, h, 32)) return 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s->SetPixel(x, y, 0xFF000000u | uint32_t(x * 7 + y * 13 + int(n.size())) * 0x010203u);
    return 1;
}

gsfake::Fake::Config RealClock() {
    gsfake::Fake::Config c;
    c.virtualClock = false;
    return c;
}

struct State {
    State() : fake(RealClock()) {
        GsBuildTables();
        CSsConfigManager::GetInstance()->Init();
        m = CSsLayerManager::GetInstance();
        m->InitScreen(nullptr);
        CSsSurfaceManager::GetInstance()->SetLoader(LoadPicture);
        host.SetData(&data);
        context = std::make_unique<CSsScriptBin>(&host);
        host.SetContext(0, context.get());
        m->LoadSlotSurface("BG", 0, 0);
        for (int slot = 2; slot < 50; ++slot) m->LoadSlotSurface(("PIC" + std::to_string(slot)).c_str(), slot, 0);
        for (int layer = 0; layer < 1022; ++layer) {
            m->BindLayerSurfaceFit(layer == 0 ? 0 : 2 + layer % 48, layer);
            m->SetLayerPosition(layer, layer % 1200, layer % 700);
            m->SetLayerProperty(layer, kSsPropVisible, 1, 0);
            m->StartLayerTransition(layer, 6, 100000, kSsStartRepeat, 0, nullptr);
        }
        for (int i = 0; i < 10000; ++i) data.SetIntVar(SS_BANK_INT, i, i * 31 + 7);
        for (int i = 0; i < 500; ++i)
            data.SetStringVar(SS_BANK_STR, i, ("per-save text number " + std::to_string(i)).c_str());
        for (int c = 0; c < 90; ++c) host.GetSoundCtrl()->SetChannel(0, c % 30, "bgm01", 0, 1, 0, 0);
        m->RenderFrame(1);
    }
    ~State() {
        host.SetContext(0, nullptr);
        CSsLayerManager::DeleteInstance();
        CSsConfigManager::DeleteInstance();
    }
    gsfake::Fake fake;
    CSsLayerManager* m = nullptr;
    CSsScript host;
    CSsScriptData data;
    std::unique_ptr<CSsScriptBin> context;
};

State& Shared() {
    static State* s = new State;
    return *s;
}

// The quick save's part on the main thread: the body and thumbnail built
// and the write queued; the write itself is waited for outside the timing.
void BM_QuickSave(benchmark::State& state) {
    State& s = Shared();
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.host.StartSave(100, 0, 0));
        state.PauseTiming();
        s.host.DeliverSaves(true);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_QuickSave)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);

// The write in flight on its own: from the queued write to its end (wall
// time, since the main thread only waits).
void BM_QuickSaveWrite(benchmark::State& state) {
    State& s = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        s.host.StartSave(100, 0, 0);
        state.ResumeTiming();
        s.host.DeliverSaves(true);
    }
}
BENCHMARK(BM_QuickSaveWrite)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

void BM_LoadSave(benchmark::State& state) {
    State& s = Shared();
    s.host.SaveSlot(100, 0);
    for (auto _ : state) {
        CSsLocalDataBody body;
        CSsConfigManager::GetInstance()->LoadLocalData(&body, 100);
        const SsLocalDataBlock* layers = body.GetBlock(2);
        if (layers) s.m->LoadState(layers->data.get(), layers->size);
        if (const SsLocalDataBlock* sound = body.GetBlock(1))
            s.host.GetSoundCtrl()->ReadBlock(sound->data.get(), size_t(sound->size));
        benchmark::DoNotOptimize(body.GetBlockCount());
    }
}
BENCHMARK(BM_LoadSave)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_Thumbnail(benchmark::State& state) {
    State& s = Shared();
    CSsLocalDataBody body;
    for (auto _ : state) {
        s.host.MakeThumbnail(&body, 1);
        benchmark::DoNotOptimize(body.GetThumbnailSize());
    }
}
BENCHMARK(BM_Thumbnail)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_Survey(benchmark::State& state) {
    State& s = Shared();
    CSsLocalDataBody body;
    s.host.SaveSlot(100, 0);
    CSsConfigManager::GetInstance()->LoadLocalData(&body, 100);
    for (int slot = 0; slot < 103; ++slot) CSsConfigManager::GetInstance()->SaveLocalData(&body, slot);
    for (auto _ : state) {
        s.host.SurveySlots();
        benchmark::DoNotOptimize(s.host.newestSlot);
    }
}
BENCHMARK(BM_Survey)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_EncodeRaw(benchmark::State& state) {
    State& s = Shared();
    CSsLocalDataBody body;
    s.host.BuildSaveBlocks(&body);
    std::vector<uint8_t> raw;
    for (int i = 0; i < body.GetBlockCount(); ++i) {
        const SsLocalDataBlock* b = body.GetBlock(i);
        raw.insert(raw.end(), b->data.get(), b->data.get() + b->size);
    }
    std::vector<uint8_t> packed(CGsLZSS::MaxPackedSize(raw.size()));
    for (auto _ : state) {
        std::unique_ptr<CGsLZSS> codec(new CGsLZSS);
        benchmark::DoNotOptimize(codec->Encode(raw.data(), packed.data(), int(raw.size()), int(packed.size())));
    }
}
BENCHMARK(BM_EncodeRaw)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);

class SaveReporter : public bench::MedianReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        MedianReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.aggregate_name == "median") m_real[r.run_name.function_name] = r.GetAdjustedRealTime();
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        const double encode = Time("BM_EncodeRaw");
        std::fflush(stdout);
        const double quick = Time("BM_QuickSave");
        const auto write = m_real.find("BM_QuickSaveWrite");
        if (quick > 0 && encode > 0 && write != m_real.end())
            std::printf(
                "quick save: %.3f ms on the main thread (+ %.3f ms write in flight), %.3f %s the LZSS encode "
                "of the raw bytes, %.3f frames of 16.7 ms\n",
                quick, write->second, quick / encode, bench::kTimes, quick / 16.667);
        const struct {
            const char* label;
            const char* bench;
        } rows[] = {{"load", "BM_LoadSave"}, {"thumbnail", "BM_Thumbnail"}, {"survey of 103 slots", "BM_Survey"}};
        for (const auto& row : rows) {
            const double ms = Time(row.bench);
            if (ms <= 0 || encode <= 0) continue;
            std::printf("%s: %.3f ms, %.3f %s the LZSS encode of the raw bytes, %.3f frames of 16.7 ms\n", row.label,
                        ms, ms / encode, bench::kTimes, ms / 16.667);
        }
    }

private:
    std::map<std::string, double> m_real;  // median wall times
};

}  // namespace

int main(int argc, char** argv) {
    GsStartPixelEngine();  // the blits and copies in the forms the game runs
    benchmark::Initialize(&argc, argv);
    SaveReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
