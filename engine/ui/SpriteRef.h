#pragma once
// A sprite named in data: one recipe of content/ui/sprites/*.json.
#include <string>

namespace engine::ui {

struct SpriteRef {
    static constexpr const char* kAssetKind = "sprite";
    std::string name;
    bool operator==(const SpriteRef&) const = default;
    explicit operator bool() const { return !name.empty(); }
};

}  // namespace engine::ui
