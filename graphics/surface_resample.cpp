// Resampling of a whole surface by exact area averaging (the save thumbnail).
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include "graphics/pixel_buffer.h"
#include "graphics/pixel_env.h"
#include "graphics/surface.h"

uint32_t GsAreaAverage(double x0, double y0, double x1, double y1, CGsSurface* source) {
    int i0 = static_cast<int>(std::floor(y0)), i1 = static_cast<int>(std::ceil(y1));
    int j0 = static_cast<int>(std::floor(x0)), j1 = static_cast<int>(std::ceil(x1));
    double r = 0, g = 0, b = 0, weights = 0;
    for (int i = i0; i < i1; ++i) {
        double wy = std::fmin(y1, i + 1.0) - std::fmax(y0, double(i));
        for (int j = j0; j < j1; ++j) {
            double w = (std::fmin(x1, j + 1.0) - std::fmax(x0, double(j))) * wy;
            uint32_t p = source->GetPixel(j, i, 1);
            r += w * ((p >> 16) & 0xFF);
            g += w * ((p >> 8) & 0xFF);
            b += w * (p & 0xFF);
            weights += w;
        }
    }
    if (weights == 0) return 0;
    auto channel = [&](double sum) { return static_cast<uint32_t>(static_cast<int64_t>(sum / weights + 0.5)) & 0xFF; };
    return 0xFF000000u | channel(r) << 16 | channel(g) << 8 | channel(b);
}

namespace {

// One output column's share of the source columns j0 .. j0 + count - 1, the
// weights as GsAreaAverage works them out.
struct ColumnSpan {
    int j0 = 0;
    int count = 0;
    size_t weights = 0;  // index of the first weight
};

// The source rows that output rows y .. y + Lanes - 1 cover, as
// GsAreaAverage works them out: row l's span [y0, y1), its first source row
// and the weight of its source row i0 + t.
template <int Lanes>
struct RowSpans {
    double y0[Lanes], y1[Lanes];
    int i0[Lanes];
    int rows;  // source rows each output row covers (the same for all)

    RowSpans(int h, int y, int height) {
        for (int l = 0; l < Lanes; ++l) {
            y0[l] = double(h) * (y + l) / height;
            y1[l] = double(h) * (y + l + 1) / height;
            i0[l] = static_cast<int>(std::floor(y0[l]));
        }
        rows = static_cast<int>(std::ceil(y1[0])) - i0[0];
    }
    double Weight(int l, int t) const {
        const int i = i0[l] + t;
        return std::min(y1[l], i + 1.0) - std::max(y0[l], double(i));
    }
};

// The averaged pixel of the sums (black where nothing was weighed).
uint32_t AveragePixel(double r, double g, double b, double weights) {
    if (weights == 0) return 0;
    auto channel = [&](double sum) { return static_cast<uint32_t>(static_cast<int64_t>(sum / weights + 0.5)) & 0xFF; };
    return 0xFF000000u | channel(r) << 16 | channel(g) << 8 | channel(b);
}

// Output rows y .. y + Lanes - 1 of a 32-bit source read straight from its
// rows: each pixel's sums run in GsAreaAverage's order (source rows, then
// columns), the rows' sums side by side, so the same pixels come out and
// the additions of different pixels overlap. The rows must cover as many
// source rows each.
template <int Lanes>
void ResampleRows(const CGsPixelBuffer& from, const std::vector<ColumnSpan>& columns, const std::vector<double>& wx,
                  CGsSurface* target, int y, int height) {
    const RowSpans<Lanes> spans(from.height, y, height);
    for (size_t x = 0; x < columns.size(); ++x) {
        const ColumnSpan& c = columns[x];
        const double* cw = wx.data() + c.weights;
        double r[Lanes] = {}, g[Lanes] = {}, b[Lanes] = {}, weights[Lanes] = {};
        for (int t = 0; t < spans.rows; ++t) {
            double wy[Lanes];
            const uint8_t* row[Lanes];
            for (int l = 0; l < Lanes; ++l) {
                wy[l] = spans.Weight(l, t);
                row[l] = from.bits + int64_t(spans.i0[l] + t) * from.pitch + int64_t(c.j0) * 4;
            }
            for (int k = 0; k < c.count; ++k) {
                for (int l = 0; l < Lanes; ++l) {
                    const double wk = cw[k] * wy[l];
                    uint32_t p;
                    std::memcpy(&p, row[l] + 4 * k, 4);
                    r[l] += wk * ((p >> 16) & 0xFF);
                    g[l] += wk * ((p >> 8) & 0xFF);
                    b[l] += wk * (p & 0xFF);
                    weights[l] += wk;
                }
            }
        }
        for (int l = 0; l < Lanes; ++l)
            target->SetPixel(static_cast<int>(x), y + l, AveragePixel(r[l], g[l], b[l], weights[l]));
    }
}

// ResampleRows on a processor with AVX2: the four sums of a pixel (blue,
// green, red and the weights) side by side in one vector register, each lane
// doing the very multiplication and addition of the plain sums (the weight
// times the channel, added; the weight times 1, which is the weight, for the
// weights), so the sums are the same to the last bit. No fused
// multiply-add: each product is rounded before it is added, as above. The
// source rows are read one after the other along their length, each adding
// its part to every pixel of the output rows (kept in `sums`, four a
// pixel): each pixel still adds its terms in the same order, rows then
// columns.
template <int Lanes>
__attribute__((target("avx2"))) void ResampleRowsAvx2(const CGsPixelBuffer& from,
                                                      const std::vector<ColumnSpan>& columns,
                                                      const std::vector<double>& wx, CGsSurface* target, int y,
                                                      int height, std::vector<double>& sums) {
    const RowSpans<Lanes> spans(from.height, y, height);
    const size_t width = columns.size();
    sums.assign(width * Lanes * 4, 0.0);
    const __m256d one = _mm256_set1_pd(1.0);
    for (int t = 0; t < spans.rows; ++t) {
        __m256d wy[Lanes];
        const uint8_t* row[Lanes];
        // A whole source row in each output row (the thumbnail's case): the
        // weight times 1 is the weight, so that product is left out.
        bool whole = true;
        for (int l = 0; l < Lanes; ++l) {
            const double weight = spans.Weight(l, t);
            wy[l] = _mm256_set1_pd(weight);
            whole = whole && weight == 1.0;
            row[l] = from.bits + int64_t(spans.i0[l] + t) * from.pitch;
        }
        auto addRow = [&](auto wholeRow) __attribute__((target("avx2"))) {
            double* sum = sums.data();
            for (size_t x = 0; x < width; ++x, sum += 4 * Lanes) {
                const ColumnSpan& c = columns[x];
                const double* cw = wx.data() + c.weights;
                __m256d acc[Lanes];
                for (int l = 0; l < Lanes; ++l) acc[l] = _mm256_loadu_pd(sum + 4 * l);
                for (int k = 0; k < c.count; ++k) {
                    const __m256d w = _mm256_broadcast_sd(cw + k);
                    const int64_t at = int64_t(c.j0 + k) * 4;
                    for (int l = 0; l < Lanes; ++l) {
                        int32_t p;
                        std::memcpy(&p, row[l] + at, 4);
                        // Blue, green, red, and a 1 in place of the alpha.
                        const __m256d channels =
                            _mm256_blend_pd(_mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(p))), one, 8);
                        const __m256d wk = decltype(wholeRow)::value ? w : _mm256_mul_pd(w, wy[l]);
                        acc[l] = _mm256_add_pd(acc[l], _mm256_mul_pd(wk, channels));
                    }
                }
                for (int l = 0; l < Lanes; ++l) _mm256_storeu_pd(sum + 4 * l, acc[l]);
            }
        };
        if (whole)
            addRow(std::true_type{});
        else
            addRow(std::false_type{});
    }
    for (size_t x = 0; x < width; ++x) {
        for (int l = 0; l < Lanes; ++l) {
            const double* s = sums.data() + 4 * (x * Lanes + l);  // blue, green, red, weights
            target->SetPixel(static_cast<int>(x), y + l, AveragePixel(s[2], s[1], s[0], s[3]));
        }
    }
}

// Source rows an output row covers.
int RowsOf(int h, int y, int height) { return RowSpans<1>(h, y, height).rows; }

// GsAreaAverage over a whole 32-bit source, each column's coverage worked
// out once, four output rows at a time where they cover as many source rows.
// With `avx2` the sums run in vector registers (the same sums).
void Resample32(const CGsPixelBuffer& from, CGsSurface* target, int width, int height, bool avx2) {
    const int w = from.width, h = from.height;
    std::vector<ColumnSpan> columns(static_cast<size_t>(width));
    std::vector<double> wx;
    for (int x = 0; x < width; ++x) {
        const double x0 = double(w) * x / width, x1 = double(w) * (x + 1) / width;
        ColumnSpan& c = columns[static_cast<size_t>(x)];
        c.j0 = static_cast<int>(std::floor(x0));
        c.count = static_cast<int>(std::ceil(x1)) - c.j0;
        c.weights = wx.size();
        // std::min and std::max give what fmin and fmax give on these
        // finite bounds (here and for the rows' weights), without a call.
        for (int j = c.j0; j < c.j0 + c.count; ++j) wx.push_back(std::min(x1, j + 1.0) - std::max(x0, double(j)));
    }
    std::vector<double> sums;  // the AVX2 form's, four a pixel
    int y = 0;
    while (y < height) {
        bool even = y + 4 <= height;
        for (int l = 1; even && l < 4; ++l) even = RowsOf(h, y + l, height) == RowsOf(h, y, height);
        const int lanes = even ? 4 : 1;
        if (avx2 && even)
            ResampleRowsAvx2<4>(from, columns, wx, target, y, height, sums);
        else if (avx2)
            ResampleRowsAvx2<1>(from, columns, wx, target, y, height, sums);
        else if (even)
            ResampleRows<4>(from, columns, wx, target, y, height);
        else
            ResampleRows<1>(from, columns, wx, target, y, height);
        y += lanes;
    }
}

}  // namespace

int GsResampleInto(CGsSurface* source, CGsSurface* target, int width, int height) {
    if (!source || !target || source == target) return 0;
    const int w = source->GetWidth(), h = source->GetHeight();
    if (!target->Create(width, height, 32)) return 0;
    const CGsPixelBuffer* from = source->Buffer();
    // Every area lies inside the source (its edges are w x / width with
    // x from 0 to width), so a 32-bit source is read straight from its rows.
    if (from && from->bits && from->depth == 32 && from->width == w && from->height == h) {
        Resample32(*from, target, width, height, GsCanUseAvx2());
        return 1;
    }
    for (int y = 0; y < height; ++y) {
        double y0 = double(h) * y / height, y1 = double(h) * (y + 1) / height;
        for (int x = 0; x < width; ++x) {
            double x0 = double(w) * x / width, x1 = double(w) * (x + 1) / width;
            target->SetPixel(x, y, GsAreaAverage(x0, y0, x1, y1, source));
        }
    }
    return 1;
}

int CGsSurface::Resample(int width, int height) {
    CGsSurface copy(0);
    if (!copy.Create(GetWidth(), GetHeight(), 32)) return 0;
    copy.BltAt(0, 0, this, nullptr, nullptr);
    return GsResampleInto(&copy, this, width, height);
}
