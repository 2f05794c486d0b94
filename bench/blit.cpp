// Blit engine throughput on 1280x720 32-bit surfaces, cold (caches flushed
// before every call) and warm (the same buffers again and again), in
// megapixels per second of destination.  pixman runs the closest operations
// on the same buffers in the same run, and memcpy of the frame is the common
// baseline; the table printed at the end gives each of ours as a ratio to
// its pixman counterpart ("x pixman", above 1 = ours faster) and to memcpy.
// Our loops run in the form the processor gives them (the vector forms);
// the rows named "plain" run the same operation with use-MMX cleared.  With
// --benchmark_repetitions the table gives each figure's median.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#if ZIZA_HAVE_PIXMAN
#include <pixman.h>
#endif

#include "graphics/blit_engine.h"
#include "graphics/blit_param.h"
#include "graphics/blit_tables.h"
#include "graphics/graphics.h"
#include "graphics/pixel_env.h"
#include "graphics/quad_mapper.h"
#include "graphics/surface.h"

namespace {

// The row names in Entries and pixman's scales 0.5 and 1.25 are written out for this size, so a
// change here has to be carried into them.
constexpr int kW = 1280, kH = 720;

// A fixed seed gives the same pixels on every run, so figures from different runs compare. Any bpp
// other than 8 is filled as 4 bytes a pixel.
std::unique_ptr<CGsSurface> Surface(int w, int h, int bpp, uint32_t seed, bool randomAlpha) {
    auto s = std::make_unique<CGsSurface>(0);
    s->Create(w, h, bpp);
    std::mt19937 rng(seed);
    uint8_t* bits = s->GetBits();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (bpp == 8) {
                // A diagonal ramp with 0 to 15 of noise. The sum can pass 255 and wraps: at x
                // 1279, y 719 it is 249 plus up to 15, so 264 is stored as 8.
                bits[size_t(y) * size_t(s->GetPitch()) + size_t(x)] = uint8_t((x + y) / 8 + rng() % 16);
            } else {
                const uint32_t a = randomAlpha ? rng() & 0xFF : 0xFF;
                // Alpha, then the low bytes of x and y, then noise. At x 300, y 5 with alpha 255
                // the pixel is 0xFF2C05nn, nn being the random byte.
                const uint32_t p = a << 24 | uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 | (rng() & 0xFF);
                // Rows step by the pitch in bytes, which need not be w * 4.
                std::memcpy(bits + size_t(y) * size_t(s->GetPitch()) + size_t(x) * 4, &p, 4);
            }
        }
    }
    return s;
}

// The pictures that the operations of both libraries share. The pixman images only borrow the
// memory of the surfaces, so a surface must neither go nor be created anew while its image is in
// use. Both frame destinations are reused from row to row, so a blend starts from whatever the
// previous call left there.
struct Buffers {
    std::unique_ptr<CGsSurface> dst, dstSmall, src, srcAlpha, second, small, rule, picture;
    CGsQuadMapper rotated;  // the 800x600 picture turned by 64 steps about its centre
    // Destination pixels the turned picture covers inside the screen. The rotated rows count these
    // instead of a whole frame, or their rate would come out too high.
    int64_t rotatedPixels = 0;
    std::vector<uint8_t> evict;
#if ZIZA_HAVE_PIXMAN
    pixman_image_t *pDst = nullptr, *pDstSmall = nullptr, *pSrc = nullptr, *pSrcOpaque = nullptr, *pSrcAlpha = nullptr,
                   *pSmall = nullptr, *pSrcScaled = nullptr, *pMask128 = nullptr;
#endif
    Buffers() {
        GsBuildTables();
        // The processor's features, as the engine's start-up reads them: the
        // vector forms run by default.
        CGsPixelEnv::GetInstance()->ReadProcessorFeatures();
        dst = Surface(kW, kH, 32, 1, false);
        dstSmall = Surface(1024, 576, 32, 2, false);
        src = Surface(kW, kH, 32, 3, false);
        srcAlpha = Surface(kW, kH, 32, 4, true);
        second = Surface(kW, kH, 32, 8, false);
        small = Surface(640, 360, 32, 5, false);
        rule = Surface(kW, kH, 8, 6, false);
        picture = Surface(800, 600, 32, 7, true);
        {
            const RECT screen{0, 0, kW, kH}, source{0, 0, 800, 600};
            // Three corners: top left, top right and bottom left. They span 800 x 600, the
            // picture's own size, centred at (640, 360), the middle of the frame.
            const GsQuad upright{240, 60, 1040, 60, 240, 660};
            GsQuad q;
            RECT bounds;
            // Transform fills the quad and the bounds that BuildSpans reads, so the order matters.
            // Both run once here and stay outside the timed calls.
            rotated.Transform(&upright, &q, 64, 0x10000, kGsAnchorCentre, &bounds);
            rotated.BuildSpans(&q, &bounds, nullptr, &screen, &source);
            for (int y = rotated.FirstRow(); y <= rotated.LastRow(); ++y) {
                const GsSpan& sp = rotated.Spans()[y];
                // Span ends are inclusive, hence the + 1, and are clipped to columns 0 to 1279. A
                // span from -10 to 99 counts 100 pixels; one from 1290 to 1300 gives 1279 - 1290 +
                // 1 = -10, which the outer max turns into 0.
                rotatedPixels += std::max(0, std::min(sp.end, kW - 1) - std::max(sp.first, 0) + 1);
            }
        }
        // 96 MiB, about 27 times one 32-bit frame. The cold figures hold only while this exceeds
        // the processor's last-level cache.
        evict.resize(size_t(96) << 20);
#if ZIZA_HAVE_PIXMAN
        // pixman reads and writes the surface's own bits without copying them. It takes the stride
        // in bytes here, as GetPitch gives it.
        auto wrap = [](CGsSurface* s, pixman_format_code_t f) {
            return pixman_image_create_bits(f, s->GetWidth(), s->GetHeight(), reinterpret_cast<uint32_t*>(s->GetBits()),
                                            s->GetPitch());
        };
        pDst = wrap(dst.get(), PIXMAN_a8r8g8b8);
        pDstSmall = wrap(dstSmall.get(), PIXMAN_a8r8g8b8);
        pSrc = wrap(src.get(), PIXMAN_a8r8g8b8);
        // The same bits as pSrc, but with the alpha byte ignored, so that the mask alone sets the
        // weight in the constant-opacity blend.
        pSrcOpaque = wrap(src.get(), PIXMAN_x8r8g8b8);
        pSrcAlpha = wrap(srcAlpha.get(), PIXMAN_a8r8g8b8);
        // Bilinear scaling: destination pixel centres mapped into the source.
        pSmall = wrap(small.get(), PIXMAN_a8r8g8b8);
        // A second image over src, because transform, filter and repeat belong to the image: set
        // on pSrc, they would also scale the plain copy and the other rows that use it.
        pSrcScaled = wrap(src.get(), PIXMAN_a8r8g8b8);
        pixman_transform_t t;
        // The transform runs from destination to source, so enlarging 640 to 1280 takes 640 / 1280
        // = 0.5. The centre of destination pixel 100, at 100.5, reads the source at 50.25.
        pixman_transform_init_scale(&t, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
        pixman_image_set_transform(pSmall, &t);
        pixman_image_set_filter(pSmall, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        // Destination pixel 0 reads the source at 0.25, which lies between the centres of pixels
        // -1 and 0. Padding repeats the edge pixel there; without it the border would mix with
        // transparent black.
        pixman_image_set_repeat(pSmall, PIXMAN_REPEAT_PAD);
        // 1280 / 1024 and 720 / 576 are both 1.25. The image keeps its own copy of the transform,
        // so t can be filled again.
        pixman_transform_init_scale(&t, pixman_double_to_fixed(1.25), pixman_double_to_fixed(1.25));
        pixman_image_set_transform(pSrcScaled, &t);
        pixman_image_set_filter(pSrcScaled, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        pixman_image_set_repeat(pSrcScaled, PIXMAN_REPEAT_PAD);
        // pixman colours have 16 bits a channel: 128 * 257 = 0x8080, the same weight as opacity
        // 128 in our row. Only the alpha of this mask counts.
        const pixman_color_t half{0, 0, 0, 0x8080};
        pMask128 = pixman_image_create_solid_fill(&half);
#endif
    }
    // Pushes the pictures out of the caches by writing the whole block, with a new value each
    // call. The clobber keeps the compiler from dropping a memset whose result is never read.
    void Evict() {
        static uint8_t v = 0;
        std::memset(evict.data(), ++v, evict.size());
        benchmark::ClobberMemory();
    }
};

// Built on the first call and kept until the program ends, which the closures made in Entries rely
// on: they hold pointers into it. The first call comes from main through Entries, after
// GsStartPixelEngine.
Buffers& B() {
    static Buffers b;
    return b;
}

// One row of the table. The name is also the key that joins a benchmark to its row, so it must be
// unique and must not contain "/cold" or "/warm", where the reporter cuts.
struct Entry {
    std::string name;  // our operation
    int64_t pixels;    // destination pixels per call
    std::function<void()> ours;
    std::function<void()> pixman;  // empty when pixman has no counterpart
    bool vector = false;           // has a vector form: a "plain" row follows
};

// The radius also carries the block size of the mosaic and the vague width of the rule transition.
GsBlitParam Param(uint32_t flags, int opacity = 255, int radius = 0) {
    GsBlitParam p;
    p.flags = int32_t(flags);
    p.opacity = opacity;
    p.radius = radius;
    return p;
}

// Builds the list of rows afresh on each call: main registers benchmarks from it and the reporter
// walks it again for the table. Both must get the same names, or the rates are not found.
std::vector<Entry> Entries() {
    Buffers& b = B();
    const int64_t frame = int64_t(kW) * kH;
    std::vector<Entry> e;
    // Makes a closure that blits whole surfaces, the frame pair unless others are given. It holds
    // its own copy of the parameter, so the address passed to Blt stays valid after Entries
    // returns, and fields must be set before blt is called. Flags of 0 pass no parameter at all.
    auto blt = [&b](GsBlitParam p, CGsSurface* dst = nullptr, CGsSurface* src = nullptr) {
        CGsSurface* d = dst ? dst : b.dst.get();
        CGsSurface* s = src ? src : b.src.get();
        return [d, s, p] { d->Blt(nullptr, s, nullptr, p.flags ? &p : nullptr); };
    };
#if ZIZA_HAVE_PIXMAN
    auto pix = [](pixman_op_t op, pixman_image_t* src, pixman_image_t* mask, pixman_image_t* dst, int w, int h) {
        return [=] { pixman_image_composite32(op, src, mask, dst, 0, 0, 0, 0, 0, 0, w, h); };
    };
#define PIX(...) pix(__VA_ARGS__)
#else
// Without pixman the macro drops its arguments unread, so the rows may name images that Buffers
// does not declare in that build.
#define PIX(...) std::function<void()>()
#endif
    e.push_back({
        "fill", frame, [&b] { b.dst->FillRect(nullptr, 0xFF336699u); },
#if ZIZA_HAVE_PIXMAN
            [&b] {
                // pixman_fill counts its stride in 32-bit words, unlike the image constructor,
                // hence the pitch / 4.
                pixman_fill(reinterpret_cast<uint32_t*>(b.dst->GetBits()), b.dst->GetPitch() / 4, 32, 0, 0, kW, kH,
                            0xFF336699u);
            }
#else
        {}
#endif
    });
    e.push_back({"copy", frame, blt(Param(0)), PIX(PIXMAN_OP_SRC, b.pSrc, nullptr, b.pDst, kW, kH)});
    // The copy as it runs where the processor's string move is slow: the C
    // library's copy (the same as above where the processor has no fast one).
    e.push_back({"copy, without the string move", frame,
                 [body = blt(Param(0))] {
                     CGsPixelEnv* env = CGsPixelEnv::GetInstance();
                     // The pixel environment is shared by all blits, so the flag is put back after
                     // the call; otherwise each later copy would also run without the string move.
                     const int32_t kept = env->hasFastStringMove;
                     env->hasFastStringMove = 0;
                     body();
                     env->hasFastStringMove = kept;
                 },
                 PIX(PIXMAN_OP_SRC, b.pSrc, nullptr, b.pDst, kW, kH)});
    e.push_back({"normal blend, opacity 128", frame, blt(Param(0x101, 128)),
                 PIX(PIXMAN_OP_OVER, b.pSrcOpaque, b.pMask128, b.pDst, kW, kH)});
    e.push_back({"per-pixel alpha blend", frame, blt(Param(0x21), nullptr, b.srcAlpha.get()),
                 PIX(PIXMAN_OP_OVER, b.pSrcAlpha, nullptr, b.pDst, kW, kH)});
    e.push_back({"add", frame, blt(Param(0x102)), PIX(PIXMAN_OP_ADD, b.pSrc, nullptr, b.pDst, kW, kH)});
    e.push_back({"composite, per-pixel alpha", frame, blt(Param(0x30), nullptr, b.srcAlpha.get()), {}, true});
    {
        GsBlitParam p = Param(0x8000);
        p.mask = 0x00FF00FFu;
        e.push_back({"bit-mask merge", frame, blt(p), {}, true});
    }
    e.push_back({"multiply", frame, blt(Param(0x104)), PIX(PIXMAN_OP_MULTIPLY, b.pSrc, nullptr, b.pDst, kW, kH)});
    e.push_back({"screen", frame, blt(Param(0x105)), PIX(PIXMAN_OP_SCREEN, b.pSrc, nullptr, b.pDst, kW, kH)});
    {
        GsBlitParam p = Param(0x10000);
        p.progress = 128;
        p.radius = 64;
        // The rule is the 8-bit surface, of the same size as the frame.
        p.secondSurface = b.rule.get();
        e.push_back({"rule transition, progress 128, vague 64", frame, blt(p), {}, true});
    }
    {
        GsBlitParam p = Param(0x4000000, 100);
        // The second picture goes into image here, not into secondSurface as the rule does. Both
        // pictures were filled with alpha 255.
        p.image = b.second.get();
        e.push_back({"cross-fade of opaque pictures, opacity 100", frame, blt(p), {}, true});
    }
    for (int r : {1, 16, 128})
        e.push_back({"blur, radius " + std::to_string(r), frame, blt(Param(0x1000, 255, r)), {}});
    e.push_back({"mosaic, block 16", frame, blt(Param(0x2000, 255, 16)), {}});
    e.push_back({"bilinear stretch up 640x360->1280x720", frame, blt(Param(0x800), nullptr, b.small.get()),
                 PIX(PIXMAN_OP_SRC, b.pSmall, nullptr, b.pDst, kW, kH)});
    // The rate counts destination pixels: 589,824 a call, though 921,600 source pixels lie behind
    // them.
    e.push_back({"bilinear stretch down 1280x720->1024x576", int64_t(1024) * 576,
                 blt(Param(0x800), b.dstSmall.get(), b.src.get()),
                 PIX(PIXMAN_OP_SRC, b.pSrcScaled, nullptr, b.pDstSmall, 1024, 576)});
    for (const auto& [name, flags] : {std::pair{"copy", 0x20000u}, std::pair{"normal blend 128", 0x20101u},
                                      std::pair{"per-pixel alpha", 0x20021u}}) {
        GsBlitParam p = Param(flags, 128);
        p.mapper = &b.rotated;
        e.push_back(
            {std::string("rotated 800x600 by 64, ") + name, b.rotatedPixels, blt(p, nullptr, b.picture.get()), {}});
    }
    // The reporter looks this name up literally as the baseline; under another name the "x memcpy"
    // column would print 0.00.
    e.push_back({"memcpy of the frame",
                 frame,
                 [&b] {
                     std::memcpy(b.dst->GetBits(), b.src->GetBits(), size_t(frame) * 4);
                     benchmark::ClobberMemory();
                 },
                 {}});
    // The plain loops of the same operations (use-MMX cleared), beside the
    // forms that run by default.
    std::vector<Entry> all;
    for (const Entry& x : e) {
        all.push_back(x);
        // A row counts as having a vector form when it is flagged, has a pixman counterpart or is
        // a rotated one; rfind at position 0 is a prefix test. Blur, mosaic and memcpy meet none
        // of these and get no plain row.
        const bool vector = x.vector || x.pixman || x.name.rfind("rotated", 0) == 0;
        if (!vector || x.name.rfind("copy", 0) == 0) continue;  // no vector form (the copy runs its plain loop in both)
        const std::function<void()> body = x.ours;
        // The plain row keeps the pixman counterpart, which is measured again under the new name,
        // so both rows have a ratio.
        all.push_back({x.name + ", plain", x.pixels,
                       [body] {
                           CGsPixelEnv::GetInstance()->useMmx = 0;
                           body();
                           CGsPixelEnv::GetInstance()->useMmx = 1;
                       },
                       x.pixman});
    }
    return all;
}

// The body of every registered benchmark. The eviction of a cold pass runs with the timer paused,
// so only the operation itself is counted.
void Run(benchmark::State& state, std::function<void()> body, int64_t pixels, bool cold) {
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            B().Evict();
            state.ResumeTiming();
        }
        body();
        benchmark::ClobberMemory();
    }
    // The library divides the value by the measured time: 30 passes over 921,600 pixels are 27.648
    // Mpix, which in 0.01 s gives 2764.8. The reporter finds the counter by this exact name.
    state.counters["Mpix/s"] =
        benchmark::Counter(double(state.iterations()) * double(pixels) / 1e6, benchmark::Counter::kIsRate);
}

// Collects Mpix/s of every run and prints the ratio table at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Stores one rate per operation and cache state. Other aggregates, such as the mean and the
    // deviation, are passed over.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            auto it = r.counters.find("Mpix/s");
            if (it == r.counters.end()) continue;
            // With repetitions the table takes each operation's median.
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type == Run::RT_Aggregate && !median) continue;
            // "ours/copy/warm/min_time:0.300" -> "ours/copy/warm"
            std::string name = r.benchmark_name();
            for (const char* cache : {"/cold", "/warm"}) {
                const size_t at = name.find(cache);
                // Both suffixes are 5 characters long. The cut also removes the "_median" ending
                // of an aggregate, so it falls on the same key as its single runs.
                if (at != std::string::npos) name.resize(at + 5);
            }
            // A median beats single runs in whichever order they arrive: once it is stored, later
            // single runs of that name are skipped. Without a median the last run stands.
            if (median)
                m_median[name] = true;
            else if (m_median.count(name))
                continue;
            m_rate[name] = it->second.value;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-44s %6s %10s %10s %9s %9s\n", "operation", "cache", "ours", "pixman", "x pixman", "x memcpy");
        std::printf("%-44s %6s %10s %10s %9s %9s\n", "", "", "Mpix/s", "Mpix/s", "", "");
        for (const Entry& e : Entries()) {
            for (const char* cache : {"cold", "warm"}) {
                // These keys must be put together just as main builds the benchmark names. A
                // benchmark left out by a filter yields 0.
                const double ours = Rate("ours/" + e.name + "/" + cache);
                const double pixman = Rate("pixman/" + e.name + "/" + cache);
                const double memcpyRate = Rate("ours/memcpy of the frame/" + std::string(cache));
                // The dashes stay when pixman has no figure. With 3000 for ours and 2000 for
                // pixman the ratio prints as 1.50.
                char pix[16] = "-", ratio[16] = "-";
                if (pixman > 0) {
                    std::snprintf(pix, sizeof pix, "%.0f", pixman);
                    std::snprintf(ratio, sizeof ratio, "%.2f", ours / pixman);
                }
                std::printf("%-44s %6s %10.0f %10s %9s %9.2f\n", e.name.c_str(), cache, ours, pix, ratio,
                            memcpyRate > 0 ? ours / memcpyRate : 0.0);
            }
        }
    }

private:
    double Rate(const std::string& name) const {
        auto it = m_rate.find(name);
        return it == m_rate.end() ? 0.0 : it->second;
    }
    std::map<std::string, double> m_rate;
    // Names whose stored rate is a median; only the presence of the key is tested.
    std::map<std::string, bool> m_median;
};

}  // namespace

int main(int argc, char** argv) {
    GsStartPixelEngine();  // the blits and copies in the forms the game runs
    benchmark::Initialize(&argc, argv);
    for (const Entry& e : Entries()) {
        for (bool cold : {true, false}) {
            const std::string suffix = cold ? "/cold" : "/warm";
            // The library copies the name, the function and the arguments, so the temporary string
            // and the list from Entries may go before the benchmarks run.
            auto* ours = benchmark::RegisterBenchmark(("ours/" + e.name + suffix).c_str(), Run, e.ours, e.pixels, cold);
            ours->Unit(benchmark::kMicrosecond);
            // A fixed count bounds the cold runs: the eviction is not timed, so a minimum time
            // would allow many more passes of 96 MiB each. The pixman runs use the same settings,
            // to keep the ratio fair.
            if (cold)
                ours->Iterations(30);
            else
                ours->MinTime(0.3);
            if (e.pixman) {
                auto* p =
                    benchmark::RegisterBenchmark(("pixman/" + e.name + suffix).c_str(), Run, e.pixman, e.pixels, cold);
                p->Unit(benchmark::kMicrosecond);
                if (cold)
                    p->Iterations(30);
                else
                    p->MinTime(0.3);
            }
        }
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
