#pragma once
// Colours in content files: "#RRGGBB" or "#RRGGBBAA" as a designer picks them (sRGB, turned
// into the renderer's linear light here; alpha stays linear), or [r, g, b] / [r, g, b, a]
// arrays of linear values in 0..1 as scene fields hold them.
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"

namespace engine {

/// False with `why` ("expected ...") when `j` is neither form.
bool ParseContentColor(const nlohmann::json& j, Color& out, std::string& why);

/// Linear value of one sRGB-encoded channel in [0, 1].
float SrgbToLinear(float c);

}  // namespace engine
