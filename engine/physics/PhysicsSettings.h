#pragma once
// The "physics" section of content/project.json:
//
//   "physics": {
//     "gravity": [0, -9.81, 0],                               // m/s², default as shown
//     "materials": {"Ice": {"friction": 0.05, "bounciness": 0}, ...}
//   }
//
// The layer matrix is not here: it is the project's `ignoreCollisions` (Project::collides).
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/ContentError.h"
#include "engine/core/Math.h"
#include "engine/physics/BodyDesc.h"

namespace engine {

struct PhysicsSettings {
    Vec3 gravity{0.0f, -9.81f, 0.0f};
    std::map<std::string, PhysicsMaterial, std::less<>> materials;

    /// Reads `section` (the value of "physics"; null = defaults). Every bad key is reported
    /// as "project.json: -: physics.<key>: what is wrong" and keeps its default; the rest is
    /// still read.
    static PhysicsSettings Read(const nlohmann::json& section, std::vector<ContentError>& errors);
};

}  // namespace engine
