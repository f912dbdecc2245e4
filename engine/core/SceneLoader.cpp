/*
 * Turns scene and template documents into object trees inside a World, gathering problems in a
 * LoadResult instead of stopping at the first. A Builder walks the entries and creates objects and
 * components, queueing the field values; ApplyFields must run after that walk, because a value may
 * name an object that comes later in the file. TemplateLibrary runs the same Builder to make one
 * prototype per template, and instances and grid pieces are copies of it. A template or scene that
 * ends with an error is destroyed whole. A deferred entry stops at a placeholder that keeps its
 * JSON, and DeferredInstance::Build later sends that JSON through the same steps.
 */
#include "engine/core/SceneLoader.h"

#include <fstream>
#include <sstream>
#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/ObjectPath.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/ValueJson.h"
#include "engine/core/World.h"

namespace engine {

using nlohmann::json;
namespace fs = std::filesystem;

// `out` is assigned only when the whole text parses, so after an error the caller still has
// whatever it passed in. Failures to open, read or parse each come back as one entry under
// `fileLabel`; `path` is used only to open the file.
LoadResult ReadJsonFile(const fs::path& path, const std::string& fileLabel, json& out) {
    LoadResult r;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        r.errors.push_back({fileLabel, "-", "-", "cannot open file"});
        return r;
    }
    // Read whole into one buffer (a stream's string would be copied once more).
    std::string text;
    // Seeking to the end gives the size for a single allocation. If tellg fails it returns -1, the
    // text stays empty, and the stream's failed state makes the check after the read report it. An
    // empty file reads zero bytes successfully and is then rejected by the parser as a syntax
    // error.
    in.seekg(0, std::ios::end);
    if (const std::streamoff size = in.tellg(); size > 0) text.resize(std::size_t(size));
    in.seekg(0, std::ios::beg);
    in.read(text.data(), std::streamsize(text.size()));
    if (!in) {
        r.errors.push_back({fileLabel, "-", "-", "cannot read file"});
        return r;
    }
    try {
        out = json::parse(text);
    } catch (const json::parse_error& e) {
        // nlohmann says "[json.exception.parse_error.101] parse error at line L, column C: ...".
        std::string what = e.what();
        auto at = what.find("parse error at ");
        std::string where = at == std::string::npos ? what : what.substr(at + 15);
        r.errors.push_back({fileLabel, "-", "-", "JSON syntax error at " + where});
    }
    return r;
}

namespace {

/// Where a path in a reference is looked up.
struct PathContext {
    const std::vector<GameObject*>* roots = nullptr;  ///< scene: among these roots
    GameObject* templateRoot = nullptr;                ///< template: below this root
};

GameObject* FindAmong(const std::vector<GameObject*>& roots, std::string_view path);

// Resolves the first part of the path among the roots and leaves the rest to that root's
// Transform. Returns null when either step finds nothing.
GameObject* FindAmong(const std::vector<GameObject*>& roots, std::string_view path) {
    auto slash = path.find('/');
    auto [name, index] = SplitPathPart(path.substr(0, slash));
    GameObject* root = nullptr;
    int seen = 0;
    // The index counts only roots that share the name, because `seen` is incremented only after
    // the name matches. With roots A, B, A and index 1, the first A compares 0 with 1 and moves
    // on, B is not counted, and the second A compares 1 with 1 and is taken.
    for (GameObject* r : roots)
        if (r && r->name == name && seen++ == index) { root = r; break; }
    if (!root || slash == std::string_view::npos) return root;
    Transform* t = root->transform().Find(path.substr(slash + 1));
    return t ? &t->gameObject() : nullptr;
}

// Builds the entries of one file. The order of use is: set `context` for a scene, call Build or
// Contents, then call ApplyFields once everything is created. Errors go straight into the caller's
// LoadResult, which must outlive the builder.
class Builder {
public:
    Builder(World& w, std::string file, LoadResult& r, bool prototype)
        : w_(w), file_(std::move(file)), r_(r), prototype_(prototype) {}

    PathContext context;

    GameObject* Build(const json& j, Transform* parent, const std::string& parentPath);
    /// What an entry adds below its object's own keys: components, children, grid, overrides.
    void Contents(const json& j, GameObject& o, const std::string& path, bool instance);

    /// Second pass: every field value, now that every object of the file exists.
    void ApplyFields() {
        // Values are applied in the order they were queued. Contents handles overrides last, so
        // when a component entry and an override of the same object set the same field, the
        // override's setter runs later.
        for (auto& p : pending_) {
            // The queue holds handles, so a component that no longer exists is skipped here rather
            // than reached through a dead pointer.
            Component* c = w_.ResolveComponent(p.component);
            if (!c) continue;
            Value v;
            std::string why;
            ObjectResolver resolve = [&](const json& target, GameObject*& out, std::string& err) {
                return Resolve(target, out, err);
            };
            // A value that can't be converted is reported and the loop goes on, so one load lists
            // every bad field. The resolver is called back for values that refer to objects.
            if (!JsonToValue(p.value, p.field->type, v, why, resolve)) {
                Error(p.objectPath, c->type().name + "." + p.field->name, why);
                continue;
            }
            p.field->set(*c, v);
        }
        pending_.clear();
    }

private:
    // The JSON value is copied, since its source may be gone by the second pass: Overrides queues
    // from a temporary object. `field` is a plain pointer into the component's type description,
    // which has to stay alive until ApplyFields.
    struct PendingField {
        Handle component;
        const FieldDesc* field;
        json value;
        std::string objectPath;
    };

    void Error(const std::string& objectPath, const std::string& field, const std::string& msg) {
        r_.errors.push_back({file_, objectPath.empty() ? "-" : objectPath, field.empty() ? "-" : field, msg});
    }

    // Accepts either a plain string or an object with a string "path". On failure `err` holds the
    // reason and the caller adds the object and field to it.
    bool Resolve(const json& target, GameObject*& out, std::string& err) {
        std::string path;
        if (target.is_string()) path = target.get<std::string>();
        else if (target.is_object() && target.contains("path") && target["path"].is_string()) path = target["path"].get<std::string>();
        else {
            err = fmt::format("expected a path to an object, got {}", target.dump());
            return false;
        }
        // A template root takes precedence over the scene roots, so references in a template can't
        // reach outside its own tree. The special meaning of "." and of an empty path exists only
        // in this branch.
        if (context.templateRoot) {
            if (path == "." || path.empty()) out = context.templateRoot;
            else if (Transform* t = context.templateRoot->transform().Find(path)) out = &t->gameObject();
            else out = nullptr;
        } else {
            out = context.roots ? FindAmong(*context.roots, path) : nullptr;
        }
        if (!out) {
            // The lookup has already failed here; this only picks a better message when the path
            // failed because it enters a placeholder whose content is not built yet. A path that
            // ends at the placeholder itself was found above and never gets here.
            if (!context.templateRoot && context.roots)
                if (std::string at = DeferredOnPath(path, [&](std::string_view p) { return FindAmong(*context.roots, p); }); !at.empty()) {
                    err = IntoDeferred(path, at);
                    return false;
                }
            err = fmt::format("dangling reference: no object at \"{}\"", path);
            return false;
        }
        return true;
    }

    /// The first prefix of `path` (by whole parts) that `find` resolves to an unbuilt
    /// deferred instance; empty when none. Only asked about paths that lead nowhere.
    template <class Find>
    static std::string DeferredOnPath(std::string_view path, Find&& find) {
        // For "Base/Guard/Hat" this tries "Base", then "Base/Guard", and returns the first one
        // that is deferred. The full path is not tried, since the caller knows it leads nowhere. A
        // prefix that finds no object ends the search, because nothing below it can exist either.
        for (std::size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', slash + 1)) {
            GameObject* g = find(path.substr(0, slash));
            if (!g) return {};
            if (g->deferred()) return std::string(path.substr(0, slash));
        }
        return {};
    }
    static std::string IntoDeferred(std::string_view path, const std::string& instance) {
        return fmt::format("\"{}\" lies inside the deferred instance \"{}\", which is built only when first activated: nothing outside it may refer into it",
                           path, instance);
    }

    /// `"deferred": true` used as it may be (a scene's inactive template instance); misuse is reported.
    bool Deferrable(const json& j, const std::string& name, const std::string& parentPath);
    /// The entry's keys about the object itself: name check, tag, layer, active flag, transform.
    void Own(const json& j, GameObject& o, const std::string& path);
    void Components(const json& list, GameObject& o, const std::string& path, bool instance);
    void SetFields(const json& entry, Component& c, const std::string& path, bool skipMeta);
    void Grid(const json& g, GameObject& o, const std::string& path);
    void Overrides(const json& list, GameObject& o, const std::string& path);

    World& w_;
    std::string file_;
    LoadResult& r_;
    // Handed to NewObject and CopyTree for what this builder creates. It also makes the parentless
    // object the starting point for references and rules out deferral.
    bool prototype_;
    // Filled by SetFields and emptied by ApplyFields; a builder dropped before ApplyFields loses
    // these values.
    std::vector<PendingField> pending_;
};

// The keys Own accepts without an "unknown key" error. A key added to the entry format must be
// listed here too, or files that use it fail to load.
const std::set<std::string, std::less<>> kObjectKeys = {
    "name", "tag", "layer", "active", "position", "rotation", "scale",
    "components", "children", "template", "overrides", "grid", "comment", "deferred"};

// Creates the object for one entry, then applies its own keys, then its contents, which recurses
// for children. Null means nothing was created and an error has been recorded, here or by the
// template library; TemplateLibrary::Get relies on that.
GameObject* Builder::Build(const json& j, Transform* parent, const std::string& parentPath) {
    if (!j.is_object()) {
        Error(parentPath, "-", "an object entry must be a JSON object");
        return nullptr;
    }
    // A name that isn't a string counts as missing here, so the object is still built under a
    // default name and Own reports the wrong type.
    std::string name = j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : "";
    GameObject* o = nullptr;
    // True even when "template" is not a string, so such an entry is rejected below instead of
    // quietly becoming a plain object.
    bool instance = j.contains("template");
    if (j.contains("deferred") && Deferrable(j, name, parentPath)) {
        // A placeholder: its own keys now, the template and the rest when first activated.
        o = &w_.NewObject(name.empty() ? j["template"].get<std::string>() : name, parent, false);
        const std::string path = parentPath.empty() ? o->name : parentPath + "/" + o->name;
        Own(j, *o, path);
        // The whole entry is copied along with the file label, because it is needed after the
        // loaded document may be gone. Returning here skips Contents, so no child, component or
        // override of the entry is examined at load.
        DeferredInstance::Attach(*o, std::make_shared<const DeferredInstance>(DeferredInstance{file_, j}));
        return o;
    }
    if (instance) {
        if (!j["template"].is_string()) {
            Error(parentPath.empty() ? name : parentPath + "/" + name, "template", "expected a template name");
            return nullptr;
        }
        std::string tname = j["template"].get<std::string>();
        // Get adds its own messages to `r_` for a broken or self-containing template but says
        // nothing about a name it doesn't know. That is why only the unknown name is reported
        // here; reporting each null would duplicate messages.
        GameObject* proto = w_.templates().Get(tname, r_);
        std::string here = parentPath.empty() ? (name.empty() ? tname : name) : parentPath + "/" + (name.empty() ? tname : name);
        if (!proto) {
            if (!w_.templates().Has(tname)) Error(here, "template", fmt::format("unknown template \"{}\"", tname));
            return nullptr;
        }
        o = w_.CopyTree(*proto, parent, prototype_);
        if (!name.empty()) o->name = name;
    } else {
        o = &w_.NewObject(name.empty() ? "GameObject" : name, parent, prototype_);
    }
    // Remembers the root of a template file before any value is resolved. Scene builders leave
    // this null, which is how Resolve tells the two cases apart.
    if (!context.templateRoot && prototype_ && !parent) context.templateRoot = o;
    const std::string path = parentPath.empty() ? o->name : parentPath + "/" + o->name;
    Own(j, *o, path);
    Contents(j, *o, path, instance);
    return o;
}

// Returns true only if the caller should make a placeholder; false means build the entry in the
// ordinary way, with or without an error added. The label follows the name the object would get:
// an unnamed "Officer" instance under "Yard" is reported as "Yard/Officer".
bool Builder::Deferrable(const json& j, const std::string& name, const std::string& parentPath) {
    const bool instance = j.contains("template") && j["template"].is_string();
    const std::string label = !name.empty() ? name : instance ? j["template"].get<std::string>() : "GameObject";
    const std::string here = parentPath.empty() ? label : parentPath + "/" + label;
    const json& d = j["deferred"];
    if (!d.is_boolean()) {
        Error(here, "deferred", "expected a bool");
        return false;
    }
    if (!d.get<bool>()) return false;
    // Misuse is reported and the entry built as an ordinary one, so its other problems show too.
    if (prototype_) {
        Error(here, "deferred", "only a scene file defers an instance: a template is always copied whole");
        return false;
    }
    if (!instance) {
        Error(here, "deferred", "only a template instance can be deferred: this entry has no \"template\"");
        return false;
    }
    // A missing "active" counts as active, so the entry has to say false explicitly.
    if (!j.contains("active") || !j["active"].is_boolean() || j["active"].get<bool>()) {
        Error(here, "deferred",
              "a deferred instance starts inactive (\"active\": false): it is built when first activated, and one active at load would be built at once");
        return false;
    }
    // An unknown name is reported by the ordinary build, as for any instance.
    return w_.templates().Has(j["template"].get<std::string>());
}

// Applies the keys that concern the object alone, for ordinary objects and placeholders alike. A
// missing or malformed key leaves the current value, which for an instance is the one copied from
// its template. Each bad key is reported separately, without cutting the others short.
void Builder::Own(const json& j, GameObject& object, const std::string& path) {
    GameObject* o = &object;
    for (auto it = j.begin(); it != j.end(); ++it)
        if (!kObjectKeys.count(it.key())) Error(path, it.key(), "unknown key");
    if (j.contains("name") && !j["name"].is_string()) Error(path, "name", "expected a string");
    if (j.contains("tag")) {
        if (j["tag"].is_string()) o->tag = j["tag"].get<std::string>();
        else Error(path, "tag", "expected a string");
    }
    if (j.contains("layer")) {
        const json& l = j["layer"];
        // Integers are taken as they are and strings are looked up as layer names, so "7" in
        // quotes is a name, not a number. Everything else, including 3.0, becomes -1 and fails the
        // range check below.
        int layer = l.is_number_integer() ? l.get<int>() : l.is_string() ? w_.project().LayerByName(l.get<std::string>()) : -1;
        if (layer < 0 || layer > 31) Error(path, "layer", fmt::format("expected a layer 0..31 or a layer name, got {}", l.dump()));
        else o->SetLayer(layer);
    }
    if (j.contains("active")) {
        if (j["active"].is_boolean()) o->SetActive(j["active"].get<bool>());
        else Error(path, "active", "expected a bool");
    }
    Vec3 v;
    if (j.contains("position")) {
        if (JsonToVec3(j["position"], v)) o->transform().SetLocalPosition(v);
        else Error(path, "position", "expected [x,y,z]");
    }
    if (j.contains("rotation")) {
        if (JsonToVec3(j["rotation"], v)) o->transform().SetLocalEulerAngles(v);
        else Error(path, "rotation", "expected Euler angles [x,y,z] in degrees");
    }
    if (j.contains("scale")) {
        if (JsonToVec3(j["scale"], v)) o->transform().SetLocalScale(v);
        else Error(path, "scale", "expected [x,y,z]");
    }
}

// The order matters: overrides come last so that their paths can reach the children and grid
// pieces this same entry adds. Both Build and DeferredInstance::Build go through here.
void Builder::Contents(const json& j, GameObject& o, const std::string& path, bool instance) {
    if (j.contains("components")) Components(j["components"], o, path, instance);
    if (j.contains("children")) {
        if (!j["children"].is_array()) Error(path, "children", "expected a list of object entries");
        else
            for (const auto& c : j["children"]) Build(c, &o.transform(), path);
    }
    if (j.contains("grid")) Grid(j["grid"], o, path);
    if (j.contains("overrides")) Overrides(j["overrides"], o, path);
}

// Finds or attaches the component for each list entry and queues its fields. A bad entry is
// reported and skipped, and the rest of the list is still handled.
void Builder::Components(const json& list, GameObject& o, const std::string& path, bool instance) {
    if (!list.is_array()) {
        Error(path, "components", "expected a list of components");
        return;
    }
    std::map<std::string, int> seen;  // for instances: the n-th entry of a type edits the n-th component
    for (const auto& entry : list) {
        if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string()) {
            Error(path, "components", "each component needs a \"type\" name");
            continue;
        }
        std::string type = entry["type"].get<std::string>();
        const TypeDesc* desc = Types().Find(type);
        if (!desc) {
            Error(path, type, fmt::format("unknown component \"{}\"", type));
            continue;
        }
        Component* c = nullptr;
        // An object has its Transform already, so an entry of that type edits it and never
        // attaches another. For an instance, if the template has one Renderer and the entry lists
        // two, the first edits index 0, while the second asks for index 1, finds none and is
        // attached as new.
        if (type == "Transform") c = &o.transform();
        else if (instance) c = o.FindComponent(type, seen[type]++);
        if (!c) c = &w_.AttachComponent(o, *desc);
        SetFields(entry, *c, path, true);
    }
}

// Sorts the keys of one entry: "enabled" takes effect at once, while real fields are checked
// against the type and queued. `skipMeta` is true for component entries, where "type" and
// "comment" belong to the entry; an override passes false because its single key is the field name
// itself.
void Builder::SetFields(const json& entry, Component& c, const std::string& path, bool skipMeta) {
    for (auto it = entry.begin(); it != entry.end(); ++it) {
        const std::string& key = it.key();
        if (skipMeta && (key == "type" || key == "comment")) continue;
        if (key == "enabled") {
            if (it.value().is_boolean()) c.SetEnabled(it.value().get<bool>());
            else Error(path, c.type().name + ".enabled", "expected a bool");
            continue;
        }
        const FieldDesc* f = c.type().FindField(key);
        if (!f) {
            Error(path, c.type().name + "." + key, fmt::format("unknown field of {}", c.type().name));
            continue;
        }
        // ApplyFields calls the setter without checking it, so fields that have none must be
        // stopped here.
        if (!f->set) {
            Error(path, c.type().name + "." + key, "read-only field");
            continue;
        }
        pending_.push_back({c.handle(), f, it.value(), path});
    }
}

void Builder::Grid(const json& g, GameObject& o, const std::string& path) {
    // A wall or a floor of identical pieces: count[x,y,z] copies of a template, `spacing`
    // apart, from `origin`, odd rows shifted by `stagger` × spacing.x (brick bond).
    if (!g.is_object() || !g.contains("template") || !g["template"].is_string()) {
        Error(path, "grid", "expected {\"template\": name, \"count\": [x,y,z], \"spacing\": [x,y,z]}");
        return;
    }
    for (auto it = g.begin(); it != g.end(); ++it)
        if (it.key() != "template" && it.key() != "count" && it.key() != "spacing" && it.key() != "origin" && it.key() != "stagger")
            Error(path, "grid." + it.key(), "unknown key");
    Vec3 count{1, 1, 1}, spacing{1, 1, 1}, origin{0, 0, 0};
    if (g.contains("count") && !JsonToVec3(g["count"], count)) Error(path, "grid.count", "expected [x,y,z]");
    if (g.contains("spacing") && !JsonToVec3(g["spacing"], spacing)) Error(path, "grid.spacing", "expected [x,y,z]");
    if (g.contains("origin") && !JsonToVec3(g["origin"], origin)) Error(path, "grid.origin", "expected [x,y,z]");
    float stagger = g.contains("stagger") && g["stagger"].is_number() ? g["stagger"].get<float>() : 0.0f;
    // Fractions are cut off, so a count of 2.9 gives 2. A zero on any axis passes the check below
    // and produces no pieces.
    int nx = int(count.x), ny = int(count.y), nz = int(count.z);
    // The product is formed in double because it can exceed an int: 2000 × 2000 × 2000 is
    // 8,000,000,000. The limit stops a mistyped count from creating a huge number of objects.
    if (nx < 0 || ny < 0 || nz < 0 || double(nx) * ny * nz > 100000) {
        Error(path, "grid.count", "counts must be between 0 and 100000 pieces in all");
        return;
    }
    std::string tname = g["template"].get<std::string>();
    // Fetched once and copied for each piece, with the same split of error reporting as in Build.
    GameObject* proto = w_.templates().Get(tname, r_);
    if (!proto) {
        if (!w_.templates().Has(tname)) Error(path, "grid.template", fmt::format("unknown template \"{}\"", tname));
        return;
    }
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                GameObject* piece = w_.CopyTree(*proto, &o.transform(), prototype_);
                // Only odd y levels move. With spacing [0.5, 0.25, 0.3], stagger 0.5 and origin
                // zero, the shift is 0.25, so the piece at x=2, y=1, z=0 lands at (2 × 0.5 + 0.25,
                // 0.25, 0) = (1.25, 0.25, 0). This position replaces the one copied from the
                // template root.
                float shift = (y % 2 == 1) ? stagger * spacing.x : 0.0f;
                piece->transform().SetLocalPosition(origin + Vec3{x * spacing.x + shift, y * spacing.y, z * spacing.z});
            }
}

// Edits existing components on this object or below it and never attaches one. Each override is
// checked on its own, so a bad one doesn't stop those after it.
void Builder::Overrides(const json& list, GameObject& o, const std::string& path) {
    if (!list.is_array()) {
        Error(path, "overrides", "expected a list of {path, component, field, value}");
        return;
    }
    for (const auto& ov : list) {
        if (!ov.is_object() || !ov.contains("component") || !ov.contains("field") || !ov.contains("value") ||
            !ov["component"].is_string() || !ov["field"].is_string()) {
            Error(path, "overrides", "each override needs \"component\", \"field\" and \"value\" (and \"path\" below this object)");
            continue;
        }
        // A missing or non-string path means this object itself, the same as ".".
        std::string sub = ov.contains("path") && ov["path"].is_string() ? ov["path"].get<std::string>() : "";
        GameObject* target = &o;
        if (!sub.empty() && sub != ".") {
            Transform* t = o.transform().Find(sub);
            if (!t) {
                // The search works on paths relative to this object, and the messages put `path`
                // in front so that they read from the top of the file.
                std::string at = DeferredOnPath(sub, [&](std::string_view p) {
                    Transform* f = o.transform().Find(p);
                    return f ? &f->gameObject() : nullptr;
                });
                Error(path + "/" + sub, "overrides", at.empty() ? "no such object below this instance" : IntoDeferred(path + "/" + sub, path + "/" + at));
                continue;
            }
            target = &t->gameObject();
        }
        std::string tpath = sub.empty() || sub == "." ? path : path + "/" + sub;
        std::string cname = ov["component"].get<std::string>();
        // Picks among several components of the same type, the first by default. It has no effect
        // for a Transform.
        int index = ov.contains("index") && ov["index"].is_number_integer() ? ov["index"].get<int>() : 0;
        Component* c = cname == "Transform" ? &target->transform() : target->FindComponent(cname, index);
        if (!c) {
            Error(tpath, cname, fmt::format("no {} on this object to override", cname));
            continue;
        }
        // Wraps the override as a one-key entry, so that field "color" with value [1,0,0,1]
        // becomes {"color": [1,0,0,1]}. It then gets the same checks for unknown and read-only
        // fields as a component entry, and "enabled" works too.
        json one = json::object();
        one[ov["field"].get<std::string>()] = ov["value"];
        SetFields(one, *c, tpath, false);
    }
}

}  // namespace

// ---- templates ----------------------------------------------------------------------------

TemplateLibrary::TemplateLibrary(World& w) : world_(w) {
    // Only indexes file names; no template is parsed until Get asks for it. Without a templates
    // folder the library is simply empty, which is not an error.
    fs::path dir = w.project().contentDir / "templates";
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return;
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".json") files.push_back(it->path());
    // Directory iteration has no guaranteed order, so sorting settles which of two equal names
    // wins. With "a/Hat.json" and "b/Hat.json" the first is kept, and the second goes to
    // `indexErrors_`, which LoadAll reports.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        std::string name = f.stem().string();
        std::string label = fs::relative(f, w.project().contentDir, ec).string();
        if (files_.count(name))
            indexErrors_.push_back({label, "-", "-", fmt::format("a second template named \"{}\" (names must be unique)", name)});
        else {
            files_[name] = f;
            labels_[name] = label;
        }
    }
}

// Returns the cached prototype or builds it from its file. An unknown name gives null with no
// message, and callers use Has to tell that apart from a broken template.
GameObject* TemplateLibrary::Get(const std::string& name, LoadResult& errors) {
    // A handle that no longer resolves is treated as a cache miss, so the template is built again
    // and its handle replaced.
    if (auto it = prototypes_.find(name); it != prototypes_.end()) {
        if (GameObject* o = world_.Resolve(it->second)) return o;
    }
    auto f = files_.find(name);
    if (f == files_.end()) return nullptr;
    // Made once when the folder was indexed: fs::relative resolves links on every call.
    const std::string& label = labels_.at(name);
    // Catches cycles of any length. If A contains B and B contains A, building A asks for B, which
    // asks for A while A is still in the set. That error travels back through both results, so
    // neither is cached.
    if (loading_.count(name)) {
        errors.errors.push_back({label, "-", "template", fmt::format("template \"{}\" contains itself", name)});
        return nullptr;
    }
    json doc;
    // A result of its own lets the code below judge this template alone, whatever errors the
    // caller had already gathered. Errors from nested templates do land in it, so a template with
    // a broken part is broken as well.
    LoadResult r = ReadJsonFile(f->second, label, doc);
    GameObject* root = nullptr;
    if (r.ok()) {
        loading_.insert(name);
        World::Construction building(world_);
        Builder b(world_, label, r, true);
        root = b.Build(doc, nullptr, "");
        if (root) b.ApplyFields();
        loading_.erase(name);
        // The tree may be complete in shape and still have bad values, so it is destroyed rather
        // than cached. A later Get then reads the file again, and can succeed once the content is
        // corrected.
        if (!r.ok() && root) {
            world_.DestroyNow(*root);
            root = nullptr;
        }
    }
    if (!r.ok()) {
        errors.errors.insert(errors.errors.end(), r.errors.begin(), r.errors.end());
        return nullptr;
    }
    // `root` can't be null here, because Build records an error whenever it returns null and that
    // case has already left.
    prototypes_[name] = root->handle();
    return root;
}

LoadResult TemplateLibrary::LoadAll() {
    LoadResult r;
    // Index errors go first, since no call to Get would bring them up. Templates already built
    // come from the cache and are not read again.
    r.errors = indexErrors_;
    for (const auto& [name, path] : files_) Get(name, r);
    return r;
}

std::vector<std::string> TemplateLibrary::Names() const {
    std::vector<std::string> out;
    for (const auto& [n, p] : files_) out.push_back(n);
    return out;
}

std::vector<fs::path> TemplateLibrary::LoadedFiles() const {
    std::vector<fs::path> out;
    // The handle is tested as well, so a prototype destroyed since it was cached is left out. The
    // order by name comes from the map.
    for (const auto& [n, h] : prototypes_)
        if (auto f = files_.find(n); f != files_.end() && world_.Resolve(h)) out.push_back(f->second);
    return out;
}

void TemplateLibrary::Clear() {
    // Only the prototypes go; the file index stays. The next Get therefore reads the current
    // content from disk, but files added since the constructor ran are not noticed.
    for (auto& [n, h] : prototypes_)
        if (GameObject* o = world_.Resolve(h)) world_.DestroyNow(*o);
    prototypes_.clear();
}

// ---- scenes -----------------------------------------------------------------------------------

LoadResult BuildScene(World& w, const std::string& fileLabel, const json& doc, std::vector<GameObject*>& roots) {
    LoadResult r;
    // Without an object list there is nothing to build, so this is the one problem that returns
    // early; `roots` is left untouched.
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
        r.errors.push_back({fileLabel, "-", "objects", "a scene is {\"objects\": [ ...object entries... ]}"});
        return r;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "objects" && it.key() != "comment" && it.key() != "settings")
            r.errors.push_back({fileLabel, "-", it.key(), "unknown key"});
    World::Construction building(w);
    Builder b(w, fileLabel, r, false);
    // The builder keeps a pointer to the caller's vector, so it sees the roots added below.
    // References are resolved only after that loop, when the list is complete.
    b.context.roots = &roots;
    for (const auto& entry : doc["objects"])
        if (GameObject* o = b.Build(entry, nullptr, "")) roots.push_back(o);
    b.ApplyFields();
    if (!r.ok()) {
        // Destroys everything in `roots`, including objects that were there before the call, so
        // callers should pass an empty vector.
        for (GameObject* o : roots) w.DestroyNow(*o);
        roots.clear();
    }
    return r;
}

// ---- deferred instances -------------------------------------------------------------------------

void DeferredInstance::Attach(GameObject& placeholder, std::shared_ptr<const DeferredInstance> d) {
    placeholder.deferred_ = std::move(d);
}

// Fills the placeholder itself instead of replacing it, which keeps existing handles to it valid.
// Must be called on an object still in its placeholder state, since the template's content is
// added to what is there.
void DeferredInstance::Build(GameObject& o, const DeferredInstance& d, LoadResult& errors) {
    World& w = o.world();
    const json& j = d.entry;
    const std::string tname = j["template"].get<std::string>();  // a known template's name, checked at load
    const std::string path = w.PathOf(o);
    LoadResult r;
    // Errors go to a local result first, because the rollback below must depend on this instance
    // alone and not on what `errors` already held.
    GameObject* proto = w.templates().Get(tname, r);
    if (!proto && r.ok()) r.errors.push_back({d.file, path, "template", fmt::format("unknown template \"{}\"", tname)});
    if (proto) {
        World::Construction building(w);
        // What the placeholder had before, to put back when the content is broken.
        const std::string tag = o.tag;
        const int layer = o.layer();
        const Vec3 position = o.transform().localPosition(), scale = o.transform().localScale();
        const Quat rotation = o.transform().localRotation();
        // These counts mark where the new content starts: children and components beyond them are
        // what this build appended, and the rollback removes exactly those.
        const std::size_t children = std::size_t(o.transform().childCount()), components = o.components().size();

        w.CopyTree(*proto, nullptr, false, &o);
        // The template root's own values where the entry gives none, as in an ordinary copy.
        if (!j.contains("tag")) o.tag = proto->tag;
        // Own already set the keys the entry gives when the placeholder was made, so only the
        // absent ones are taken from the template root.
        if (!j.contains("layer")) o.SetLayer(proto->layer());
        if (!j.contains("position")) o.transform().SetLocalPosition(proto->transform().localPosition());
        if (!j.contains("rotation")) o.transform().SetLocalRotation(proto->transform().localRotation());
        if (!j.contains("scale")) o.transform().SetLocalScale(proto->transform().localScale());
        if (j.contains("components") || j.contains("children") || j.contains("grid") || j.contains("overrides")) {
            // Paths in the entry read from the scene's roots, as they would have at load.
            std::vector<GameObject*> roots = w.Roots();
            Builder b(w, d.file, r, false);
            b.context.roots = &roots;
            // Passing true makes component entries edit the ones just copied, as in an ordinary
            // instance. `roots` has to live until ApplyFields returns, because the builder only
            // points to it.
            b.Contents(j, o, path, true);
            b.ApplyFields();
        }
        if (!r.ok()) {
            // Handles are collected before anything is destroyed, since destroying a child changes
            // the list being indexed. With no children before and three after, i runs from 0 to 2.
            std::vector<Handle> made;
            for (std::size_t i = children; i < std::size_t(o.transform().childCount()); ++i)
                made.push_back(o.transform().GetChild(int(i))->gameObject().handle());
            for (Handle h : made)
                if (GameObject* c = w.Resolve(h)) w.DestroyNow(*c);
            // Collected first for the same reason: removing a component while walking the list
            // would shift the ones behind it.
            std::vector<Component*> added;
            for (std::size_t i = components; i < o.components().size(); ++i) added.push_back(o.components()[i].get());
            for (Component* c : added) o.RemoveComponent(c);
            o.tag = tag;
            o.SetLayer(layer);
            o.transform().SetLocalPosition(position);
            o.transform().SetLocalRotation(rotation);
            o.transform().SetLocalScale(scale);
        }
    }
    // Runs on success too, when there is nothing to add, and also when the template could not be
    // obtained and the placeholder was never touched.
    errors.errors.insert(errors.errors.end(), r.errors.begin(), r.errors.end());
}

void BuildDeferredInstances(GameObject& root, LoadResult& errors) {
    // Pre-order, each placeholder built before its own children are visited (they are its
    // content, which may hold deferred instances of its own).
    std::vector<Handle> stack{root.handle()};
    World& w = root.world();
    while (!stack.empty()) {
        // The stack holds handles, so an object that disappears between being pushed and being
        // reached is skipped.
        GameObject* o = w.Resolve(stack.back());
        stack.pop_back();
        if (!o) continue;
        o->BuildDeferred(errors);
        // Read only after BuildDeferred, so that children it has just created are visited as well.
        const auto& kids = o->transform().children();
        // Pushed in reverse because the stack returns the last one first: children A, B, C go on
        // as C, B, A, and A with its whole subtree is finished before B.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            if (GameObject* c = it->get()) stack.push_back(c->handle());
    }
}

}  // namespace engine
