/*
 * Gathers the sprite recipes of a content folder into maps and hands them out by name. Load lists
 * the JSON files and passes each one that parses to Add, which fills sprites_ and fileOf_
 * together, so that a duplicate's error can name the file that came first. Errors are collected
 * along the way, and a bad file does not stop the others.
 */
#include "engine/ui/SpriteLibrary.h"

#include <fmt/format.h>

#include <algorithm>
#include "engine/core/SceneLoader.h"

namespace engine::ui {

namespace fs = std::filesystem;

LoadResult SpriteLibrary::Add(const nlohmann::json& doc, const std::string& file) {
    std::vector<SpriteRecipe> recipes;
    LoadResult r = ParseSpriteFile(doc, file, recipes);
    for (auto& s : recipes) {
        if (auto it = fileOf_.find(s.name); it != fileOf_.end()) {
            r.errors.push_back({file, s.name, "-", fmt::format("a sprite of this name is already in {}", it->second)});
            continue;
        }
        fileOf_[s.name] = file;
        std::string name = s.name;
        sprites_.emplace(std::move(name), std::move(s));
    }
    return r;
}

LoadResult SpriteLibrary::Load(const fs::path& contentDir) {
    LoadResult all;
    fs::path dir = contentDir / "ui" / "sprites";
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return all;
    std::vector<fs::path> files;
    // The error_code forms keep a listing failure from throwing: the loop ends and the files found
    // so far still load.
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (it->path().extension() == ".json") files.push_back(it->path());
    std::sort(files.begin(), files.end());  // a stable order decides which duplicate wins
    for (const auto& f : files) {
        std::string label = "ui/sprites/" + f.filename().string();
        nlohmann::json doc;
        LoadResult r = ReadJsonFile(f, label, doc);
        if (r.ok()) r = Add(doc, label);
        all.errors.insert(all.errors.end(), r.errors.begin(), r.errors.end());
    }
    return all;
}

// The pointer stays valid while more recipes are added, since map nodes do not move.
const SpriteRecipe* SpriteLibrary::Find(const std::string& name) const {
    auto it = sprites_.find(name);
    return it == sprites_.end() ? nullptr : &it->second;
}

}  // namespace engine::ui
