#pragma once
// Looks from content/looks/: the material table (materials.json) and character looks
// (<name>.json), read through the recipe cache. Nothing here touches GL.
//
// materials.json: {"Brick": {"color": "#B5553A", "unlit": false, "emissive": "#000000",
//                            "transparent": false, "castShadows": true, "receiveShadows": true}}
// A character look: {"skin": "#EEB38C", "shirt": "#2F5FD0", "trousers": "#1E2A55",
//   "shoes": ..., "eyes": ..., "hat": "PeakedCap", "hatColor": ..., "hatBand": ...,
//   "baton": true, "batonColor": ..., "belt": ..., "showBelt": true, "scale": 1}
// Every key is optional; unknown keys are errors.
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/ContentError.h"
#include "engine/render/CharacterRig.h"
#include "engine/render/Frame.h"

namespace engine {

struct MaterialRecipe {
    Color color{1, 1, 1, 1};   ///< linear; multiplies the renderer's own colour
    bool unlit = false;
    Color emissive{0, 0, 0, 0};
    bool transparent = false;  ///< the colour's alpha is used (blended after opaque items)
    bool castShadows = true;
    bool receiveShadows = true;
};

struct MaterialTable {
    std::map<std::string, MaterialRecipe, std::less<>> materials;
    const MaterialRecipe* Find(std::string_view name) const {
        auto it = materials.find(name);
        return it == materials.end() ? nullptr : &it->second;
    }
};

struct CharacterRecipe {
    CharacterAppearance appearance;
    float scale = 1;  ///< of the whole rig
};

/// The material table of a content folder; an empty table when the file is absent.
std::shared_ptr<const MaterialTable> LoadMaterialTable(const std::filesystem::path& contentDir, LoadResult& errors);
/// content/looks/<name>.json, or null with errors.
std::shared_ptr<const CharacterRecipe> LoadCharacterRecipe(const std::filesystem::path& contentDir,
                                                           const std::string& name, LoadResult& errors);

LoadResult ParseMaterialTable(const nlohmann::json& doc, const std::string& label, MaterialTable& out);
LoadResult ParseCharacterRecipe(const nlohmann::json& doc, const std::string& label, CharacterRecipe& out);

}  // namespace engine
