// Text drawing: a 40-character Japanese line at size 17 drawn from the glyph
// font "ZIZA1.dat" (base 34) with the message window's 2-pixel outline pass
// and its glyph pass, cold (every glyph unpacked and spread again) and
// cached; and the same line through CGsSurface text (4x anti-aliasing) with a
// hit and a miss of the rendered-string cache. Each is set against FreeType
// rendering the same 40 glyphs anti-aliased into a coverage buffer in the
// same run ("x_freetype": how many times longer ours takes; us_per_line and
// freetype_us the two times per line in microseconds).
//
// ZIZA1.dat is read from the folder of this executable (the game folder the
// build fills).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "graphics/blit_tables.h"
#include "graphics/graphics.h"
#include "graphics/pixel_env.h"
#include "graphics/surface.h"
#include "gs/font_raster.h"
#include "gs/platform_ext.h"
#include "message/glyph_font.h"
#include "base/lead_byte.h"

namespace {

double Now() {
    std::timespec ts;
    std::timespec_get(&ts, TIME_UTC);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// 40 characters.
const char kLine[] = "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗い";

std::vector<std::string> Characters() {
    std::vector<std::string> out;
    for (size_t i = 0; kLine[i];) {
        const uint8_t b = uint8_t(kLine[i]);
        const size_t n = GsIsLeadByte(b) ? 2 : 1;
        out.emplace_back(kLine + i, n);
        i += n;
    }
    return out;
}

uint32_t CodePoint(const std::string& cp932) {
    std::string u;
    GsCp932ToUtf8(cp932, &u);
    const auto* p = reinterpret_cast<const unsigned char*>(u.data());
    const size_t len = p[0] < 0x80 ? 1 : p[0] < 0xE0 ? 2 : p[0] < 0xF0 ? 3 : 4;
    uint32_t v = len == 1 ? p[0] : uint32_t(p[0] & (0xFF >> (len + 1)));
    for (size_t k = 1; k < len && k < u.size(); ++k) v = (v << 6) | (p[k] & 0x3F);
    return v;
}

int Code(const std::string& ch) {
    const auto* b = reinterpret_cast<const unsigned char*>(ch.data());
    return ch.size() == 2 ? b[0] + 256 * b[1] : b[0];
}

std::string Folder() {
    std::error_code ec;
    return std::filesystem::canonical("/proc/self/exe", ec).parent_path().string();
}

// FreeType rendering the 40 glyphs at 17 pixels per em into a coverage
// buffer, one pass.
struct FreeTypeLine {
    std::unique_ptr<GsFontRaster> raster = GsFontRaster::Open("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", 17);
    std::vector<uint32_t> cps;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(size_t(800) * 24);
    FreeTypeLine() {
        for (const std::string& c : Characters()) cps.push_back(CodePoint(c));
    }
    void Render() {
        if (!raster) return;
        int pen = 0;
        for (uint32_t cp : cps) {
            GsGlyphRaster g;
            raster->Render(cp, &g);
            for (int y = 0; y < g.rows && y < 24; ++y)
                std::memcpy(buffer.data() + size_t(y) * 800 + size_t(std::min(pen, 760)),
                            g.coverage.data() + size_t(y) * g.width, size_t(std::min(g.width, 40)));
            pen += g.advance;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
};

FreeTypeLine& TheFreeTypeLine() {
    static FreeTypeLine line;
    return line;
}

// Each iteration times our pass, then FreeType's pass of the same glyphs,
// so both see the same load of the machine.
template <typename Body>
void Measure(benchmark::State& state, Body body) {
    double ours = 0, freetype = 0;
    for (auto _ : state) {
        ours += body();
        const double t0 = Now();
        TheFreeTypeLine().Render();
        freetype += Now() - t0;
    }
    const double n = double(state.iterations());
    state.counters["us_per_line"] = ours / n * 1e6;
    state.counters["freetype_us"] = freetype / n * 1e6;
    state.counters["x_freetype"] = ours / freetype;
}

struct GlyphLine {
    CGsGlyphFont font;
    CGsSurface target;
    std::vector<int> codes;
    bool ok = false;
    GlyphLine() {
        GsBuildTables();
        std::string engine;
        ok = GsLinuxPathToEngine((Folder() + "/ZIZA1.dat").c_str(), &engine) && font.Load(engine.c_str());
        target.Create(800, 64, 32);
        for (const std::string& c : Characters()) codes.push_back(Code(c));
    }
    // The outline pass and the glyph pass of every character.
    void Draw() {
        int pen = 2;
        for (int code : codes) {
            int w = 0, h = 0;
            font.outlineWidth = 2;
            font.outlineStrength = 96;
            font.DrawGlyph(pen - 2, 0, code, 17, 0xFFFAFFFA, &target, &w, &h);
            font.outlineWidth = 0;
            w = 0;
            font.DrawGlyph(pen, 2, code, 17, 0xFF000000, &target, &w, &h);
            pen += w;
        }
    }
    // Fills the shared cache with other keys, so the next line misses.
    void Evict() {
        font.outlineWidth = 3;
        for (int code = 0x20, n = 0; code < font.GlyphCount() && n < 520; ++code)
            if (font.GetGlyphSize(code, 0, nullptr, nullptr)) {
                font.DrawGlyph(0, 0, code, 34, 0xFF000000, &target, nullptr, nullptr);
                ++n;
            }
    }
};

void BM_GlyphFontCold(benchmark::State& state) {
    static GlyphLine line;
    if (!line.ok) return state.SkipWithError("ZIZA1.dat not found beside the benchmark");
    Measure(state, [] {
        line.Evict();
        const double t0 = Now();
        line.Draw();
        return Now() - t0;
    });
}

void BM_GlyphFontCached(benchmark::State& state) {
    static GlyphLine line;
    if (!line.ok) return state.SkipWithError("ZIZA1.dat not found beside the benchmark");
    line.Draw();
    Measure(state, [] {
        const double t0 = Now();
        line.Draw();
        return Now() - t0;
    });
}

struct SurfaceLine {
    CGsSurface target{1};
    std::vector<std::string> variants;  // 300 distinct lines: always a miss
    SurfaceLine() {
        GsBuildTables();
        target.Create(1280, 64, 32);
        target.SetFontSize(17);
        target.SetTextAntialias(1);
        target.SetTextColor(0xFF000000);
        const std::vector<std::string> chars = Characters();
        for (int v = 0; v < 300; ++v) {
            std::string s;
            for (size_t i = 0; i < chars.size(); ++i) s += chars[(i + size_t(v)) % chars.size()];
            variants.push_back(s + std::string(size_t(v / 40), ' '));
        }
    }
};

void BM_SurfaceTextHit(benchmark::State& state) {
    static SurfaceLine line;
    line.target.DrawTextDefault(0, 0, line.variants[0].c_str(), nullptr);
    Measure(state, [] {
        const double t0 = Now();
        line.target.DrawTextDefault(0, 0, line.variants[0].c_str(), nullptr);
        return Now() - t0;
    });
}

void BM_SurfaceTextMiss(benchmark::State& state) {
    static SurfaceLine line;
    static size_t next = 0;
    Measure(state, [] {
        const std::string& s = line.variants[next++ % line.variants.size()];
        const double t0 = Now();
        line.target.DrawTextDefault(0, 0, s.c_str(), nullptr);
        return Now() - t0;
    });
}

}  // namespace

BENCHMARK(BM_GlyphFontCold)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlyphFontCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SurfaceTextHit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SurfaceTextMiss)->Unit(benchmark::kMicrosecond);
int main(int argc, char** argv) {
    GsStartPixelEngine();  // the blits and copies in the forms the game runs
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
