/*
 * Collects the characters found in the content's JSON strings, each with the place it was first
 * seen. ScanContentGlyphs lists and sorts the files, then a Walker descends each parsed document,
 * carrying object path, component and field labels down to Record. Failures are gathered in the
 * result's errors and do not stop the remaining files.
 */
#include "engine/ui/ContentGlyphs.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/core/SceneLoader.h"
#include "engine/ui/Utf8.h"

namespace engine::ui {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct Walker {
    ContentGlyphs& out;
    std::string file;

    /// `path`: object path so far; `component`: the component entry being read, if any.
    void Walk(const json& j, const std::string& path, const std::string& component, const std::string& field) {
        // String values of every kind count, names and types included; object keys, numbers,
        // booleans and nulls add no characters.
        if (j.is_string()) {
            Record(j.get_ref<const std::string&>(), path, field);
        } else if (j.is_array()) {
            // Elements share the array's labels; no index is added to the path.
            for (const json& e : j) Walk(e, path, component, field);
        } else if (j.is_object()) {
            std::string here = path, comp = component;
            // An object entry (scene or template) names itself; a component entry its type.
            if (j.contains("name") && j["name"].is_string() && (j.contains("components") || j.contains("children") || j.contains("template")))
                here = path.empty() ? j["name"].get<std::string>() : path + "/" + j["name"].get<std::string>();
            if (j.contains("type") && j["type"].is_string()) comp = j["type"].get<std::string>();
            // An override: {"path", "component", "field", "value"}.
            if (j.contains("field") && j.contains("value") && j["field"].is_string()) {
                std::string sub = j.contains("path") && j["path"].is_string() ? j["path"].get<std::string>() : "";
                std::string c = j.contains("component") && j["component"].is_string() ? j["component"].get<std::string>() : comp;
                // An override's path is relative to the object holding it: inside "Canvas/Panel",
                // path "Title" with component "Text" and field "text" is recorded as
                // "Canvas/Panel/Title", "Text.text". An empty path or "." means the object itself.
                std::string p = sub.empty() || sub == "." ? here : (here.empty() ? sub : here + "/" + sub);
                Walk(j["value"], p, c, c.empty() ? j["field"].get<std::string>() : c + "." + j["field"].get<std::string>());
            }
            for (auto it = j.begin(); it != j.end(); ++it) {
                // An override's value was walked above under its target's labels; walking it again
                // would report malformed text twice.
                if (it.key() == "value" && j.contains("field")) continue;
                // Only the innermost key is kept: a "label" nested in a "style" object of a Text
                // component becomes "Text.label".
                Walk(it.value(), here, comp, comp.empty() ? it.key() : comp + "." + it.key());
            }
        }
    }

    void Record(const std::string& s, const std::string& path, const std::string& field) {
        for (std::size_t i = 0; i < s.size();) {
            char32_t cp = 0;
            std::size_t at = i;
            // NextCodePoint moves `i` forward, so `at` keeps the start of the sequence for the
            // error message. The rest of a malformed string is skipped, but characters recorded
            // before that point stay.
            if (!NextCodePoint(s, i, cp)) {
                out.errors.push_back({file, path.empty() ? "-" : path, field.empty() ? "-" : field,
                                      fmt::format("malformed UTF-8 at byte {} of \"{}\"", at, s)});
                return;
            }
            if (cp < 0x20) continue;  // line breaks and tabs are layout, not glyphs
            // try_emplace leaves an existing entry alone, which is what makes this the first use.
            out.firstUse.try_emplace(cp, TextUse{file, path.empty() ? "-" : path, field.empty() ? "-" : field});
        }
    }
};

}  // namespace

ContentGlyphs ScanContentGlyphs(const fs::path& contentDir) {
    ContentGlyphs out;
    // Entered before any file is read, so these characters keep this label even when content uses
    // them.
    for (char32_t c = 0x20; c < 0x7F; ++c) out.firstUse.emplace(c, TextUse{"-", "-", "printable ASCII"});
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(contentDir, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".json") files.push_back(it->path());
    // A listing error ends the loop early; files found before it are still scanned.
    if (ec) out.errors.push_back({contentDir.string(), "-", "-", "cannot list the folder: " + ec.message()});
    std::sort(files.begin(), files.end());  // first uses are reported in a stable order
    for (const auto& f : files) {
        std::string label = fs::relative(f, contentDir, ec).generic_string();
        json doc;
        LoadResult r = ReadJsonFile(f, label, doc);
        if (!r.ok()) {
            out.errors.insert(out.errors.end(), r.errors.begin(), r.errors.end());
            continue;
        }
        // Counts parsed files only, including those with malformed strings.
        ++out.filesScanned;
        Walker{out, label}.Walk(doc, "", "", "");
    }
    return out;
}

}  // namespace engine::ui
