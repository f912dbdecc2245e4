#pragma once
// content/project.json: the build list of scenes (the first is the boot scene), the
// set-up execution order, layer names and the layer collision matrix. Other modules read
// their own sections (physics, navigation, ...) from `raw`.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/ContentError.h"

namespace engine {

struct Project {
    std::filesystem::path contentDir;
    std::vector<std::string> scenes;          ///< scene names; files are content/scenes/<name>.json
    std::vector<std::string> executionOrder;  ///< component types whose set-up runs first, in this order
    std::array<std::string, 32> layerNames;
    /// Bit j of collides[i] is set when layer i collides with layer j (symmetric). Default all.
    std::array<std::uint32_t, 32> collides;
    nlohmann::json raw;

    Project() { collides.fill(0xffffffffu); }
    int SceneIndex(const std::string& name) const;
    std::filesystem::path ScenePath(const std::string& name) const { return contentDir / "scenes" / (name + ".json"); }
    int LayerByName(const std::string& name) const;

    /// Reads contentDir/project.json.
    static LoadResult Load(const std::filesystem::path& contentDir, Project& out);
};

}  // namespace engine
