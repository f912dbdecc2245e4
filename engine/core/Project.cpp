/*
 * Reads project.json into a Project and answers name lookups on the result. Load resets the
 * output, parses the file, then checks one section after another, collecting errors instead of
 * stopping at the first. Only an unreadable file or a non-object root ends it early, so after
 * other errors the valid entries are still filled in. Layer names must be stored before collision
 * pairs are read, because those pairs may refer to layers by name.
 */
#include "engine/core/Project.h"

#include <fstream>
#include <fmt/format.h>

namespace engine {

// Returns the first match, or -1 when the name is not in the list.
int Project::SceneIndex(const std::string& name) const {
    for (std::size_t i = 0; i < scenes.size(); ++i)
        if (scenes[i] == name) return int(i);
    return -1;
}

int Project::LayerByName(const std::string& name) const {
    // Unnamed layers are skipped, so looking up an empty name gives -1 instead of the first
    // unnamed slot. If two layers share a name, the lower number wins.
    for (int i = 0; i < 32; ++i)
        if (!layerNames[std::size_t(i)].empty() && layerNames[std::size_t(i)] == name) return i;
    return -1;
}

LoadResult Project::Load(const std::filesystem::path& contentDir, Project& out) {
    LoadResult r;
    const std::string file = "project.json";
    auto err = [&](std::string field, std::string msg) { r.errors.push_back({file, "-", std::move(field), std::move(msg)}); };
    out = Project{};
    out.contentDir = contentDir;
    std::ifstream in(contentDir / file);
    if (!in) {
        err("-", fmt::format("cannot open {}", (contentDir / file).string()));
        return r;
    }
    // The false argument turns parse exceptions off; a syntax error comes back as a discarded
    // value.
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        err("-", "not a JSON object (syntax error)");
        return r;
    }
    // Stored before the sections are checked, so it is available even when they report errors.
    out.raw = j;
    if (!j.contains("scenes") || !j["scenes"].is_array() || j["scenes"].empty()) {
        err("scenes", "expected a non-empty list of scene names");
    } else {
        for (const auto& s : j["scenes"]) {
            if (!s.is_string()) { err("scenes", "every entry must be a string"); continue; }
            out.scenes.push_back(s.get<std::string>());
        }
    }
    if (j.contains("executionOrder")) {
        if (!j["executionOrder"].is_array()) err("executionOrder", "expected a list of component type names");
        else
            for (const auto& s : j["executionOrder"])
                if (s.is_string()) out.executionOrder.push_back(s.get<std::string>());
                else err("executionOrder", "every entry must be a string");
    }
    if (j.contains("layers")) {
        const auto& l = j["layers"];
        if (!l.is_object()) err("layers", "expected an object of layer number → name");
        else
            for (auto it = l.begin(); it != l.end(); ++it) {
                int n = -1;
                // stoi throws on a key that does not start with a number or is too large; n then
                // stays -1 and falls into the range error below.
                try { n = std::stoi(it.key()); } catch (...) {}
                if (n < 0 || n > 31 || !it.value().is_string()) err("layers." + it.key(), "expected a layer 0..31 with a name");
                else out.layerNames[std::size_t(n)] = it.value().get<std::string>();
            }
    }
    if (j.contains("ignoreCollisions")) {
        // [[a, b], ...]: pairs of layers (numbers or names) that never touch.
        const auto& ic = j["ignoreCollisions"];
        if (!ic.is_array()) err("ignoreCollisions", "expected a list of [layer, layer] pairs");
        else
            for (const auto& p : ic) {
                auto layer = [&](const nlohmann::json& v) {
                    if (v.is_number_integer()) return v.get<int>();
                    if (v.is_string()) return out.LayerByName(v.get<std::string>());
                    return -1;
                };
                if (!p.is_array() || p.size() != 2) { err("ignoreCollisions", "each entry must be a pair"); continue; }
                int a = layer(p[0]), b = layer(p[1]);
                // Unknown names arrive here as -1. This check must precede the shifts and array
                // accesses, which are only valid for 0 to 31.
                if (a < 0 || a > 31 || b < 0 || b > 31) { err("ignoreCollisions", "unknown layer in " + p.dump()); continue; }
                // Both directions are cleared to keep the matrix symmetric: [3, 5] clears bit 5 of
                // entry 3 and bit 3 of entry 5.
                out.collides[std::size_t(a)] &= ~(1u << b);
                out.collides[std::size_t(b)] &= ~(1u << a);
            }
    }
    return r;
}

}  // namespace engine
