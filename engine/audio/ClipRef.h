#pragma once
// A sound clip named in data: the stem of a recipe file under content/sounds/.
#include <string>

namespace engine {

struct ClipRef {
    static constexpr const char* kAssetKind = "clip";
    std::string name;
    bool operator==(const ClipRef&) const = default;
    explicit operator bool() const { return !name.empty(); }
};

}  // namespace engine
