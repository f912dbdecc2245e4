/*
 * Reads a colour from JSON, either as a hex string or as an array of numbers. `out` is written
 * only on success and `why` only on failure.
 */
#include "engine/render/ContentColor.h"

#include <cmath>
#include <cstdlib>

namespace engine {

// Hex digits are sRGB and need this curve: 0x80 is 0.502 and becomes about 0.216.
float SrgbToLinear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

bool ParseContentColor(const nlohmann::json& j, Color& out, std::string& why) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        bool hex = (s.size() == 7 || s.size() == 9) && s[0] == '#';
        // The cast matters, since isxdigit is undefined for negative char values.
        for (std::size_t i = 1; hex && i < s.size(); ++i) hex = std::isxdigit(static_cast<unsigned char>(s[i])) != 0;
        if (!hex) {
            why = "expected \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b(, a)], got \"" + s + "\"";
            return false;
        }
        auto byte = [&](std::size_t at) { return float(std::strtol(s.substr(at, 2).c_str(), nullptr, 16)) / 255.0f; };
        // Alpha is coverage, not light, so it stays linear.
        out = {SrgbToLinear(byte(1)), SrgbToLinear(byte(3)), SrgbToLinear(byte(5)), s.size() == 9 ? byte(7) : 1.0f};
        return true;
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        float c[4] = {0, 0, 0, 1};
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) {
                why = "colour components must be numbers";
                return false;
            }
            c[i] = j[i].get<float>();
        }
        // Array values are taken as already linear and are not clamped, so [0.5, 0.5, 0.5] is
        // brighter than "#808080".
        out = {c[0], c[1], c[2], c[3]};
        return true;
    }
    why = "expected \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b(, a)], got " + j.dump();
    return false;
}

}  // namespace engine
