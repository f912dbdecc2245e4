// chainbreak-validate CONTENT_DIR: checks every scene and template the way the game loads
// them and reports each problem as "file: object path: field: what is wrong".
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/GameHost.h"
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
        // Every scene file, in the build list or not, and every build-list entry has a file.
        std::error_code ec;
        for (const auto& name : project.scenes)
            if (!fs::exists(project.ScenePath(name), ec))
                all.errors.push_back({"project.json", "-", "scenes", "no file scenes/" + name + ".json for scene \"" + name + "\""});
        for (auto it = fs::directory_iterator(dir / "scenes", ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
            if (it->path().extension() != ".json") continue;
            ++scenes;
            std::string label = "scenes/" + it->path().filename().string();
            nlohmann::json doc;
            auto r = engine::ReadJsonFile(it->path(), label, doc);
            std::vector<engine::GameObject*> roots;
            if (r.ok()) r = engine::BuildScene(world, label, doc, roots);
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
