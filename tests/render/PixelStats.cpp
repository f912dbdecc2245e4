/*
 * Converts linear channel values to the sRGB bytes a test expects, and reduces a pixel rectangle
 * to its brightness and contrast.
 */
#include "tests/render/PixelStats.h"

#include <algorithm>
#include <cmath>

namespace engine::test {

int SrgbByte(float c) {
    c = std::clamp(c, 0.0f, 1.0f);
    float s = c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
    return static_cast<int>(std::lround(s * 255.0f));
}

// x1 and y1 are exclusive, and an empty rectangle gives zeros. The weights apply to the encoded
// bytes, not to linear light.
LumaStats Luma(const Image& img, int x0, int y0, int x1, int y1) {
    double sum = 0, sq = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            Rgba8 p = img.At(x, y);
            double l = 0.2126 * p.r + 0.7152 * p.g + 0.0722 * p.b;
            sum += l;
            sq += l * l;
            ++n;
        }
    LumaStats s;
    if (n == 0) return s;
    s.mean = sum / n;
    // Rounding can make the variance of a flat area slightly negative, which would turn the root
    // into NaN.
    s.stddev = std::sqrt(std::max(0.0, sq / n - s.mean * s.mean));
    return s;
}

}  // namespace engine::test
