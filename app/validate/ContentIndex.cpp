// Where each asset of a content folder lives, the way the engine finds them: file stems
// under templates/ and sounds/ at any depth, animators/ and looks/ files, the material table.
#include <algorithm>
#include <utility>

#include "app/validate/ContentRules.h"
#include "engine/audio/ClipBank.h"
#include "engine/render/LookRecipes.h"

namespace app::validate {

namespace fs = std::filesystem;

ContentIndex ContentIndex::Scan(const fs::path& contentDir) {
    ContentIndex index;
    std::error_code ec;
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(contentDir / "templates", ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".json") files.push_back(it->path());
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files)
        index.templateFiles.emplace(f.stem().string(), fs::relative(f, contentDir, ec).generic_string());  // the first of a name wins
    engine::ClipBank clips(contentDir, 44100);
    for (const std::string& name : clips.Names()) index.clips.insert(name);
    for (const auto& [folder, into] : {std::pair{"animators", &index.animators}, std::pair{"looks", &index.looks}})
        for (auto it = fs::directory_iterator(contentDir / folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
            if (it->is_regular_file() && it->path().extension() == ".json" && it->path().stem() != "materials")
                into->insert(it->path().stem().string());
    engine::LoadResult ignored;  // the table's own problems are CheckRenderAssets'
    if (auto table = engine::LoadMaterialTable(contentDir, ignored))
        for (const auto& [name, recipe] : table->materials) index.materials.insert(name);
    return index;
}

std::string ContentIndex::TemplateFile(const std::string& name) const {
    auto it = templateFiles.find(name);
    return it != templateFiles.end() ? it->second : "templates/" + name + ".json";
}

}  // namespace app::validate
