// The reference rules: a template or sound clip named in a component field is looked up only
// when the game spawns or plays it (a boss, a vehicle, a smoke cloud, a siren), and a name
// that matches nothing then spawns or plays nothing. The loader checks "template" keys of
// object entries; these rules check every field holding a template or clip name.
#include <fmt/format.h>

#include <string>

#include "app/validate/ContentRules.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/World.h"

namespace app::validate {

namespace {

using Kind = engine::FieldType::Kind;

struct Walk {
    engine::World& world;
    const std::string& file;
    const ContentIndex& index;
    std::set<std::string>& seen;
    engine::LoadResult& out;

    void Name(const engine::GameObject& o, const std::string& field, const char* kind, const std::string& name, const std::string& entry) {
        if (name.empty()) return;  // left unset on purpose: nothing to spawn or play
        const bool isTemplate = std::string_view(kind) == "template";
        if (isTemplate ? index.templateFiles.count(name) != 0 : index.clips.count(name) != 0) return;
        const std::string key = o.name + "\n" + field + entry + "\n" + name;
        if (!seen.insert(key).second) return;  // a template's field, repeated in each scene placing it
        out.errors.push_back({file, world.PathOf(o), field,
                              isTemplate ? fmt::format("{}no template named \"{}\" (templates/**/{}.json); nothing would spawn", entry, name, name)
                                         : fmt::format("{}no sound clip named \"{}\" (sounds/**/{}.json); nothing would play", entry, name, name)});
    }

    void Object(const engine::GameObject& o) {
        for (const engine::Component* c : o.GetComponents<engine::Component>()) {
            for (const engine::FieldDesc& f : c->type().fields) {
                const engine::FieldType* t = &f.type;
                const bool list = t->kind == Kind::List && t->element;
                if (list) t = t->element.get();
                if (t->kind != Kind::Asset) continue;
                const std::string_view kind = t->assetKind;
                if (kind != "template" && kind != "clip") continue;
                const engine::Value v = f.get(*c);
                const std::string field = c->type().name + "." + f.name;
                if (!list) {
                    Name(o, field, t->assetKind, v.s, "");
                } else {
                    for (std::size_t i = 0; i < v.list.size(); ++i) Name(o, field, t->assetKind, v.list[i].s, fmt::format("entry {}: ", i));
                }
            }
        }
        for (const engine::ObjectRef& ch : o.transform().children())
            if (const engine::GameObject* g = ch.get()) Object(*g);
    }
};

}  // namespace

void CheckAssetReferences(engine::World& world, const std::string& file, engine::GameObject& root, const ContentIndex& index,
                          std::set<std::string>& seen, engine::LoadResult& out) {
    Walk{world, file, index, seen, out}.Object(root);
}

}  // namespace app::validate
