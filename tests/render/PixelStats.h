#pragma once
// Pixel measurements the drawing tests share.
#include "engine/render/Image.h"

namespace engine::test {

/// sRGB byte of a linear channel value, as the final pass encodes it.
int SrgbByte(float linear);

/// Mean and standard deviation of the luminance of a rectangle of pixels.
struct LumaStats {
    double mean = 0, stddev = 0;
};
LumaStats Luma(const Image& img, int x0, int y0, int x1, int y1);

}  // namespace engine::test
