/*
 * Reads the optional font settings file and copies each valid key into the caller's struct. Every
 * key is checked on its own: a bad value adds an error and leaves that field as it was, while the
 * other keys still take effect. A result with errors can therefore come with a partly updated
 * `out`.
 */
#include "engine/ui/FontSettings.h"

#include "engine/core/SceneLoader.h"

namespace engine::ui {

namespace fs = std::filesystem;

LoadResult LoadFontSettings(const fs::path& contentDir, FontSettings& out) {
    const std::string label = "ui/fonts.json";
    fs::path file = contentDir / "ui" / "fonts.json";
    std::error_code ec;
    // The error_code overload does not throw; a path that cannot be queried counts as absent, and
    // `out` stays untouched.
    if (!fs::exists(file, ec)) return {};
    nlohmann::json j;
    LoadResult r = ReadJsonFile(file, label, j);
    if (!r.ok()) return r;
    if (!j.is_object()) {
        r.errors.push_back({label, "-", "-", "expected an object"});
        return r;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        const auto& v = it.value();
        if (k == "font") {
            if (!v.is_string() || v.get<std::string>().empty()) r.errors.push_back({label, "-", k, "expected a font file path"});
            else {
                fs::path p = v.get<std::string>();
                out.font = p.is_relative() ? contentDir / p : p;
            }
        } else if (k == "face") {
            if (!v.is_number_integer() || v.get<int>() < 0) r.errors.push_back({label, "-", k, "expected a face index ≥ 0"});
            else out.face = v.get<int>();
        } else if (k == "atlasSize") {
            // Both ends are accepted: 8 and 256 pass, 7.5 is an error.
            if (!v.is_number() || v.get<double>() < 8 || v.get<double>() > 256)
                r.errors.push_back({label, "-", k, "expected a size from 8 to 256 canvas units"});
            else out.atlasSize = v.get<float>();
        } else if (k == "extraText") {
            bool good = v.is_array();
            // Iterating a scalar visits the value itself, so a lone string gets here too; `good`
            // is already false then and stays so.
            for (const auto& s : v) good = good && s.is_string();
            if (!good) r.errors.push_back({label, "-", k, "expected a list of strings"});
            else out.extraText = v.get<std::vector<std::string>>();
        } else if (k != "comment") {
            r.errors.push_back({label, "-", k, "unknown key (font, face, atlasSize, extraText)"});
        }
    }
    return r;
}

}  // namespace engine::ui
