#pragma once
// A collider's surface by name: an entry of the "materials" table in the "physics" section of
// content/project.json. The empty name is the default surface (friction 0.6, bounciness 0).
#include <string>

namespace engine {

struct PhysicsMaterialRef {
    static constexpr const char* kAssetKind = "physics material";
    std::string name;
    bool operator==(const PhysicsMaterialRef&) const = default;
    explicit operator bool() const { return !name.empty(); }
};

}  // namespace engine
