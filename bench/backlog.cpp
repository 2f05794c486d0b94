// The backlog view: turning a page (the message window lays the page's
// entries out again into its backlog atlas, then the tree's update and the
// frame that shows only what changed) against a whole redraw of the same
// screen (RenderFrame (1)) in the same run; and the heap a full history
// takes against 256 entries of 596 bytes.
//
// The window stands on the layer manager's screen with the game folder's
// pictures and glyph fonts (the folder of this executable, which the build
// fills), shadow and outline on, over a full history of 4-line entries of
// 26 double-byte characters a line, the view open.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <memory>
#include <string>

#include "frame_medians.h"
#include "window/app_frame.h"
#include "data/config_manager.h"
#include "data/resource_manager.h"
#include "graphics/blit_tables.h"
#include "graphics/graphics.h"
#include "graphics/pixel_env.h"
#include "graphics/surface.h"
#include "layers/layer_manager.h"
#include "layers/screen_layer.h"
#include "message/history.h"
#include "message/message.h"
#include "script/host.h"
#include "win32/resource.h"

namespace {

// 26 double-byte characters.
const char kLine[] = "古い駅のホームに雨が降っていた。ミナは傘を閉じて空を見上げる";

std::string EntryText() {
    std::string text;
    for (int i = 0; i < 4; ++i) text += (i ? "\n" : "") + std::string(kLine);
    return text;
}

void Fill(CSsMessageHistory* history) {
    const std::string text = EntryText();
    for (int i = 0; i < CSsMessageHistory::kEntries; ++i) {
        SsVoiceRecord voice;
        if (i % 2) std::snprintf(voice.name, sizeof voice.name, "MINA%03d", i);
        voice.lineCount = 4;
        history->Add(voice, text.c_str());
    }
}

struct View {
    View() {
        // The blits in the forms the game's window chooses for this processor.
        GsBuildTables();
        CGsPixelEnv::GetInstance()->ReadProcessorFeatures();
        CGsAppFrame::GetFrame()->SetupInstance(GsModuleHandle(), nullptr, nullptr, SW_SHOWNORMAL);
        CSsConfigManager::GetInstance()->Init();
        SsSettings& settings = CSsConfigManager::GetInstance()->m_settings;
        settings.TextShadow = 1;
        settings.TextOutline = 1;
        if (CSsResourceManager::GetInstance()->Init() != 1) return;
        layers = CSsLayerManager::GetInstance();
        layers->InitScreen(nullptr);
        message = std::make_unique<CSsMessage>();
        if (message->Init() != 1 || !message->mainFont.IsLoaded()) return;
        Fill(message->history.get());
        message->ShowWindow(0);
        ok = message->EnterBacklogView() == 1;
        layers->RenderFrame(1);
    }
    ~View() {
        message.reset();
        CSsLayerManager::DeleteInstance();
        CSsResourceManager::DeleteInstance();
        CSsConfigManager::DeleteInstance();
    }
    void Turn() {
        if (older ? !message->BacklogOlderPage() : !message->BacklogNewerPage()) {
            older = !older;
            Turn();
            return;
        }
        SsFrameTick tick;
        tick.onTime = 1;
        layers->GetScreenLayer()->UpdateTree(&tick);
        layers->RenderFrame(0);
    }

    CSsLayerManager* layers = nullptr;
    std::unique_ptr<CSsMessage> message;
    bool ok = false;
    bool older = true;
};

View* g_view = nullptr;

void BM_PageTurn(benchmark::State& state) {
    if (!g_view || !g_view->ok)
        return state.SkipWithError("the game folder's pictures or glyph fonts are not beside the benchmark");
    for (auto _ : state) {
        g_view->Turn();
        benchmark::DoNotOptimize(g_view->layers->GetScreenLayer()->GetBufferSurface()->GetBits());
    }
}
BENCHMARK(BM_PageTurn)->Unit(benchmark::kMicrosecond)->Iterations(100)->Repetitions(7)->ReportAggregatesOnly(true);

void BM_WholeRedraw(benchmark::State& state) {
    if (!g_view || !g_view->ok)
        return state.SkipWithError("the game folder's pictures or glyph fonts are not beside the benchmark");
    for (auto _ : state) {
        g_view->layers->RenderFrame(1);
        benchmark::DoNotOptimize(g_view->layers->GetScreenLayer()->GetBufferSurface()->GetBits());
    }
}
BENCHMARK(BM_WholeRedraw)->Unit(benchmark::kMicrosecond)->Iterations(100)->Repetitions(7)->ReportAggregatesOnly(true);

// Heap growth of a history filled to capacity (the ring is one block, above
// the mmap threshold: counted in hblkhd), as a share of its entries.
double HistoryRatio() {
    const struct mallinfo2 start = mallinfo2();
    const size_t before = start.uordblks + start.hblkhd;
    auto history = std::make_unique<CSsMessageHistory>();
    Fill(history.get());
    const struct mallinfo2 end = mallinfo2();
    const size_t after = end.uordblks + end.hblkhd;
    return double(after - before) / double(CSsMessageHistory::kEntries * sizeof(SsHistoryEntry));
}

class BacklogReporter : public bench::MedianReporter {
public:
    double history = 0;
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::fflush(stdout);
        const double turn = Time("BM_PageTurn");
        const double whole = Time("BM_WholeRedraw");
        if (turn > 0 && whole > 0)
            std::printf("backlog page turn: %.3f %s whole redraw\n", turn / whole, bench::kTimes);
        std::printf("history at capacity: %.3f %s 256 entries of 596 bytes\n", history, bench::kTimes);
    }
};

}  // namespace

int main(int argc, char** argv) {
    GsStartPixelEngine();  // the blits and copies in the forms the game runs
    benchmark::Initialize(&argc, argv);
    BacklogReporter reporter;
    reporter.history = HistoryRatio();
    {
        View view;
        g_view = &view;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        g_view = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
