#pragma once
// An 8-bit RGBA picture in memory, rows from the top of the image down.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct Rgba8 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    constexpr bool operator==(const Rgba8&) const = default;
};

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  ///< width × height × 4 bytes, top row first

    /// Pixel at column x, row y counted from the top; both must be in range.
    Rgba8 At(int x, int y) const {
        const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    bool Empty() const { return pixels.empty(); }
};

/// Writes `image` as PNG. Returns an empty string, or a message naming the file on failure.
std::string WritePng(const Image& image, const std::string& path);

}  // namespace engine
