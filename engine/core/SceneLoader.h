#pragma once
// Builds objects from content JSON (scenes and templates).
//
// An object entry:
//   {"name": "Wall", "tag": "Bricks", "layer": 0, "active": true,
//    "position": [0,0,5], "rotation": [0,90,0], "scale": [1,1,1],       (local; Euler degrees)
//    "components": [{"type": "Camera", "enabled": true, "fieldOfView": 60}],
//    "children": [ ...entries... ],
//    "template": "Officer",        (instance of content/templates/Officer.json; the keys above override)
//    "overrides": [{"path": "Body/Hat", "component": "Renderer", "field": "color", "value": [1,0,0,1]}],
//    "grid": {"template": "Brick", "count": [8,4,1], "spacing": [0.5,0.25,0.3], "origin": [0,0,0], "stagger": 0.5},
//    "deferred": true}             (scene files, inactive instances: built when first activated)
// References are paths: from the scene's roots in a scene file, from the template's root in
// a template file ("." is the root itself).
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/ContentError.h"
#include "engine/core/Handle.h"

namespace engine {

class GameObject;
class World;

/// Templates by name (the file stem under content/templates/, any depth), loaded on first use.
class TemplateLibrary {
public:
    explicit TemplateLibrary(World& w);
    /// The prototype (never visited, only copied); null with errors added when missing or broken.
    GameObject* Get(const std::string& name, LoadResult& errors);
    /// Loads every template (validation, start-up checks).
    LoadResult LoadAll();
    std::vector<std::string> Names() const;
    /// The files of the templates built so far (since launch or the last Clear()), by name.
    std::vector<std::filesystem::path> LoadedFiles() const;
    bool Has(const std::string& name) const { return files_.count(name) != 0; }
    void Clear();  ///< frees the prototypes (relaunch)

private:
    World& world_;
    std::map<std::string, std::filesystem::path> files_;
    std::map<std::string, std::string> labels_;  ///< file paths relative to the content folder, for messages
    std::map<std::string, Handle> prototypes_;
    std::set<std::string> loading_;  ///< templates being built: a template may not contain itself
    std::vector<ContentError> indexErrors_;
};

/// A template instance a scene file marks `"deferred": true` (it must start inactive). The
/// scene builds only a placeholder: the entry's name (the template's name when it gives
/// none), tag, layer, transform and parent, inactive; the template is neither read nor
/// built. The first time the placeholder is turned on it is built in place from the template
/// and the entry's components, children, grid and overrides, before any of its hooks run,
/// and the template root's tag, layer and transform apply wherever the entry gives none: it
/// then is what an ordinary instance would have been. Nothing outside it may refer into it
/// (such a path is reported at load); references to the placeholder itself stay valid.
struct DeferredInstance {
    std::string file;      ///< the scene file, for messages
    nlohmann::json entry;  ///< the scene entry, "template" checked at load

    /// Builds `d` into `placeholder` (hooks not run). On errors (added to `errors`) nothing
    /// is left behind: the placeholder stays as it was.
    static void Build(GameObject& placeholder, const DeferredInstance& d, LoadResult& errors);
    static void Attach(GameObject& placeholder, std::shared_ptr<const DeferredInstance> d);
};

/// Builds the objects of a scene document (no hooks run). On errors nothing is left behind.
LoadResult BuildScene(World& w, const std::string& fileLabel, const nlohmann::json& doc,
                      std::vector<GameObject*>& roots);
/// Builds every deferred instance at or below `root` now, nested ones too, without running
/// hooks: for checks that must see a scene whole. Problems are added to `errors`.
void BuildDeferredInstances(GameObject& root, LoadResult& errors);
/// Parses a JSON file; errors name the file and the line.
LoadResult ReadJsonFile(const std::filesystem::path& path, const std::string& fileLabel, nlohmann::json& out);

}  // namespace engine
