#pragma once
// Object paths: names joined by "/", "Name[n]" for the n-th sibling of that name (0-based).
#include <string_view>
#include <utility>

namespace engine {

/// Splits "Name[n]" into {"Name", n}; a part without a valid index is {part, 0}.
inline std::pair<std::string_view, int> SplitPathPart(std::string_view part) {
    if (part.size() >= 3 && part.back() == ']') {
        auto open = part.rfind('[');
        if (open != std::string_view::npos && open + 2 < part.size()) {
            int n = 0;
            for (std::size_t i = open + 1; i + 1 < part.size(); ++i) {
                if (part[i] < '0' || part[i] > '9' || n > 10000000) return {part, 0};
                n = n * 10 + (part[i] - '0');
            }
            return {part.substr(0, open), n};
        }
    }
    return {part, 0};
}

}  // namespace engine
