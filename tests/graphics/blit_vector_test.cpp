// The vector forms of the blit loops against the plain loops, each form
// chosen through the fake's CPU override: identical pictures, except where
// the vector forms keep the MMX results (multiply and screen, the pair
// rounding of the per-pixel normal blend, bilinear without the
// transparent-neighbour rule), which are checked against their formulas.
#include "blit_fixture.h"

#include <algorithm>
#include <random>
#include <string>

#include "graphics/blit_vector.h"
#include "graphics/pixel_env.h"
#include "graphics/quad_mapper.h"
#include "gsfake/fake.h"

using namespace blittest;

namespace {

enum class Form { Sse2, Avx2 };

std::string FormName(const ::testing::TestParamInfo<Form>& i) { return i.param == Form::Sse2 ? "Sse2" : "Avx2"; }

uint32_t Word(const char* s) {
    return uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16 | uint32_t(s[3]) << 24;
}

constexpr uint32_t kEdx = (1u << 23) | (1u << 25) | (1u << 26);  // MMX, SSE, SSE2
constexpr uint32_t kEcxAvx = (1u << 27) | (1u << 28);            // OSXSAVE, AVX

// The processor the fake reports: leaf 7 and XGETBV decide AVX2, leaf 7
// the fast string move.
void FakeProcessor(bool avx2Bit, uint32_t ecx, uint64_t xcr0, bool erms = false) {
    gsfake::SetCpuid(0, {7, Word("Genu"), Word("ntel"), Word("ineI")});
    gsfake::SetCpuid(1, {0x0683, 0, ecx, kEdx});
    gsfake::SetCpuid(7, {0, (avx2Bit ? 1u << 5 : 0u) | (erms ? 1u << 9 : 0u), 0, 0});
    gsfake::SetXgetbv(xcr0);
}

TEST(PixelForms, ProcessorFeaturesChooseTheForm) {
    gsfake::Fake fake;
    CGsPixelEnv* env = CGsPixelEnv::GetInstance();
    const struct {
        bool avx2Bit;
        uint32_t ecx;
        uint64_t xcr0;
        bool erms;
        int hasAvx2;
    } cases[] = {
        {true, kEcxAvx, 6, true, 1},   {true, kEcxAvx, 6, false, 1},  // string moves in microcode: the C library copies
        {true, kEcxAvx, 2, true, 0},                                  // the system does not save the AVX registers
        {true, 1u << 28, 6, false, 0},                                // no OSXSAVE: XGETBV is not asked
        {false, kEcxAvx, 6, true, 0},                                 // no AVX2
        {true, 1u << 27, 6, false, 0},                                // no AVX
    };
    for (const auto& c : cases) {
        FakeProcessor(c.avx2Bit, c.ecx, c.xcr0, c.erms);
        EXPECT_EQ(env->ReadProcessorFeatures(), 1);
        EXPECT_EQ(env->useMmx, 1);
        EXPECT_EQ(env->useSse, 0);
        EXPECT_EQ(env->hasAvx2, c.hasAvx2) << c.ecx << " " << c.xcr0;
        EXPECT_EQ(env->hasFastStringMove, c.erms ? 1 : 0) << c.ecx << " " << c.xcr0;
        EXPECT_EQ(gsblit::FastStringMove(), c.erms) << c.ecx << " " << c.xcr0;
        // The form the blits take: AVX2 or SSE2 with use-MMX, the plain loops without.
        EXPECT_EQ(gsblit::ChosenForm(), c.hasAvx2 ? &gsblit::kAvx2Form : &gsblit::kSse2Form) << c.ecx << " " << c.xcr0;
        env->useMmx = 0;
        EXPECT_EQ(gsblit::ChosenForm(), nullptr);
    }
    // A processor whose highest leaf is below 7 has no leaf 7 to read.
    FakeProcessor(true, kEcxAvx, 6, true);
    gsfake::SetCpuid(0, {2, Word("Genu"), Word("ntel"), Word("ineI")});
    env->ReadProcessorFeatures();
    EXPECT_EQ(env->hasAvx2, 0);
    EXPECT_EQ(env->hasFastStringMove, 0);
    EXPECT_EQ(gsblit::ChosenForm(), &gsblit::kSse2Form);
    CGsPixelEnv::DeleteInstance();
    EXPECT_EQ(gsblit::ChosenForm(), nullptr);  // no pixel environment
    EXPECT_FALSE(gsblit::FastStringMove());
}

// Per channel: the MMX product x + floor(x / 128) of x = floor(a * b / 256),
// as the form computes it: ((x * 0x8081) mod 65536) >> 7, low byte.
int MmxProduct(int a, int b) {
    const int x = a * b / 256;
    return ((x * 0x8081) & 0xFFFF) >> 7 & 0xFF;
}

int FloorDiv256(int v) { return v >= 0 ? v / 256 : -((-v + 255) / 256); }

int Factor(int index) { return index == 0 ? 0 : index + 1; }

// Pixel of the vector form where it differs from the plain loop, or -1
// where the two agree.  mode: blend mode; perPixel: op 6; pair: the pixel
// lies in a two-pixel step of its row.
int64_t MmxPixel(int mode, bool perPixel, bool pair, int opacity, uint32_t d, uint32_t s) {
    const bool product = mode == 4 || mode == 5;
    const bool carry = perPixel && mode <= 1 && pair;
    if (!product && !carry) return -1;
    const int w = perPixel ? Factor((opacity * int(s >> 24) + 127) / 255) : Factor(opacity);
    uint32_t out = d & 0xFF000000u;
    for (int i = 0; i < 3; ++i) {
        const int dc = Channel(d, i), sc = Channel(s, i);
        int r;
        if (carry)
            r = (dc + FloorDiv256((sc - dc) * w + dc)) & 0xFF;
        else if (mode == 4)
            r = LerpChannel(dc, MmxProduct(sc, dc), w);
        else
            r = LerpChannel(dc, 255 - MmxProduct(255 - sc, 255 - dc), w);
        out |= uint32_t(r) << (8 * i);
    }
    return out;
}

class VectorForms : public BlitTest, public ::testing::WithParamInterface<Form> {
protected:
    void SetUp() override {
        if (GetParam() == Form::Avx2 && !__builtin_cpu_supports("avx2")) GTEST_SKIP() << "the processor has no AVX2";
        FakeProcessor(GetParam() == Form::Avx2, kEcxAvx, 6);
        m_env = CGsPixelEnv::GetInstance();
        m_env->ReadProcessorFeatures();
        ASSERT_EQ(m_env->hasAvx2, GetParam() == Form::Avx2 ? 1 : 0);
        ASSERT_EQ(gsblit::ChosenForm(), GetParam() == Form::Avx2 ? &gsblit::kAvx2Form : &gsblit::kSse2Form);
    }
    void TearDown() override { CGsPixelEnv::DeleteInstance(); }

    std::unique_ptr<CGsSurface> Random(int w, int h) {
        auto s = MakeSurface(w, h, 32);
        uint32_t kind = 0;  // opaque, transparent or any alpha, in runs of 1-16 pixels
        int run = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x, --run) {
                uint32_t p = uint32_t(m_rng());
                if (run <= 0) {
                    kind = m_rng() % 4;
                    run = 1 + int(m_rng() % 16);
                }
                if (kind == 0)
                    p |= 0xFF000000u;
                else if (kind == 1)
                    p &= 0x00FFFFFFu;
                s->SetPixel(x, y, p);
            }
        }
        return s;
    }

    // Draws with the plain loops and with the form onto copies of one
    // destination; returns both pictures.
    template <class Draw>
    std::pair<std::vector<uint32_t>, std::vector<uint32_t>> Both(CGsSurface& before, Draw&& draw) {
        auto plain = Copy(before), vector = Copy(before);
        m_env->useMmx = 0;
        draw(*plain);
        m_env->useMmx = 1;
        draw(*vector);
        return {Pixels(*plain), Pixels(*vector)};
    }

    std::unique_ptr<CGsSurface> Copy(CGsSurface& s) {
        auto c = MakeSurface(s.GetWidth(), s.GetHeight(), 32);
        for (int y = 0; y < s.GetHeight(); ++y)
            for (int x = 0; x < s.GetWidth(); ++x) c->SetPixel(x, y, Px(s, x, y));
        return c;
    }

    int Opacity() {
        static const int kOpacities[] = {1, 17, 127, 128, 200, 254, 255};
        return m_rng() % 2 ? kOpacities[m_rng() % 7] : int(m_rng() % 256);
    }

    gsfake::Fake m_fake;
    CGsPixelEnv* m_env = nullptr;
    std::mt19937 m_rng{12345};
};

// Same-size blends (op 4 modes 1-15, op 6 modes 0-15) over widths 1-67 with
// odd tails, row skips and alignments of both rectangles.
TEST_P(VectorForms, SameSizeBlendsMatchThePlainOrMmxResults) {
    for (int width = 1; width <= 67; ++width) {
        const int height = 1 + int(m_rng() % 3);
        const int dx = int(m_rng() % 4), sx = int(m_rng() % 4), dy = int(m_rng() % 2);
        auto src = Random(width + sx + int(m_rng() % 3), height + 1);
        auto before = Random(width + dx + int(m_rng() % 5), height + dy);
        for (int perPixel = 0; perPixel < 2; ++perPixel) {
            for (int mode = perPixel ? 0 : 1; mode <= 15; ++mode) {
                const int opacity = Opacity();
                const GsBlitParam p = Param((perPixel ? 0x120u : 0x100u) | uint32_t(mode), opacity);
                const RECT d{dx, dy, dx + width, dy + height}, s{sx, 1, sx + width, 1 + height};
                const auto [plain, vector] =
                    Both(*before, [&](CGsSurface& t) { EXPECT_EQ(t.Blt(&d, src.get(), &s, &p), 1); });
                const int W = before->GetWidth();
                for (int y = 0; y < height; ++y) {
                    for (int x = 0; x < width; ++x) {
                        const size_t at = size_t(dy + y) * size_t(W) + size_t(dx + x);
                        const int64_t mmx = MmxPixel(mode, perPixel, x < (width & ~1), opacity,
                                                     Px(*before, dx + x, dy + y), Px(*src, sx + x, 1 + y));
                        const uint32_t expected = mmx < 0 ? plain[at] : uint32_t(mmx);
                        ASSERT_EQ(vector[at], expected) << "width " << width << " mode " << mode << " per-pixel "
                                                        << perPixel << " opacity " << opacity << " at " << x;
                    }
                }
            }
        }
    }
}

// The colour fill and colour mask (ops 24, 25) in every mode, and the
// tints (ops 2, 3, 20): plain results, except the MMX product of multiply
// and screen.
TEST_P(VectorForms, ColourOperationsAndTints) {
    for (int width = 1; width <= 67; width += 2) {
        const int height = 1 + int(m_rng() % 2);
        const int dx = int(m_rng() % 4);
        auto before = Random(width + dx + 2, height);
        auto src = Random(width + 1, height);
        auto mask = MakeSurface(width + 1, height, 8);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x <= width; ++x) mask->SetPixel(x, y, m_rng() % 3 ? m_rng() % 256 : (m_rng() % 2) * 255);
        const RECT d{dx, 0, dx + width, height}, s{1, 0, 1 + width, height};
        for (int useMask = 0; useMask < 2; ++useMask) {
            for (int mode = 0; mode <= 15; ++mode) {
                GsBlitParam p = Param((useMask ? 0xE0u : 0xC0u) | uint32_t(mode));
                p.colour = uint32_t(m_rng()) | (m_rng() % 2 ? 0 : 0xFF000000u);
                const int a = int(p.colour >> 24);
                const auto [plain, vector] = Both(*before, [&](CGsSurface& t) {
                    EXPECT_EQ(t.Blt(&d, useMask ? mask.get() : nullptr, useMask ? &s : nullptr, &p), 1);
                });
                const int W = before->GetWidth();
                for (int y = 0; y < height; ++y) {
                    for (int x = 0; x < width; ++x) {
                        const size_t at = size_t(y) * size_t(W) + size_t(dx + x);
                        const uint32_t colour =
                            useMask ? (p.colour & 0x00FFFFFFu) | Px(*mask, 1 + x, y) << 24 : p.colour;
                        // The per-pixel pair rounding is op 6's alone.
                        const int64_t mmx = MmxPixel(mode, useMask, false, a, Px(*before, dx + x, y), colour);
                        ASSERT_EQ(vector[at], mmx < 0 ? plain[at] : uint32_t(mmx))
                            << "width " << width << " mode " << mode << " mask " << useMask << " at " << x;
                    }
                }
            }
        }
        // Rule transitions in normal with a rule image and by the source's
        // alpha, and in add (a plain loop in both).
        auto rule = MakeSurface(width + 5, height + 1, 8);
        for (int y = 0; y <= height; ++y)
            for (int x = 0; x < width + 5; ++x) rule->SetPixel(x, y, m_rng() % 256);
        for (uint32_t flags : {0x10100u, 0x40101u, 0x80101u, 0x40102u}) {
            for (int withRule = 0; withRule < 2; ++withRule) {
                GsBlitParam p = Param(flags, Opacity());
                p.progress = 1 + int(m_rng() % 511);
                p.radius = int(m_rng() % 300);
                p.limit = int(m_rng() % 300);
                p.ruleX = int(m_rng() % 4) - 1;
                p.secondSurface = withRule ? rule.get() : nullptr;
                const auto [plain, vector] = Both(*before, [&](CGsSurface& t) { t.Blt(&d, src.get(), &s, &p); });
                ASSERT_EQ(vector, plain) << "width " << width << " rule flags " << std::hex << flags;
            }
        }
        for (uint32_t flags : {0x1000100u, 0x2000100u, 0x4100u}) {
            const GsBlitParam p = Param(flags, Opacity());
            const auto [plain, vector] = Both(*before, [&](CGsSurface& t) { t.Blt(&d, src.get(), &s, &p); });
            ASSERT_EQ(vector, plain) << "width " << width << " flags " << std::hex << flags;
        }
    }
}

// The composites onto a destination with its own alpha (ops 7, 8, 26, 27)
// and the bit-mask merges (ops 12, 28) give the plain pictures exactly, over
// widths 1-67, row skips and alignments of both rectangles.
TEST_P(VectorForms, CompositesAndMergesMatchThePlainLoops) {
    for (int width = 1; width <= 67; ++width) {
        const int height = 1 + int(m_rng() % 3);
        const int dx = int(m_rng() % 4), sx = int(m_rng() % 4), dy = int(m_rng() % 2);
        auto src = Random(width + sx + int(m_rng() % 3), height + 1);
        auto before = Random(width + dx + int(m_rng() % 5), height + dy);
        auto mask = MakeSurface(width + sx, height + 1, 8);
        for (int y = 0; y <= height; ++y)
            for (int x = 0; x < width + sx; ++x)
                mask->SetPixel(x, y, m_rng() % 3 ? m_rng() % 256 : (m_rng() % 2) * 255);
        const RECT d{dx, dy, dx + width, dy + height}, s{sx, 1, sx + width, 1 + height};
        const uint32_t colour = uint32_t(m_rng());
        const uint32_t bits = uint32_t(m_rng()) & uint32_t(m_rng());
        const struct {
            uint32_t flags;
            CGsSurface* source;  // null: a colour operation without a source
        } cases[] = {
            {0x110, src.get()}, {0x130, src.get()}, {0x8000, src.get()},
            {0xD0, nullptr},    {0xF0, mask.get()}, {0x80C0, nullptr},
        };
        for (const auto& c : cases) {
            GsBlitParam p = Param(c.flags, Opacity());
            p.colour = colour;
            p.mask = bits;
            const auto [plain, vector] =
                Both(*before, [&](CGsSurface& t) { EXPECT_EQ(t.Blt(&d, c.source, c.source ? &s : nullptr, &p), 1); });
            ASSERT_EQ(vector, plain) << "width " << width << " flags " << std::hex << c.flags;
        }
    }
}

// The cross-fade (op 5) over widths 1-67: rows that start anywhere, a
// second image with its own pitch that equals the source in about half of
// its pixels, alphas of 0, 255 and between (or both pictures opaque, or
// both transparent wherever the source is), every opacity class, and a
// destination rectangle clipped at the right and bottom edges.
TEST_P(VectorForms, CrossFadeMatchesThePlainLoop) {
    for (int width = 1; width <= 67; ++width) {
        const int height = 1 + int(m_rng() % 3);
        const int dx = int(m_rng() % 4), sx = int(m_rng() % 4), dy = int(m_rng() % 2);
        auto src = Random(width + sx + int(m_rng() % 3), height + 1);
        auto second = Random(src->GetWidth() + 1 + int(m_rng() % 5), height + 2);
        const uint32_t opaque = width % 3 ? 0 : 0xFF000000u;
        for (int y = 0; y <= height; ++y) {
            for (int x = 0; x < second->GetWidth(); ++x) {
                if (x < src->GetWidth()) {
                    src->SetPixel(x, y, Px(*src, x, y) | opaque);
                    if (m_rng() % 2) second->SetPixel(x, y, Px(*src, x, y));
                    if (width % 3 == 1 && Px(*src, x, y) >> 24 == 0)
                        second->SetPixel(x, y, Px(*second, x, y) & 0x00FFFFFFu);
                }
                second->SetPixel(x, y, Px(*second, x, y) | opaque);
            }
        }
        auto before = Random(width + dx + int(m_rng() % 5), height + dy);
        // Clipped: the rectangle reaches two pixels past the destination.
        const int over = int(m_rng() % 2) * 2;
        const RECT d{dx, dy, dx + width + over, dy + height + over / 2};
        const RECT s{sx, 1, sx + width + over, 1 + height + over / 2};
        for (int opacity : {1, 2, 3, 17, 127, 128, 200, 253, 254, int(1 + m_rng() % 254)}) {
            GsBlitParam p = Param(0x4000000, opacity);
            p.image = second.get();
            const auto [plain, vector] =
                Both(*before, [&](CGsSurface& t) { EXPECT_EQ(t.Blt(&d, src.get(), &s, &p), 1); });
            ASSERT_EQ(vector, plain) << "width " << width << " opacity " << opacity;
        }
    }
}

// The rule transitions in normal (ops 9, 10 and 11) over awkward widths:
// rule values from a smooth ramp, in runs of values at and beside the ends
// of the ramp's slope (whole vectors before, on and past it), or at random,
// read through a rule image placed past the picture's edges or from the
// source's alpha; progress in both directions, vague widths from 0 to 511
// and limits inside and past the ramp.
TEST_P(VectorForms, RuleTransitionsMatchThePlainLoop) {
    enum Values { Smooth, Runs, Noise };
    for (int width : {1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 31, 33, 64, 67, 130}) {
        const int height = 3;
        const int dx = int(m_rng() % 4), sx = int(m_rng() % 4);
        auto before = Random(width + dx + 3, height);
        auto rule = MakeSurface(width + 6, height + 2, 8);
        auto src = Random(width + sx + 2, height);
        const RECT d{dx, 0, dx + width, height}, s{sx, 0, sx + width, height};
        for (int progress : {1, 60, 200, 255, 256, 257, 300, 460, 511}) {
            for (int vague : {0, 1, 64, 200, 511}) {
                const int limit = int(m_rng() % 300);
                // The slope runs from k - 1 up to the smaller of k - 1 + vague and the limit.
                const int k = progress <= 256 ? progress : progress - 256;
                const int ends[] = {k - 2, k - 1, k, k - 2 + vague, k - 1 + vague, k + vague, limit - 1, limit};
                for (Values kind : {Smooth, Runs, Noise}) {
                    int run = 0, value = 0;
                    const auto next = [&](int x, int y) {
                        if (kind == Smooth) return (x * 255 / (width + 5) + 9 * y) & 0xFF;
                        if (kind == Noise) return int(m_rng() % 256);
                        if (run-- <= 0) {
                            run = 4 + int(m_rng() % 20);
                            value = std::clamp(ends[m_rng() % std::size(ends)], 0, 255);
                        }
                        return value;
                    };
                    for (int y = 0; y < height + 2; ++y)
                        for (int x = 0; x < width + 6; ++x) rule->SetPixel(x, y, uint32_t(next(x, y)));
                    for (int y = 0; y < height; ++y)
                        for (int x = 0; x < src->GetWidth(); ++x)
                            src->SetPixel(x, y, (Px(*src, x, y) & 0x00FFFFFFu) | uint32_t(next(x, y)) << 24);
                    for (int withRule = 0; withRule < 2; ++withRule) {
                        static const uint32_t kFlags[] = {0x10000u, 0x10100u, 0x40101u, 0x80101u};
                        const uint32_t flags = kFlags[m_rng() % 4];
                        GsBlitParam p = Param(flags, Opacity());
                        p.progress = progress;
                        p.radius = vague;
                        p.limit = limit;
                        p.ruleX = int(m_rng() % 5) - 2;
                        p.ruleY = int(m_rng() % 3) - 1;
                        p.secondSurface = withRule ? rule.get() : nullptr;
                        const auto [plain, vector] =
                            Both(*before, [&](CGsSurface& t) { EXPECT_EQ(t.Blt(&d, src.get(), &s, &p), 1); });
                        ASSERT_EQ(vector, plain) << "width " << width << " values " << kind << " progress " << progress
                                                 << " vague " << vague << " rule " << withRule << " flags " << std::hex
                                                 << flags << std::dec << " limit " << limit << " opacity " << p.opacity;
                    }
                }
            }
        }
    }
}

// Stretched blends, the fill, the copy and the bilinear stretch of opaque
// pictures give the plain pictures exactly.
TEST_P(VectorForms, StretchFillAndCopyMatchThePlainLoops) {
    for (int width = 1; width <= 67; width += 3) {
        const int height = 1 + int(m_rng() % 4);
        auto src = Random(2 * width + 3, 2 * height + 3);
        auto opaque = Random(width + 2, height + 2);
        for (int y = 0; y < opaque->GetHeight(); ++y)
            for (int x = 0; x < opaque->GetWidth(); ++x) opaque->SetPixel(x, y, Px(*opaque, x, y) | 0xFF000000u);
        auto before = Random(width + 4, height + 2);
        const RECT d{1 + int(m_rng() % 3), 1, 1 + int(m_rng() % 3) + width, 1 + height};
        const RECT grow{1, 1, 1 + std::max(2, width * 2 / 3), 1 + std::max(2, height)};
        const RECT shrink{0, 0, width + width / 2 + 1, 2 * height + 1};
        const RECT same{2, 2, 2 + width, 2 + height};
        std::vector<std::pair<GsBlitParam, const RECT*>> cases;
        for (uint32_t mode : {1u, 2u, 3u, 6u, 7u}) cases.push_back({Param(0x100 | mode, Opacity()), &shrink});
        cases.push_back({Param(0x121, Opacity()), &shrink});
        cases.push_back({Param(0x121, Opacity()), &grow});
        cases.push_back({Param(0), &same});
        for (const auto& c : cases) {
            const GsBlitParam& p = c.first;
            const RECT* s = c.second;
            const auto [plain, vector] = Both(*before, [&](CGsSurface& t) { t.Blt(&d, src.get(), s, &p); });
            ASSERT_EQ(vector, plain) << "width " << width << " flags " << std::hex << p.flags;
        }
        const GsBlitParam bilinear = Param(0x800);
        for (const RECT* s : {&grow, &shrink}) {
            const RECT inside{0, 0, std::min<LONG>(s->right - s->left, opaque->GetWidth()),
                              std::min<LONG>(s->bottom - s->top, opaque->GetHeight())};
            const auto [plain, vector] =
                Both(*before, [&](CGsSurface& t) { t.Blt(&d, opaque.get(), &inside, &bilinear); });
            ASSERT_EQ(vector, plain) << "bilinear width " << width;
        }
        const uint32_t colour = uint32_t(m_rng());
        const auto [plain, vector] = Both(*before, [&](CGsSurface& t) { t.FillRect(&d, colour); });
        ASSERT_EQ(vector, plain) << "fill width " << width;
    }
}

// The bilinear stretch of the vector form interpolates the four neighbours
// as they are: a transparent neighbour lends its colour.
TEST_P(VectorForms, BilinearKeepsTransparentNeighbours) {
    auto src = MakeSurface(2, 2, 32);
    const uint32_t p00 = 0xFF0000FF, p01 = 0x00FF0000, p10 = 0x00000000, p11 = 0x0000FF00;
    src->SetPixel(0, 0, p00);
    src->SetPixel(1, 0, p01);
    src->SetPixel(0, 1, p10);
    src->SetPixel(1, 1, p11);
    auto dst = MakeSurface(4, 4, 32);
    const GsBlitParam p = Param(0x800);
    EXPECT_EQ(dst->Blt(nullptr, src.get(), nullptr, &p), 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(Px(*dst, x, y),
                      Lerp4Channels(Lerp4Channels(p00, p01, 64 * x), Lerp4Channels(p10, p11, 64 * x), 64 * y))
                << x << "," << y;
    // The plain loop keeps the transparent colour out.
    m_env->useMmx = 0;
    dst->Blt(nullptr, src.get(), nullptr, &p);
    EXPECT_EQ(Px(*dst, 2, 0) & 0x00FFFFFFu, 0x000000FFu);
}

// The fixed case of the multiply difference: 255 over 128 at full opacity.
TEST_P(VectorForms, MultiplyOf255Over128) {
    auto src = Row({0xFFFFFFFFu});
    for (int mmx : {0, 1}) {
        m_env->useMmx = mmx;
        auto dst = Row({0xFF808080u});
        const GsBlitParam p = Param(0x104, 255);
        dst->Blt(nullptr, src.get(), nullptr, &p);
        EXPECT_EQ(Px(*dst, 0) & 0xFF, mmx ? 127u : 128u);
    }
}

// The span handlers (op 18) of the form draw what the plain handlers draw.
TEST_P(VectorForms, SpanHandlersMatchThePlainHandlers) {
    auto src = Random(70, 40);
    const RECT source{0, 0, 70, 40};
    for (int angle : {0, 40, 300}) {
        for (int scale : {0x10000, 0x18000}) {
            CGsQuadMapper m;
            GsQuad q;
            RECT bounds;
            const GsQuad picture{10, 10, 80, 10, 10, 50};
            m.Transform(&picture, &q, angle, scale, kGsAnchorCentre, &bounds);
            const RECT screen{0, 0, 1280, 720};
            m.BuildSpans(&q, &bounds, nullptr, &screen, &source);
            auto before = Random(120, 110);
            for (uint32_t flags :
                 {0x20000u, 0x20101u, 0x20102u, 0x20103u, 0x20104u, 0x20121u, 0x20122u, 0x20123u, 0x20124u}) {
                GsBlitParam p = Param(flags, Opacity());
                p.mapper = &m;
                const auto [plain, vector] =
                    Both(*before, [&](CGsSurface& t) { t.Blt(nullptr, src.get(), &source, &p); });
                ASSERT_EQ(vector, plain) << angle << " " << scale << " flags " << std::hex << flags;
            }
        }
    }
}

// use-SSE sends same-size copies and fills through the SSE forms with the
// same pictures; a mirrored copy still reads backwards.
TEST_P(VectorForms, SseCopyAndFill) {
    for (int width : {1, 2, 3, 5, 6, 7, 8, 9, 33, 40, 67}) {
        auto src = Random(width + 3, 3);
        auto before = Random(width + 5, 4);
        const RECT d{1, 1, 1 + width, 4}, s{3, 0, 3 + width, 3}, mirrored{3 + width, 0, 3, 3};
        const auto draw = [&](CGsSurface& t) {
            t.Blt(&d, src.get(), &s, nullptr);
            const GsBlitParam flip = Param(0x200);
            const RECT lower{0, 0, width, 3};
            t.Blt(&lower, src.get(), &mirrored, &flip);
            const RECT fill{0, 3, width + 1, 4};
            t.FillRect(&fill, 0x80C0FFEEu);
        };
        auto plain = Copy(*before), sse = Copy(*before);
        m_env->useMmx = 0;
        draw(*plain);
        m_env->useSse = 1;
        draw(*sse);
        EXPECT_EQ(Pixels(*sse), Pixels(*plain)) << width;
        m_env->useSse = 0;
    }
}

// A fill of whole rows is one block: short ones, those of a few vectors
// and long ones, starting on and off a vector boundary.
TEST_P(VectorForms, FillsOfWholeRowsMatchThePlainLoop) {
    const struct {
        int w, h;
        RECT r;
    } cases[] = {
        {1, 1, {0, 0, 1, 1}},     {7, 3, {0, 0, 7, 3}},     {8, 8, {0, 1, 8, 7}},
        {33, 2, {0, 1, 33, 2}},   {64, 1, {0, 0, 64, 1}},   {65, 3, {0, 0, 65, 3}},
        {160, 9, {0, 2, 160, 9}}, {131, 5, {0, 1, 131, 4}}, {1280, 4, {0, 1, 1280, 4}},
    };
    for (const auto& c : cases) {
        auto before = Random(c.w, c.h);
        const uint32_t colour = uint32_t(m_rng());
        const auto [plain, vector] = Both(*before, [&](CGsSurface& t) { t.FillRect(&c.r, colour); });
        ASSERT_EQ(vector, plain) << c.w << "x" << c.h;
        int filled = 0;
        for (uint32_t p : vector) filled += p == colour;
        EXPECT_GE(filled, int((c.r.right - c.r.left) * (c.r.bottom - c.r.top))) << c.w << "x" << c.h;
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, VectorForms, ::testing::Values(Form::Sse2, Form::Avx2), FormName);

}  // namespace
