/*
 * Turns the project's physics JSON into a PhysicsSettings, collecting problems instead of stopping
 * at the first. The result starts from the defaults, and a value replaces one only after passing
 * its checks. PhysicsSubsystem reads it once, in its constructor, and later looks materials up by
 * name as it builds shapes.
 */
#include "engine/physics/PhysicsSettings.h"

#include <cmath>

#include <fmt/format.h>

namespace engine {

namespace {

using nlohmann::json;

// `key` is the dotted path below the section: "materials.Ice.friction" is reported as
// "physics.materials.Ice.friction".
void Report(std::vector<ContentError>& errors, const std::string& key, const std::string& message) {
    errors.push_back({"project.json", "-", "physics." + key, message});
}

// The type test comes first because get<double>() throws on a string or an object; callers put
// this check before their range tests for the same reason.
bool FiniteNumber(const json& v) { return v.is_number() && std::isfinite(v.get<double>()); }

}  // namespace

PhysicsSettings PhysicsSettings::Read(const json& section, std::vector<ContentError>& errors) {
    PhysicsSettings s;
    if (section.is_null()) return s;
    if (!section.is_object()) {
        errors.push_back({"project.json", "-", "physics", "expected an object"});
        return s;
    }
    for (auto it = section.begin(); it != section.end(); ++it) {
        const std::string& key = it.key();
        const json& v = it.value();
        if (key == "gravity") {
            // All three or none: one bad component keeps the whole default vector.
            if (!v.is_array() || v.size() != 3 || !FiniteNumber(v[0]) || !FiniteNumber(v[1]) || !FiniteNumber(v[2])) {
                Report(errors, key, fmt::format("expected [x, y, z] in m/s² (got {})", v.dump()));
                continue;
            }
            s.gravity = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
        } else if (key == "materials") {
            if (!v.is_object()) {
                Report(errors, key, "expected an object of name → {\"friction\": f, \"bounciness\": b}");
                continue;
            }
            for (auto m = v.begin(); m != v.end(); ++m) {
                const std::string where = "materials." + m.key();
                // An empty PhysicsMaterialRef means the default surface, and MaterialOf returns it
                // without a lookup, so an unnamed entry could never be used.
                if (m.key().empty()) {
                    Report(errors, where, "a material needs a name");
                    continue;
                }
                if (!m.value().is_object()) {
                    Report(errors, where, "expected {\"friction\": f, \"bounciness\": b}");
                    continue;
                }
                PhysicsMaterial mat;
                bool ok = true;
                for (auto f = m.value().begin(); f != m.value().end(); ++f) {
                    const json& x = f.value();
                    if (f.key() == "friction") {
                        if (!FiniteNumber(x) || x.get<float>() < 0) {
                            Report(errors, where + ".friction", fmt::format("must be a number >= 0 (got {})", x.dump()));
                            ok = false;
                        } else {
                            mat.friction = x.get<float>();
                        }
                    } else if (f.key() == "bounciness") {
                        if (!FiniteNumber(x) || x.get<float>() < 0 || x.get<float>() > 1) {
                            Report(errors, where + ".bounciness", fmt::format("must be a number in [0, 1] (got {})", x.dump()));
                            ok = false;
                        } else {
                            mat.restitution = x.get<float>();
                        }
                    } else {
                        Report(errors, where + "." + f.key(), "unknown key (friction, bounciness)");
                    }
                }
                // A bad value drops the whole material, while an unknown key is only reported.
                // {"friction": 0.05, "bounciness": 2} is not stored, so a collider naming it gets
                // the default surface; {"friction": 0.05, "bounce": 1} is stored with friction
                // 0.05.
                if (ok) s.materials[m.key()] = mat;
            }
        } else {
            Report(errors, key, "unknown key (gravity, materials)");
        }
    }
    return s;
}

}  // namespace engine
