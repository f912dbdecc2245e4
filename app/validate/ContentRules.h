#pragma once
// The game's own content rules, checked by chainbreak-validate on top of the engine's
// (every scene and template loads, references resolve, sounds synthesise, glyphs exist).
// The engine knows nothing about levels, officers or prisons; these rules do. Each problem
// is a ContentError: file, object path, field ("Component.field" or "-") and what is wrong
// in the game's terms.
//
// The scene rules run on a scene just built by engine::BuildScene, its deferred instances
// built too, before any hook: every field holds what the content says. Which objects are live is worked out from the active
// flags, the way the level controller will switch them (one layout of "Manage Level").
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/ContentError.h"

namespace engine {
class GameObject;
class World;
struct Project;
}  // namespace engine

namespace app::validate {

/// Where each content asset lives, for naming files in reports and resolving names.
struct ContentIndex {
    std::map<std::string, std::string> templateFiles;  ///< template name → "templates/.../Name.json"
    std::set<std::string> clips;                        ///< sound clip names (sounds/**/*.json stems)
    std::set<std::string> animators;                    ///< animators/<name>.json
    std::set<std::string> looks;                        ///< looks/<name>.json (character looks)
    std::set<std::string> materials;                    ///< the entries of looks/materials.json

    static ContentIndex Scan(const std::filesystem::path& contentDir);
    /// "templates/.../Name.json", or "templates/Name.json" when no such file is indexed.
    std::string TemplateFile(const std::string& name) const;
};

/// The build list holds the tutorial and every world scene the progress keys can route to.
void CheckBuildList(const engine::Project& project, engine::LoadResult& out);

/// A level scene (one with an object tagged "MainGame"): its controller's tables, the
/// layouts the key "Level" chooses, patrol points, seats for every prisoner, the escape
/// point. Other scenes pass untouched.
void CheckLevelScene(engine::World& world, const std::string& file, const std::vector<engine::GameObject*>& roots,
                     const ContentIndex& index, engine::LoadResult& out);

/// Every tagged object under `root` carries the components the game looks up on that tag.
/// `seen` holds problems already reported (a template's, repeated in every scene that places
/// it, is reported once, where it is made).
void CheckTaggedObjects(engine::World& world, const std::string& file, engine::GameObject& root,
                        std::set<std::string>& seen, engine::LoadResult& out);

/// Every template, sound clip, animator controller, character look and material named by a
/// component field under `root` exists.
void CheckAssetReferences(engine::World& world, const std::string& file, engine::GameObject& root,
                          const ContentIndex& index, std::set<std::string>& seen, engine::LoadResult& out);

/// Every animator controller and character look file loads, and the material table: the
/// renderer reads them only when something first uses them while playing.
void CheckRenderAssets(const std::filesystem::path& contentDir, engine::LoadResult& out);

/// Every text the game's code draws (not found in any content file) has its glyphs in the
/// UI font and in the font atlas from the start (ui/fonts.json "extraText" or content).
void CheckCodeTexts(const std::filesystem::path& contentDir, engine::LoadResult& out);

}  // namespace app::validate
