/*
 * Reads the "navigation" object of the project file into NavBuildSettings, falling back to the
 * default for each setting that is missing or refused. A static table pairs each key with a reader
 * and a printer; ReadNavigationSettings walks it in order, trying every value on a copy before
 * accepting it. Problems are appended to the caller's error list and do not stop the reading, so
 * one pass can report several.
 */
#include "engine/nav/NavProjectSettings.h"

#include <fmt/format.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/nav/detail/NavMeshBuilder.h"

namespace engine {

namespace {

using nlohmann::json;

/// One key: how to read it into the settings, and its own range (checked before the
/// combined checks, so the message names this key's limits).
struct Key {
    // Held as a bare pointer, so it must outlive the table; string literals do.
    const char* name;
    std::function<std::string(const json&, NavBuildSettings&)> read;  ///< empty when read
    // Used in messages to name the value that stays in force.
    std::function<std::string(const NavBuildSettings&)> show;         ///< the current value
};

// Returns an empty string on success and the reason otherwise; `out` is written only on success.
std::string FloatKey(const json& v, float& out, const char* range, const std::function<bool(float)>& ok) {
    if (!v.is_number()) return "expected a number";
    const float f = v.get<float>();
    // The tests see the narrowed float, not the text: 1e39 becomes infinity and 1e-60 becomes 0,
    // so a key that must be > 0 refuses both.
    if (!std::isfinite(f) || !ok(f)) return fmt::format("{} must be {}", v.dump(), range);
    out = f;
    return {};
}

std::string IntKey(const json& v, int& out, int lo, int hi) {
    // A number written with a fraction is refused even when whole: 64.0 is not an integer here.
    if (!v.is_number_integer()) return "expected an integer";
    // Read as 64 bits so that the range check comes before narrowing. As a 32-bit int, 4294967304
    // could wrap to 8 and pass for a tileSize.
    const auto i = v.get<std::int64_t>();
    if (i < lo || i > hi) return fmt::format("{} must lie in [{}, {}]", i, lo, hi);
    out = int(i);
    return {};
}

// The member pointer is captured by value, so one reader serves any settings object passed to it.
Key Positive(const char* name, float NavBuildSettings::*m) {
    return {name,
            [m](const json& v, NavBuildSettings& s) { return FloatKey(v, s.*m, "> 0", [](float f) { return f > 0; }); },
            [m](const NavBuildSettings& s) { return fmt::format("{}", s.*m); }};
}
Key NonNegative(const char* name, float NavBuildSettings::*m) {
    return {name,
            [m](const json& v, NavBuildSettings& s) { return FloatKey(v, s.*m, ">= 0", [](float f) { return f >= 0; }); },
            [m](const NavBuildSettings& s) { return fmt::format("{}", s.*m); }};
}
Key Integer(const char* name, int NavBuildSettings::*m, int lo, int hi) {
    return {name, [=](const json& v, NavBuildSettings& s) { return IntKey(v, s.*m, lo, hi); },
            [m](const NavBuildSettings& s) { return fmt::format("{}", s.*m); }};
}

// Built on the first call and shared afterwards. The order of entries is the order in which
// settings are read, so a new key belongs after those its limits depend on.
const std::vector<Key>& Keys() {
    static const std::vector<Key> keys = {
        // The voxel sizes first: other limits are counted in cells.
        Positive("cellSize", &NavBuildSettings::cellSize),
        Positive("cellHeight", &NavBuildSettings::cellHeight),
        NonNegative("agentRadius", &NavBuildSettings::agentRadius),
        Positive("agentHeight", &NavBuildSettings::agentHeight),
        NonNegative("agentClimb", &NavBuildSettings::agentClimb),
        {"maxSlope",
         [](const json& v, NavBuildSettings& s) {
             // Both ends are excluded: 0 and 90 are refused.
             return FloatKey(v, s.maxSlopeDeg, "in (0, 90) degrees", [](float f) { return f > 0 && f < 90; });
         },
         [](const NavBuildSettings& s) { return fmt::format("{}", s.maxSlopeDeg); }},
        NonNegative("edgeMaxError", &NavBuildSettings::edgeMaxError),
        Integer("tileSize", &NavBuildSettings::tileSize, 8, 255),
        Integer("maxAgents", &NavBuildSettings::maxAgents, 1, 4096),
        Integer("maxObstacles", &NavBuildSettings::maxObstacles, 1, 65535),
        {"nearestSearchHalfExtents",
         [](const json& v, NavBuildSettings& s) -> std::string {
             // The size test must come before the indexing, because reading past the end of a
             // const json array is undefined.
             if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
                 return "expected [x, y, z]";
             const Vec3 e{v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
             for (float f : {e.x, e.y, e.z})
                 if (!std::isfinite(f) || f <= 0) return fmt::format("{} must be > 0 on every axis", v.dump());
             // Assigned as a whole once all three axes have passed, so no mix of old and new axes
             // arises.
             s.nearestSearchHalfExtents = e;
             return {};
         },
         [](const NavBuildSettings& s) {
             const Vec3 e = s.nearestSearchHalfExtents;
             return fmt::format("[{}, {}, {}]", e.x, e.y, e.z);
         }},
    };
    return keys;
}

}  // namespace

NavBuildSettings ReadNavigationSettings(const Project& project, std::vector<ContentError>& errors) {
    NavBuildSettings s;
    // A missing section is not an error. The contains test also guards the next line, since
    // operator[] on a const json object requires the key to exist.
    if (!project.raw.is_object() || !project.raw.contains("navigation")) return s;
    const json& nav = project.raw["navigation"];
    auto report = [&](const std::string& key, const std::string& what) {
        errors.push_back({"project.json", "-", key.empty() ? "navigation" : "navigation." + key, what});
    };
    // An explicit null ends up here too: the key exists but holds no object.
    if (!nav.is_object()) {
        report("", "expected an object of navigation settings; the defaults are used");
        return s;
    }
    const auto& keys = Keys();
    // Unknown keys get a pass of their own because the loop over the table below would never meet
    // them. They are reported, and the known ones are still read.
    for (auto it = nav.begin(); it != nav.end(); ++it) {
        bool known = false;
        for (const Key& k : keys) known = known || it.key() == k.name;
        if (!known) {
            std::string names;
            for (const Key& k : keys) names += (names.empty() ? "" : ", ") + std::string(k.name);
            report(it.key(), fmt::format("unknown key (known: {})", names));
        }
    }
    // In the declared order, so that a setting counted in cells is checked against the
    // cell size read before it.
    for (const Key& k : keys) {
        if (!nav.contains(k.name)) continue;
        // Working on a copy means a value that fails its own range or the combined check leaves
        // the accepted settings untouched for the keys after it.
        NavBuildSettings candidate = s;
        std::string why = k.read(nav[k.name], candidate);
        // Runs for each accepted value, against the settings read so far plus defaults for the
        // rest, so a conflict is reported under the key that brought it in.
        if (why.empty()) why = nav::ValidateSettings(candidate);
        if (why.empty()) {
            s = candidate;
        } else {
            // Each key is read once, so s still holds its default here. A maxAgents of 0 gives "0
            // must lie in [1, 4096]" followed by the default used.
            report(k.name, fmt::format("{}; the default {} is used", why, k.show(s)));
        }
    }
    return s;
}

}  // namespace engine
