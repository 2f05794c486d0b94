// The easing curves: powers of the fraction of the time gone, about the
// ends or the midpoint, the half sine and the straight line.
#include "layers/easing.h"

#include <cmath>

#include "graphics/blit_tables.h"

namespace {

// p squared `squarings` times (1: p^2, 2: p^4, 3: p^8), each product rounded
// to single precision.
float Power(float p, int squarings) {
    for (int i = 0; i < squarings; ++i) p = p * p;
    return p;
}

// A single-precision result truncated toward zero, inside the int range.
int32_t Truncate(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483520.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return int32_t(v);
}

// from + (to - from) * weight in single precision.
float Toward(int64_t from, int64_t to, float weight) { return float(from) + float(to - from) * weight; }

}  // namespace

int32_t SsEase(int curve, int32_t start, int32_t end, int frames, int frame) {
    curve = SsEaseCurve(curve);
    const int64_t N = frames < 1 ? 1 : frames;
    const int64_t n = frame;
    const float p = float(n) / float(N);
    const int64_t middle = (int64_t(start) + end) / 2;
    const int64_t half = N / 2;
    switch (curve) {
        case 0:
        case 1:
        case 2:
            return Truncate(Toward(start, end, Power(p, curve + 1)));
        case 3:
        case 4:
        case 5:
            return Truncate(Toward(end, start, Power(1.0f - p, curve - 2)));
        case 6:
        case 7:
        case 8: {
            const int squarings = curve - 5;
            if (n < half) return Truncate(Toward(start, middle, Power(float(n) / float(half), squarings)));
            return Truncate(Toward(end, middle, Power(float(N - n) / float(N - half), squarings)));
        }
        case 9:
        case 10:
        case 11: {
            const int squarings = curve - 8;
            if (n < half) return Truncate(Toward(middle, start, Power(float(half - n) / float(half), squarings)));
            return Truncate(Toward(middle, end, Power(float(n - half) / float(N - half), squarings)));
        }
        case 12: {
            const int64_t step4096 = (n * 2048 / N) & 4095;
            return Truncate(Toward(start, end, float(GsSineTable4096[step4096]) / 65536.0f));
        }
        default:
            return Truncate(Toward(start, end, p));
    }
}
