// chainbreak-validate CONTENT_DIR: checks every scene and template the way the game loads
// them, then the game's own content rules (app/validate/), and reports each problem as
// "file: object path: field: what is wrong". Exit status 0: sound; 1: problems; 2: usage.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "app/GameHost.h"
#include "app/validate/ContentRules.h"
#include "engine/audio/ClipBank.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/ui/UiContentCheck.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 2 || std::string(argv[1]) == "--help" || std::string(argv[1]).rfind("-", 0) == 0) {
        bool help = argc == 2 && std::string(argv[1]) == "--help";
        std::fprintf(help ? stdout : stderr, "usage: chainbreak-validate CONTENT_DIR\n");
        return help ? 0 : 2;
    }
    fs::path dir = argv[1];
    engine::LoadResult all;
    engine::Project project;
    auto pr = engine::Project::Load(dir, project);
    all.errors = pr.errors;
    int scenes = 0, templates = 0;
    if (pr.ok()) {
        app::RegisterComponents();
        engine::World world(project);
        auto tr = world.templates().LoadAll();
        templates = int(world.templates().Names().size());
        // Sound recipes: every one must synthesise.
        engine::ClipBank clips(dir, 44100);
        auto cr = clips.LoadAll();
        all.errors.insert(all.errors.end(), cr.errors.begin(), cr.errors.end());
        // The UI: sprite recipes and the sprites content names, a glyph for every character.
        auto ur = engine::ui::CheckUiContent(dir);
        all.errors.insert(all.errors.end(), ur.errors.begin(), ur.errors.end());
        all.errors.insert(all.errors.end(), tr.errors.begin(), tr.errors.end());
        // The game's rules: the build list, texts drawn by code, and each template as it is made.
        const auto index = app::validate::ContentIndex::Scan(dir);
        app::validate::CheckBuildList(project, all);
        app::validate::CheckCodeTexts(dir, all);
        app::validate::CheckRenderAssets(dir, all);
        std::set<std::string> seenTags, seenRefs;
        for (const std::string& name : world.templates().Names()) {
            engine::LoadResult ignored;  // reported by LoadAll above
            if (engine::GameObject* proto = world.templates().Get(name, ignored)) {
                app::validate::CheckTaggedObjects(world, index.TemplateFile(name), *proto, seenTags, all);
                app::validate::CheckAssetReferences(world, index.TemplateFile(name), *proto, index, seenRefs, all);
            }
        }
        // Every scene file, in the build list or not, and every build-list entry has a file.
        std::error_code ec;
        for (const auto& name : project.scenes)
            if (!fs::exists(project.ScenePath(name), ec))
                all.errors.push_back({"project.json", "-", "scenes", "no file scenes/" + name + ".json for scene \"" + name + "\""});
        std::vector<fs::path> sceneFiles;  // in name order, so reports read the same on every machine
        for (auto it = fs::directory_iterator(dir / "scenes", ec); !ec && it != fs::directory_iterator(); it.increment(ec))
            if (it->path().extension() == ".json") sceneFiles.push_back(it->path());
        std::sort(sceneFiles.begin(), sceneFiles.end());
        for (const fs::path& file : sceneFiles) {
            ++scenes;
            std::string label = "scenes/" + file.filename().string();
            nlohmann::json doc;
            auto r = engine::ReadJsonFile(file, label, doc);
            std::vector<engine::GameObject*> roots;
            if (r.ok()) r = engine::BuildScene(world, label, doc, roots);
            // A deferred instance (a layout) is built only when play first turns it on: each
            // is built here, so the rules below see every one of them.
            if (r.ok())
                for (engine::GameObject* o : roots) engine::BuildDeferredInstances(*o, r);
            if (r.ok()) {
                app::validate::CheckLevelScene(world, label, roots, index, r);
                for (engine::GameObject* o : roots) {
                    app::validate::CheckTaggedObjects(world, label, *o, seenTags, r);
                    app::validate::CheckAssetReferences(world, label, *o, index, seenRefs, r);
                }
            }
            for (engine::GameObject* o : roots) world.DestroyNow(*o);
            all.errors.insert(all.errors.end(), r.errors.begin(), r.errors.end());
        }
    }
    if (!all.ok()) {
        std::fprintf(stderr, "%s\n", all.Format().c_str());
        std::fprintf(stderr, "chainbreak-validate: %zu problem(s) in %s\n", all.errors.size(), dir.string().c_str());
        return 1;
    }
    std::printf("chainbreak-validate: %s is sound (%d scenes, %d templates)\n", dir.string().c_str(), scenes, templates);
    return 0;
}
