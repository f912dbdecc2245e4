// The reference rules: a template, sound clip, animator, look or material named in a
// component field is looked up only when the game spawns, plays or draws it (a boss, a
// vehicle, a smoke cloud, a siren, a hint's hand), and a name that matches nothing then
// spawns, plays or moves nothing. The loader checks "template" keys of object entries; these
// rules check every field holding such a name, and that the render files load at all.
#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "app/validate/ContentRules.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/World.h"
#include "engine/render/AnimatorController.h"
#include "engine/render/LookRecipes.h"

namespace app::validate {

namespace {

using Kind = engine::FieldType::Kind;

struct Walk {
    engine::World& world;
    const std::string& file;
    const ContentIndex& index;
    std::set<std::string>& seen;
    engine::LoadResult& out;

    /// Whether an asset of `kind` named `name` exists; false also for kinds not checked here.
    bool Known(std::string_view kind, const std::string& name, bool& checked) const {
        checked = true;
        if (kind == "template") return index.templateFiles.count(name) != 0;
        if (kind == "clip") return index.clips.count(name) != 0;
        if (kind == "animator") return index.animators.count(name) != 0;
        if (kind == "look") return index.looks.count(name) != 0;
        if (kind == "material") return index.materials.count(name) != 0;
        checked = false;
        return true;
    }

    void Name(const engine::GameObject& o, const std::string& field, std::string_view kind, const std::string& name, const std::string& entry) {
        if (name.empty()) return;  // left unset on purpose: nothing to spawn, play or draw
        bool checked = false;
        if (Known(kind, name, checked) || !checked) return;
        const std::string key = o.name + "\n" + field + entry + "\n" + name;
        if (!seen.insert(key).second) return;  // a template's field, repeated in each scene placing it
        std::string what;
        if (kind == "template") what = fmt::format("no template named \"{}\" (templates/**/{}.json); nothing would spawn", name, name);
        else if (kind == "clip") what = fmt::format("no sound clip named \"{}\" (sounds/**/{}.json); nothing would play", name, name);
        else if (kind == "animator") what = fmt::format("no animator controller named \"{}\" (animators/{}.json); nothing would move", name, name);
        else if (kind == "look") what = fmt::format("no character look named \"{}\" (looks/{}.json); it would draw without it", name, name);
        else what = fmt::format("no material named \"{}\" in looks/materials.json; it would draw without it", name);
        out.errors.push_back({file, world.PathOf(o), field, entry + what});
    }

    void Object(const engine::GameObject& o) {
        for (const engine::Component* c : o.GetComponents<engine::Component>()) {
            for (const engine::FieldDesc& f : c->type().fields) {
                const engine::FieldType* t = &f.type;
                const bool list = t->kind == Kind::List && t->element;
                if (list) t = t->element.get();
                if (t->kind != Kind::Asset) continue;
                const std::string_view kind = t->assetKind;
                const engine::Value v = f.get(*c);
                const std::string field = c->type().name + "." + f.name;
                if (!list) {
                    Name(o, field, kind, v.s, "");
                } else {
                    for (std::size_t i = 0; i < v.list.size(); ++i) Name(o, field, kind, v.list[i].s, fmt::format("entry {}: ", i));
                }
            }
        }
        for (const engine::ObjectRef& ch : o.transform().children())
            if (const engine::GameObject* g = ch.get()) Object(*g);
    }
};

}  // namespace

void CheckRenderAssets(const std::filesystem::path& contentDir, engine::LoadResult& out) {
    for (const char* folder : {"animators", "looks"}) {
        std::vector<std::filesystem::path> files;
        std::error_code ec;
        for (auto it = std::filesystem::directory_iterator(contentDir / folder, ec); !ec && it != std::filesystem::directory_iterator();
             it.increment(ec))
            if (it->is_regular_file() && it->path().extension() == ".json") files.push_back(it->path());
        std::sort(files.begin(), files.end());
        for (const auto& f : files) {
            const std::string stem = f.stem().string();
            if (std::string_view(folder) == "animators") engine::LoadAnimatorController(contentDir, stem, out);
            else if (stem == "materials") engine::LoadMaterialTable(contentDir, out);
            else engine::LoadCharacterRecipe(contentDir, stem, out);
        }
    }
}

void CheckAssetReferences(engine::World& world, const std::string& file, engine::GameObject& root, const ContentIndex& index,
                          std::set<std::string>& seen, engine::LoadResult& out) {
    Walk{world, file, index, seen, out}.Object(root);
}

}  // namespace app::validate
