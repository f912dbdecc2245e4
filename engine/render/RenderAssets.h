#pragma once
// Assets of the picture layer, named in data like templates (TemplateRef): a field of one of
// these types holds a name and is written in JSON as a string.
#include <string>

namespace engine {

/// An entry of content/looks/materials.json.
struct MaterialRef {
    static constexpr const char* kAssetKind = "material";
    std::string name;
    bool operator==(const MaterialRef&) const = default;
    explicit operator bool() const { return !name.empty(); }
};

/// A character look: content/looks/<name>.json.
struct LookRef {
    static constexpr const char* kAssetKind = "look";
    std::string name;
    bool operator==(const LookRef&) const = default;
    explicit operator bool() const { return !name.empty(); }
};

/// An animator controller: content/animators/<name>.json.
struct AnimatorControllerRef {
    static constexpr const char* kAssetKind = "animator";
    std::string name;
    bool operator==(const AnimatorControllerRef&) const = default;
    explicit operator bool() const { return !name.empty(); }
};

}  // namespace engine
