// Resampling of a whole surface by exact area averaging (the save thumbnail).
#include <cmath>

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

int GsResampleInto(CGsSurface* source, CGsSurface* target, int width, int height) {
    if (!source || !target || source == target) return 0;
    const int w = source->GetWidth(), h = source->GetHeight();
    if (!target->Create(width, height, 32)) return 0;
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
