#pragma once
// Every sprite recipe of a content folder (content/ui/sprites/*.json), by name. Names are
// unique across files.
#include <filesystem>
#include <map>
#include <string>

#include "engine/core/ContentError.h"
#include "engine/ui/SpriteRecipe.h"

namespace engine::ui {

class SpriteLibrary {
public:
    /// Reads contentDir/ui/sprites/*.json (a missing folder is no error). Broken recipes
    /// and duplicate names are reported and left out; the rest load.
    LoadResult Load(const std::filesystem::path& contentDir);
    /// Adds recipes from one parsed file (tests, built-in shapes).
    LoadResult Add(const nlohmann::json& doc, const std::string& file);

    const SpriteRecipe* Find(const std::string& name) const;
    std::size_t size() const { return sprites_.size(); }

private:
    std::map<std::string, SpriteRecipe, std::less<>> sprites_;
    std::map<std::string, std::string, std::less<>> fileOf_;
};

}  // namespace engine::ui
