// Decoding a 1280 x 720 background picture from a PNG file held in memory:
// the direct decoder against libpng's row pipeline (the stream reader), for
// the RGBA file the picture tools write and for the same picture with a
// palette. Soft gradients with flat bands and a little noise, as the game's
// backgrounds are.
#include <benchmark/benchmark.h>

#include <png.h>

#include <vector>

#include "data/memory_stream.h"
#include "graphics/image_io.h"
#include "graphics/surface.h"

namespace {

void Append(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
void NoFlush(png_structp) {}

// The picture as libpng writes it by default (adaptive filters), as the
// picture tools do: RGBA, or 8-bit indexes with a 256-colour palette.
std::vector<uint8_t> MakeFile(int depth) {
    const int w = 1280, h = 720, bpp = depth == 8 ? 1 : 4;
    std::vector<uint8_t> pixels(size_t(w) * h * bpp);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool band = (y / 48) % 3 == 0;
            const int noise = (x * 7 + y * 13) % 5;
            uint8_t* p = &pixels[(size_t(y) * w + x) * bpp];
            if (depth == 8) {
                p[0] = uint8_t(band ? 17 : x / 8 + noise);
            } else {
                p[0] = uint8_t(band ? 40 : x / 6 + noise);
                p[1] = uint8_t(band ? 80 : y / 3);
                p[2] = uint8_t((x + y) / 8);
                p[3] = 0xFF;
            }
        }
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_color> palette(256);
    for (int i = 0; i < 256; ++i) palette[size_t(i)] = {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)};
    std::vector<png_bytep> rows;
    for (int y = 0; y < h; ++y) rows.push_back(&pixels[size_t(y) * w * bpp]);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, Append, NoFlush);
    png_set_IHDR(png, info, w, h, 8, depth == 8 ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (depth == 8) png_set_PLTE(png, info, palette.data(), 256);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

const std::vector<uint8_t>& File(int depth) {
    static const std::vector<uint8_t> rgba = MakeFile(32), palette = MakeFile(8);
    return depth == 8 ? palette : rgba;
}

void BM_DecodeDirect(benchmark::State& state) {
    const std::vector<uint8_t>& file = File(int(state.range(0)));
    CGsSurface s;
    for (auto _ : state) {
        if (!GsDecodePngDirect(s.Buffer(), file.data(), file.size(), 32)) state.SkipWithError("declined");
        benchmark::DoNotOptimize(s.GetBits());
    }
}
BENCHMARK(BM_DecodeDirect)->Arg(32)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_DecodeLibpng(benchmark::State& state) {
    const std::vector<uint8_t>& file = File(int(state.range(0)));
    CGsSurface s;
    for (auto _ : state) {
        CGsMemoryStream m;
        m.SetData(file.data(), int(file.size()));
        if (!GsLoadPng(s.Buffer(), &m, 32)) state.SkipWithError("failed");
        benchmark::DoNotOptimize(s.GetBits());
    }
}
BENCHMARK(BM_DecodeLibpng)->Arg(32)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
