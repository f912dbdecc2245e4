/*
 * Checks the UI side of a content folder and returns the problems in one list. CheckUiContent
 * loads the font settings and the sprite library first, because the later steps need them:
 * SpriteNames looks up names from scenes and templates in the library, and the glyph test opens
 * the font from the settings. If that font cannot be opened or built, the check ends with what it
 * has found so far.
 */
#include "engine/ui/UiContentCheck.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "engine/core/SceneLoader.h"
#include "engine/ui/ContentGlyphs.h"
#include "engine/ui/FontAtlas.h"
#include "engine/ui/FontSettings.h"
#include "engine/ui/SpriteLibrary.h"
#include "engine/ui/Utf8.h"

namespace engine::ui {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Sprite-valued fields, by component.
bool IsSpriteField(const std::string& component, const std::string& field) {
    // A component that gains a sprite field has to be listed here, or the names in that field go
    // unchecked.
    return (component == "Image" && field == "sprite") ||
           (component == "VirtualJoystick" && (field == "baseSprite" || field == "knobSprite"));
}

/// Every sprite name a scene or template names, with where.
void SpriteNames(const json& j, const std::string& file, const std::string& path, const SpriteLibrary& lib, LoadResult& r) {
    if (j.is_array()) {
        for (const json& e : j) SpriteNames(e, file, path, lib, r);
        return;
    }
    if (!j.is_object()) return;
    std::string here = path;
    // A "name" counts as an object's name only beside components, children or a template; other
    // named data leaves the path alone. An object "Icon" inside "Shop" is reported as "Shop/Icon".
    if (j.contains("name") && j["name"].is_string() && (j.contains("components") || j.contains("children") || j.contains("template")))
        here = path.empty() ? j["name"].get<std::string>() : path + "/" + j["name"].get<std::string>();
    auto check = [&](const std::string& comp, const std::string& field, const json& v, const std::string& at) {
        if (!IsSpriteField(comp, field) || !v.is_string()) return;
        std::string name = v.get<std::string>();
        if (!name.empty() && !lib.Find(name))
            r.errors.push_back({file, at.empty() ? "-" : at, comp + "." + field,
                                fmt::format("no sprite recipe named \"{}\" in ui/sprites/*.json", name)});
    };
    // A component holds its type and its fields in one object, so each member is tried as a field.
    if (j.contains("type") && j["type"].is_string())
        for (auto it = j.begin(); it != j.end(); ++it) check(j["type"].get<std::string>(), it.key(), it.value(), here);
    // The other form names component, field and value as separate members, with a path relative to
    // the enclosing object; "." or no path means that object itself.
    if (j.contains("component") && j.contains("field") && j.contains("value") && j["component"].is_string() && j["field"].is_string()) {
        std::string sub = j.contains("path") && j["path"].is_string() ? j["path"].get<std::string>() : "";
        check(j["component"].get<std::string>(), j["field"].get<std::string>(), j["value"], sub.empty() || sub == "." ? here : here + "/" + sub);
    }
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.value().is_structured()) SpriteNames(it.value(), file, here, lib, r);
}

}  // namespace

LoadResult CheckUiContent(const fs::path& contentDir) {
    LoadResult r;
    FontSettings settings;
    LoadResult f = LoadFontSettings(contentDir, settings);
    r.errors.insert(r.errors.end(), f.errors.begin(), f.errors.end());

    SpriteLibrary sprites;
    LoadResult s = sprites.Load(contentDir);
    r.errors.insert(r.errors.end(), s.errors.begin(), s.errors.end());
    std::error_code ec;
    for (const char* folder : {"scenes", "templates"}) {
        std::vector<fs::path> files;
        // A missing folder sets `ec`, so the loop does not run and the folder counts as empty.
        for (auto it = fs::recursive_directory_iterator(contentDir / folder, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (it->path().extension() == ".json") files.push_back(it->path());
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            json doc;
            std::string label = fs::relative(file, contentDir, ec).generic_string();
            if (ReadJsonFile(file, label, doc).ok()) SpriteNames(doc, label, "", sprites, r);  // syntax errors are the loader's to report
        }
    }

    ContentGlyphs glyphs = ScanContentGlyphs(contentDir);
    for (const auto& e : glyphs.errors)
        if (e.message.rfind("malformed UTF-8", 0) == 0) r.errors.push_back(e);
    FontAtlas atlas;
    std::string error;
    if (!atlas.Open(settings.font, settings.face, error)) {
        r.errors.push_back({"ui/fonts.json", "-", "font", error});
        return r;
    }
    std::set<char32_t> chars;
    for (const auto& [c, use] : glyphs.firstUse) chars.insert(c);
    // The size does not matter for which glyphs exist; a small one builds fast.
    if (!atlas.Build(chars, 16, error)) {
        r.errors.push_back({"ui/fonts.json", "-", "font", error});
        return r;
    }
    for (char32_t c : atlas.unavailable()) {
        // Relies on unavailable() holding only characters taken from firstUse, as at() throws for
        // others. A character is reported once, at its first use.
        const TextUse& u = glyphs.firstUse.at(c);
        r.errors.push_back({u.file, u.objectPath, u.field,
                            fmt::format("{} has no glyph in the UI font ({}); it would not show", DescribeCodePoint(c),
                                        settings.font.filename().string())});
    }
    return r;
}

}  // namespace engine::ui
