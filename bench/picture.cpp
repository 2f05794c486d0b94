// Decoding PNG files held in memory: the direct decoder against libpng's row
// pipeline (the stream reader). The Google benchmarks time a 1280 x 720
// background picture (soft gradients with flat bands and a little noise, as
// the game's backgrounds are) as the picture tools write it, RGBA and with a
// palette. The table after them gives, as the CPU time of the direct decoder
// over libpng's (the median of several rounds), every picture of the demo
// game (build/<config>/demo/graphic, made by the build's demo target) and a
// set of pictures made here in every colour type the direct decoder takes,
// each written with one row filter alone and with libpng's adaptive choice.
#include <benchmark/benchmark.h>

#include <png.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/memory_stream.h"
#include "graphics/graphics.h"
#include "graphics/image_io.h"
#include "graphics/surface.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Append(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
void NoFlush(png_structp) {}

int Samples(int colorType) {
    switch (colorType) {
        case PNG_COLOR_TYPE_RGB_ALPHA:
            return 4;
        case PNG_COLOR_TYPE_RGB:
            return 3;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        default:
            return 1;
    }
}

// A w x h picture of the given colour type, written with the given filters
// (0: libpng's own adaptive choice).
Bytes MakeFile(int w, int h, int colorType, int filters) {
    const int n = Samples(colorType);
    Bytes pixels(size_t(w) * h * n);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool band = (y / 48) % 3 == 0;
            const int noise = (x * 7 + y * 13) % 5;
            uint8_t* p = &pixels[(size_t(y) * w + x) * n];
            if (colorType == PNG_COLOR_TYPE_PALETTE) {
                p[0] = uint8_t(band ? 17 : x / 8 + noise);
                continue;
            }
            const uint8_t v[4] = {uint8_t(band ? 40 : x / 6 + noise), uint8_t(band ? 80 : y / 3), uint8_t((x + y) / 8),
                                  uint8_t(band ? 0xFF : 0x80 + (x + y) % 100)};
            if (n == 1)
                p[0] = v[0];
            else if (n == 2)
                p[0] = v[0], p[1] = v[3];
            else
                for (int c = 0; c < n; ++c) p[c] = v[c];
        }
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_color> palette(256);
    for (int i = 0; i < 256; ++i) palette[size_t(i)] = {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)};
    std::vector<png_bytep> rows;
    for (int y = 0; y < h; ++y) rows.push_back(&pixels[size_t(y) * w * n]);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, Append, NoFlush);
    png_set_IHDR(png, info, w, h, 8, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (filters) png_set_filter(png, 0, filters);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette.data(), 256);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

const Bytes& File(int depth) {
    static const Bytes rgba = MakeFile(1280, 720, PNG_COLOR_TYPE_RGB_ALPHA, 0),
                       palette = MakeFile(1280, 720, PNG_COLOR_TYPE_PALETTE, 0);
    return depth == 8 ? palette : rgba;
}

int DecodeDirect(CGsSurface& s, const Bytes& file, int depth) {
    return GsDecodePngDirect(s.Buffer(), file.data(), file.size(), depth);
}

int DecodeLibpng(CGsSurface& s, const Bytes& file, int depth) {
    CGsMemoryStream m;
    m.SetData(file.data(), int(file.size()));
    return GsLoadPng(s.Buffer(), &m, depth);
}

void BM_DecodeDirect(benchmark::State& state) {
    const Bytes& file = File(int(state.range(0)));
    CGsSurface s;
    for (auto _ : state) {
        if (!DecodeDirect(s, file, 32)) state.SkipWithError("declined");
        benchmark::DoNotOptimize(s.GetBits());
    }
}
BENCHMARK(BM_DecodeDirect)->Arg(32)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_DecodeLibpng(benchmark::State& state) {
    const Bytes& file = File(int(state.range(0)));
    CGsSurface s;
    for (auto _ : state) {
        if (!DecodeLibpng(s, file, 32)) state.SkipWithError("failed");
        benchmark::DoNotOptimize(s.GetBits());
    }
}
BENCHMARK(BM_DecodeLibpng)->Arg(32)->Arg(8)->Unit(benchmark::kMillisecond);

// ---- the table: direct over libpng, per picture ----

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// CPU seconds of one decode, the median of rounds of at least 20 ms each;
// negative when the decoder did not take the file.
template <typename Decode>
double Time(Decode decode, const Bytes& file, int depth) {
    CGsSurface s;
    if (!decode(s, file, depth)) return -1;
    std::vector<double> rounds;
    for (int r = 0; r < 7; ++r) {
        int n = 0;
        const double start = CpuSeconds();
        double now = start;
        do {
            decode(s, file, depth);
            ++n;
            now = CpuSeconds();
        } while (now - start < 0.02);
        rounds.push_back((now - start) / n);
    }
    std::sort(rounds.begin(), rounds.end());
    return rounds[rounds.size() / 2];
}

struct Entry {
    std::string name;
    Bytes file;
    int depth;
};

// The largest of the ratios, printed as a line of the table.
double Row(const Entry& e, double* sumDirect, double* sumLibpng) {
    const double direct = Time(DecodeDirect, e.file, e.depth), libpng = Time(DecodeLibpng, e.file, e.depth);
    if (direct < 0 || libpng < 0) {
        std::printf("%-34s %s\n", e.name.c_str(), direct < 0 ? "declined by the direct decoder" : "libpng failed");
        return 0;
    }
    *sumDirect += direct;
    *sumLibpng += libpng;
    std::printf("%-34s %9.3f %9.3f   %.2f\n", e.name.c_str(), direct * 1e3, libpng * 1e3, direct / libpng);
    return direct / libpng;
}

void PrintTable() {
    std::vector<Entry> game;
    const std::filesystem::path folder = ZIZA_DEMO_GRAPHIC_DIR;
    std::error_code ec;
    for (const auto& f : std::filesystem::directory_iterator(folder, ec)) {
        if (f.path().extension() != ".png") continue;
        std::ifstream in(f.path(), std::ios::binary);
        game.push_back({f.path().filename().string(), Bytes(std::istreambuf_iterator<char>(in), {}), 32});
    }
    std::sort(game.begin(), game.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    std::printf("\n%-34s %9s %9s   %s\n", "picture (ms of CPU per decode)", "direct", "libpng", "x libpng");
    double gameDirect = 0, gameLibpng = 0, worst = 0;
    if (game.empty()) std::printf("(no pictures in %s: build the demo target)\n", folder.c_str());
    for (const Entry& e : game) Row(e, &gameDirect, &gameLibpng);
    if (gameLibpng > 0)
        std::printf("%-34s %9.3f %9.3f   %.2f\n", "the game's pictures in all", gameDirect * 1e3, gameLibpng * 1e3,
                    gameDirect / gameLibpng);

    struct Kind {
        const char* name;
        int colorType, depth;
    };
    const Kind kinds[] = {{"rgba", PNG_COLOR_TYPE_RGB_ALPHA, 32},  {"rgb", PNG_COLOR_TYPE_RGB, 32},
                          {"grey", PNG_COLOR_TYPE_GRAY, 32},       {"grey+alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 32},
                          {"palette", PNG_COLOR_TYPE_PALETTE, 32}, {"palette at 8 bits", PNG_COLOR_TYPE_PALETTE, 8}};
    const std::pair<const char*, int> filters[] = {{"none", PNG_FILTER_NONE},   {"sub", PNG_FILTER_SUB},
                                                   {"up", PNG_FILTER_UP},       {"average", PNG_FILTER_AVG},
                                                   {"paeth", PNG_FILTER_PAETH}, {"adaptive", 0}};
    double madeDirect = 0, madeLibpng = 0;
    std::printf("\n%-34s %9s %9s   %s\n", "made here, 1280 x 720", "direct", "libpng", "x libpng");
    for (const Kind& k : kinds)
        for (const auto& f : filters) {
            const Entry e{std::string(k.name) + ", " + f.first, MakeFile(1280, 720, k.colorType, f.second), k.depth};
            worst = std::max(worst, Row(e, &madeDirect, &madeLibpng));
        }
    std::printf("%-34s %9.3f %9.3f   %.2f\n", "made here in all", madeDirect * 1e3, madeLibpng * 1e3,
                madeDirect / madeLibpng);
    std::printf("%-34s %29.2f\n", "made here, the slowest kind", worst);
}

}  // namespace

int main(int argc, char** argv) {
    GsStartPixelEngine();  // the blits and copies in the forms the game runs
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintTable();
    return 0;
}
