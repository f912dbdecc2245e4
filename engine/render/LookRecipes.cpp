/*
 * Turns look JSON into material tables and character recipes, collecting problems as it goes
 * rather than stopping at the first bad key. The Load functions check the name or the file, then
 * go through a RecipeCache that is handed the matching Parse function. The Parse functions give
 * each settings object a KeyReader, which writes the values it accepts over the recipe's defaults
 * and remembers which keys were asked for, so that leftovers can be reported at the end.
 */
#include "engine/render/LookRecipes.h"

#include <set>
#include <system_error>

#include "engine/render/ContentColor.h"
#include "engine/render/RecipeCache.h"

namespace engine {
namespace {

using nlohmann::json;

/// Reads the keys of one JSON object, each through its own reader; unknown keys are errors.
class KeyReader {
public:
    // Keeps references to obj and r, so both must outlive the reader; errors go straight into the
    // caller's result.
    KeyReader(const json& obj, std::string label, std::string where, LoadResult& r)
        : obj_(obj), label_(std::move(label)), where_(std::move(where)), r_(r) {}
    void Fail(const std::string& key, const std::string& what) { r_.errors.push_back({label_, where_, key, what}); }
    // The engine:: prefix is needed because this method's name hides the Color type inside the
    // class.
    void Color(const char* key, engine::Color& out) {
        seen(key);
        if (!obj_.contains(key)) return;
        std::string why;
        if (!ParseContentColor(obj_[key], out, why)) Fail(key, why);
    }
    void Bool(const char* key, bool& out) {
        seen(key);
        if (!obj_.contains(key)) return;
        if (!obj_[key].is_boolean()) return Fail(key, "expected true or false, got " + obj_[key].dump());
        out = obj_[key].get<bool>();
    }
    // The range is tested as double before narrowing to float. On failure out is left alone: a
    // scale of 25 against a limit of 20 is reported and the recipe keeps its 1.
    void Number(const char* key, float& out, float lo, float hi) {
        seen(key);
        if (!obj_.contains(key)) return;
        const json& v = obj_[key];
        if (!v.is_number() || v.get<double>() < lo || v.get<double>() > hi)
            return Fail(key, "expected a number from " + std::to_string(lo) + " to " + std::to_string(hi) + ", got " + v.dump());
        out = v.get<float>();
    }
    // Marks the key as known but leaves checking the value to the caller. The pointer refers into
    // obj_ and is null when the key is absent.
    const json* Raw(const char* key) {
        seen(key);
        return obj_.contains(key) ? &obj_[key] : nullptr;
    }
    // Must come last: a key whose reader has not run yet would be reported as unknown.
    void RejectUnknown() {
        for (auto it = obj_.begin(); it != obj_.end(); ++it)
            if (!known_.count(it.key())) Fail(it.key(), "unknown key");
    }

private:
    // Runs for absent keys too, so known_ holds the keys an object may have, not those it has.
    void seen(const char* key) { known_.insert(key); }
    const json& obj_;
    std::string label_, where_;
    LoadResult& r_;
    std::set<std::string> known_;
};

// A name's position is cast to HatStyle, so the order must follow that enum, and the loop bound in
// ParseCharacterRecipe must match the number of names.
const char* const kHatNames[] = {"None", "Cap", "PeakedCap", "Beanie", "Helmet"};

}  // namespace

LoadResult ParseMaterialTable(const json& doc, const std::string& label, MaterialTable& out) {
    LoadResult r;
    if (!doc.is_object()) {
        r.errors.push_back({label, "-", "-", "expected an object of material name → settings"});
        return r;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (!it.value().is_object()) {
            r.errors.push_back({label, it.key(), "-", "expected an object of settings"});
            continue;
        }
        MaterialRecipe m;
        KeyReader k(it.value(), label, it.key(), r);
        k.Color("color", m.color);
        k.Bool("unlit", m.unlit);
        k.Color("emissive", m.emissive);
        k.Bool("transparent", m.transparent);
        k.Bool("castShadows", m.castShadows);
        k.Bool("receiveShadows", m.receiveShadows);
        k.RejectUnknown();
        // Stored even when some of its keys failed; only the returned errors tell a partly read
        // material from a good one.
        out.materials[it.key()] = m;
    }
    return r;
}

LoadResult ParseCharacterRecipe(const json& doc, const std::string& label, CharacterRecipe& out) {
    LoadResult r;
    if (!doc.is_object()) {
        r.errors.push_back({label, "-", "-", "expected an object of look settings"});
        return r;
    }
    CharacterAppearance& a = out.appearance;
    KeyReader k(doc, label, "-", r);
    k.Color("skin", a.skin);
    k.Color("shirt", a.shirt);
    k.Color("trousers", a.trousers);
    k.Color("shoes", a.shoes);
    k.Color("eyes", a.eyes);
    k.Color("hatColor", a.hatColor);
    k.Color("hatBand", a.hatBand);
    k.Bool("baton", a.baton);
    k.Color("batonColor", a.batonColor);
    k.Color("belt", a.belt);
    k.Bool("showBelt", a.showBelt);
    k.Number("scale", out.scale, 0.05f, 20.0f);
    if (const json* hat = k.Raw("hat")) {
        bool found = false;
        // A value that is not a string skips the loop and ends in the same error as an unknown
        // name. "Beanie" matches at i = 3; an absent key never gets here and keeps the current
        // hat.
        for (int i = 0; i < 5 && hat->is_string(); ++i)
            if (hat->get<std::string>() == kHatNames[i]) {
                a.hat = static_cast<HatStyle>(i);
                found = true;
            }
        if (!found) k.Fail("hat", "expected one of None, Cap, PeakedCap, Beanie, Helmet, got " + hat->dump());
    }
    k.RejectUnknown();
    return r;
}

std::shared_ptr<const MaterialTable> LoadMaterialTable(const std::filesystem::path& contentDir, LoadResult& errors) {
    static RecipeCache<MaterialTable> cache;
    static const auto empty = std::make_shared<const MaterialTable>();
    std::error_code ec;
    // With the error_code overload a path that cannot be examined does not throw but counts as
    // absent.
    if (!std::filesystem::exists(contentDir / "looks/materials.json", ec)) return empty;
    auto t = cache.Get(contentDir, "looks/materials.json", ParseMaterialTable, errors);
    // A failed load also yields the shared empty table, with the details in errors, so callers
    // need no null test.
    return t ? t : empty;
}

std::shared_ptr<const CharacterRecipe> LoadCharacterRecipe(const std::filesystem::path& contentDir,
                                                           const std::string& name, LoadResult& errors) {
    static RecipeCache<CharacterRecipe> cache;
    // "materials" is refused because that file holds the material table, not a character look.
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos || name == "materials") {
        // A look is a plain file name under looks/: nothing outside that folder is read.
        errors.errors.push_back({"looks/", "-", "-", "\"" + name + "\" is not a look name"});
        return nullptr;
    }
    return cache.Get(contentDir, "looks/" + name + ".json", ParseCharacterRecipe, errors);
}

}  // namespace engine
