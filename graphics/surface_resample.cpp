// Resampling of a whole surface by exact area averaging (the save thumbnail).
#include <cmath>
#include <cstring>
#include <vector>

#include "graphics/pixel_buffer.h"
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
    auto channel = [&](double sum) {
        return static_cast<uint32_t>(static_cast<int64_t>(sum / weights + 0.5)) & 0xFF;
    };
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

// GsAreaAverage over a whole 32-bit source read straight from its rows,
// with each column's and each row's coverage worked out once: the same
// products summed in the same order, so the same pixels.
void ResampleRows(const CGsPixelBuffer& from, CGsSurface* target, int width, int height) {
    const int w = from.width, h = from.height;
    std::vector<ColumnSpan> columns(static_cast<size_t>(width));
    std::vector<double> wx;
    for (int x = 0; x < width; ++x) {
        const double x0 = double(w) * x / width, x1 = double(w) * (x + 1) / width;
        ColumnSpan& c = columns[static_cast<size_t>(x)];
        c.j0 = static_cast<int>(std::floor(x0));
        c.count = static_cast<int>(std::ceil(x1)) - c.j0;
        c.weights = wx.size();
        for (int j = c.j0; j < c.j0 + c.count; ++j) wx.push_back(std::fmin(x1, j + 1.0) - std::fmax(x0, double(j)));
    }
    for (int y = 0; y < height; ++y) {
        const double y0 = double(h) * y / height, y1 = double(h) * (y + 1) / height;
        const int i0 = static_cast<int>(std::floor(y0)), i1 = static_cast<int>(std::ceil(y1));
        for (int x = 0; x < width; ++x) {
            const ColumnSpan& c = columns[static_cast<size_t>(x)];
            double r = 0, g = 0, b = 0, weights = 0;
            for (int i = i0; i < i1; ++i) {
                const double wy = std::fmin(y1, i + 1.0) - std::fmax(y0, double(i));
                const uint8_t* row = from.bits + int64_t(i) * from.pitch + int64_t(c.j0) * 4;
                const double* cw = wx.data() + c.weights;
                for (int k = 0; k < c.count; ++k) {
                    const double wk = cw[k] * wy;
                    uint32_t p;
                    std::memcpy(&p, row + 4 * k, 4);
                    r += wk * ((p >> 16) & 0xFF);
                    g += wk * ((p >> 8) & 0xFF);
                    b += wk * (p & 0xFF);
                    weights += wk;
                }
            }
            uint32_t pixel = 0;
            if (weights != 0) {
                auto channel = [&](double sum) {
                    return static_cast<uint32_t>(static_cast<int64_t>(sum / weights + 0.5)) & 0xFF;
                };
                pixel = 0xFF000000u | channel(r) << 16 | channel(g) << 8 | channel(b);
            }
            target->SetPixel(x, y, pixel);
        }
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
        ResampleRows(*from, target, width, height);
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
