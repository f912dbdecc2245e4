/*
 * Turns an animator controller written as JSON into an AnimatorController, and samples keyed
 * tracks at a given time. The parser reads parameters first, then states, then transitions,
 * because conditions are stored as parameter indices and transitions as state indices, so both
 * lists must be complete before names can be looked up. Faults are collected in the returned
 * LoadResult and reading mostly goes on past them, so one load can report several. The loader
 * checks the controller's name and passes the parser to a cache that outlives the call.
 */
#include "engine/render/AnimatorController.h"

#include <algorithm>
#include <cmath>

#include "engine/render/ContentColor.h"
#include "engine/render/RecipeCache.h"

namespace engine {
namespace {

using nlohmann::json;

// The position in this list is cast straight to CharacterPose, so the order must match that enum.
// A new pose also needs the loop bound of 7 and the error text in the "pose" branch changed.
const char* const kPoseNames[] = {"Idle", "Run", "Caught", "KnockedDown", "Sitting", "Cheering", "Climbing"};

// Blends all four components whatever the track's width. Components a narrower key does not use
// are 0 in both keys, so they stay 0.
Vec4 Lerp4(Vec4 a, Vec4 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}

/// A key value: a number, [x, y], [x, y, z], [r, g, b, a] or a "#RRGGBB" colour.
bool KeyValue(const json& j, TrackTarget target, int& width, Vec4& out, std::string& why) {
    // A string is read as a colour for every target, so a field track can hold colours too. On a
    // position track it gives width 4, which the parser's check for [x, y, z] then reports.
    if (target == TrackTarget::Color || j.is_string()) {
        Color c;
        if (!ParseContentColor(j, c, why)) return false;
        out = {c.r, c.g, c.b, c.a};
        width = 4;
        return true;
    }
    if (j.is_number()) {
        out = {j.get<float>(), 0, 0, 0};
        width = 1;
        return true;
    }
    // Four plain numbers give width 4, the same as a colour, so a field track may mix the two
    // forms. An array of one number is refused; a single value is written as a bare number.
    if (j.is_array() && j.size() >= 2 && j.size() <= 4) {
        float v[4] = {0, 0, 0, 0};
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) {
                why = "key values must be numbers";
                return false;
            }
            v[i] = j[i].get<float>();
        }
        out = {v[0], v[1], v[2], v[3]};
        width = int(j.size());
        return true;
    }
    why = "expected a number, a vector or a colour, got " + j.dump();
    return false;
}

}  // namespace

// Holds the first value before the first key and the last value after the last one, and is linear
// in between. With keys 10 at 0 s and 20 at 2 s, time 0.5 gives a fraction of 0.25 and so 12.5.
// Needs keys in time order, which the parser checks. A track without keys gives a default Vec4.
Vec4 AnimationTrack::Evaluate(float time) const {
    if (keys.empty()) return {};
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    // Finds the first key later than `time`. The early returns above rule out both ends, so `next`
    // and the key before it exist. Of two keys at the same time, the later one becomes `a`, which
    // lets a track jump: with keys at 0, 1, 1 and 2 s, time 1 gives the value of the second key at
    // 1 s.
    auto next = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Key& k) { return t < k.time; });
    const Key& b = *next;
    const Key& a = *(next - 1);
    float span = b.time - a.time;
    return span > 0 ? Lerp4(a.value, b.value, (time - a.time) / span) : b.value;
}

// Returns the first match or -1. Of two states with one name, every lookup therefore finds the
// earlier.
int AnimatorController::FindState(std::string_view name) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return int(i);
    return -1;
}

int AnimatorController::FindParameter(std::string_view name) const {
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return int(i);
    return -1;
}

// Appends to `out`, so it must come in empty: leftover entries would shift the indices stored in
// transitions and conditions. `out` is filled as far as possible even when there are errors, so a
// caller has to look at the result's errors rather than at `out`.
LoadResult ParseAnimatorController(const json& doc, const std::string& label, AnimatorController& out) {
    LoadResult r;
    // Records a fault without stopping anything. Each caller decides what follows: skip the entry,
    // keep a default or return.
    auto fail = [&](const std::string& where, const std::string& field, const std::string& what) {
        r.errors.push_back({label, where, field, what});
    };
    if (!doc.is_object()) {
        fail("-", "-", "expected an object with \"parameters\", \"states\" and \"transitions\"");
        return r;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "parameters" && it.key() != "states" && it.key() != "transitions" && it.key() != "defaultState")
            fail("-", it.key(), "unknown key");

    // ---- parameters ----
    if (doc.contains("parameters")) {
        const json& ps = doc["parameters"];
        if (!ps.is_object()) fail("-", "parameters", "expected an object of name → type");
        else
            for (auto it = ps.begin(); it != ps.end(); ++it) {
                AnimatorParameter p;
                p.name = it.key();
                const json& spec = it.value();
                // Accepts "speed": "float" as well as "speed": {"type": "float", "value": 2}. Any
                // other shape gives an empty type, which ends in the error branch below.
                std::string type = spec.is_string() ? spec.get<std::string>()
                                   : spec.is_object() && spec.contains("type") && spec["type"].is_string() ? spec["type"].get<std::string>()
                                                                                                           : "";
                if (type == "bool") p.type = AnimatorParameterType::Bool;
                else if (type == "float") p.type = AnimatorParameterType::Float;
                else if (type == "int") p.type = AnimatorParameterType::Int;
                else if (type == "trigger") p.type = AnimatorParameterType::Trigger;
                else {
                    fail("parameters/" + p.name, "type", "expected \"bool\", \"float\", \"int\" or \"trigger\", got " + spec.dump());
                    // The parameter gets no slot, so conditions that name it are reported as well.
                    continue;
                }
                // Initial values are stored as floats whatever the type: true becomes 1 and the
                // integer 3 becomes 3.0. An unsuitable value is reported but the parameter is
                // kept, so conditions on it still resolve.
                if (spec.is_object() && spec.contains("value")) {
                    const json& v = spec["value"];
                    if (v.is_boolean() && (p.type == AnimatorParameterType::Bool || p.type == AnimatorParameterType::Trigger))
                        p.initial = v.get<bool>() ? 1.0f : 0.0f;
                    else if (v.is_number() && (p.type == AnimatorParameterType::Float ||
                                               (p.type == AnimatorParameterType::Int && v.is_number_integer())))
                        p.initial = v.get<float>();
                    else fail("parameters/" + p.name, "value", "does not suit a " + type + ": " + v.dump());
                }
                // The slot is the index conditions refer to. nlohmann::json sorts object keys by
                // default, so the slots follow the names alphabetically and not the order in the
                // file.
                out.parameters.push_back(p);
            }
    }

    // ---- states ----
    const json* states = doc.contains("states") ? &doc["states"] : nullptr;
    // Stops here because the default state and the transitions could not be resolved without
    // states.
    if (!states || !states->is_array() || states->empty()) {
        fail("-", "states", "expected a non-empty array of states");
        return r;
    }
    for (std::size_t si = 0; si < states->size(); ++si) {
        const json& s = (*states)[si];
        std::string where = "states[" + std::to_string(si) + "]";
        if (!s.is_object() || !s.contains("name") || !s["name"].is_string() || s["name"].get<std::string>().empty()) {
            fail(where, "name", "each state needs a name");
            // A state without a name takes no slot, so indices in `out.states` can be lower than
            // the array positions shown in messages.
            continue;
        }
        AnimatorState st;
        st.name = s["name"].get<std::string>();
        where = "states/" + st.name;
        // Looked up before this state is added, so it cannot find itself. The duplicate is
        // reported but still added.
        if (out.FindState(st.name) >= 0) fail(where, "name", "two states have this name");
        // Set by a valid "length" alone; after a refused one the length is still worked out from
        // the tracks.
        bool lengthGiven = false;
        for (auto it = s.begin(); it != s.end(); ++it) {
            const std::string& k = it.key();
            const json& v = it.value();
            if (k == "name") continue;
            if (k == "length") {
                if (!v.is_number() || v.get<float>() <= 0) fail(where, k, "expected seconds above 0");
                else st.length = v.get<float>(), lengthGiven = true;
            } else if (k == "loop") {
                if (!v.is_boolean()) fail(where, k, "expected true or false");
                else st.loop = v.get<bool>();
            } else if (k == "speed") {
                if (!v.is_number() || v.get<float>() < 0) fail(where, k, "expected a number ≥ 0");
                else st.speed = v.get<float>();
            } else if (k == "poseRate") {
                if (!v.is_number()) fail(where, k, "expected cycles per second");
                else st.poseRate = v.get<float>();
            } else if (k == "pose") {
                bool found = false;
                // The string test in the loop condition keeps get<std::string>() from throwing on
                // other types; the loop then does not run and the error below reports the value.
                for (int p = 0; p < 7 && v.is_string(); ++p)
                    if (v.get<std::string>() == kPoseNames[p]) st.pose = CharacterPose(p), found = true;
                if (!found) fail(where, k, "expected one of Idle, Run, Caught, KnockedDown, Sitting, Cheering, Climbing, got " + v.dump());
                st.hasPose = found;
            } else if (k == "tracks") {
                if (!v.is_array()) {
                    fail(where, k, "expected an array of tracks");
                    continue;
                }
                for (std::size_t ti = 0; ti < v.size(); ++ti) {
                    const json& t = v[ti];
                    std::string tw = where + "/tracks[" + std::to_string(ti) + "]";
                    AnimationTrack tr;
                    if (!t.is_object()) {
                        fail(tw, "-", "expected an object");
                        continue;
                    }
                    // "target" wins when a track also gives "component" and "field".
                    if (t.contains("target")) {
                        std::string target = t["target"].is_string() ? t["target"].get<std::string>() : "";
                        if (target == "position") tr.target = TrackTarget::Position;
                        else if (target == "rotation") tr.target = TrackTarget::Rotation;
                        else if (target == "scale") tr.target = TrackTarget::Scale;
                        else if (target == "color") tr.target = TrackTarget::Color;
                        else {
                            fail(tw, "target", "expected \"position\", \"rotation\", \"scale\" or \"color\", got " + t["target"].dump());
                            continue;
                        }
                    } else if (t.contains("component") && t["component"].is_string() && t.contains("field") && t["field"].is_string()) {
                        // The names are just stored. Whether such a component and field exist is
                        // not checked while parsing.
                        tr.target = TrackTarget::Field;
                        tr.component = t["component"].get<std::string>();
                        tr.field = t["field"].get<std::string>();
                    } else {
                        fail(tw, "target", "give \"target\", or \"component\" and \"field\"");
                        continue;
                    }
                    if (!t.contains("keys") || !t["keys"].is_array() || t["keys"].empty()) {
                        fail(tw, "keys", "expected a non-empty array of [seconds, value]");
                        continue;
                    }
                    // -1 means no key has been read yet; the first good key sets the width the
                    // others must match.
                    int width = -1;
                    for (std::size_t ki = 0; ki < t["keys"].size(); ++ki) {
                        const json& key = t["keys"][ki];
                        std::string why;
                        int w = 0;
                        Vec4 value;
                        // The first fault found wins. The shape test must come first because the
                        // later branches read key[0] and key[1]. KeyValue fills in `why` itself,
                        // hence the empty branch. Equal times pass, which is what allows a jump in
                        // value.
                        if (!key.is_array() || key.size() != 2 || !key[0].is_number()) why = "expected [seconds, value]";
                        else if (!KeyValue(key[1], tr.target, w, value, why)) {}
                        else if (width >= 0 && w != width) why = "every key of a track needs the same kind of value";
                        else if (!tr.keys.empty() && key[0].get<float>() < tr.keys.back().time) why = "keys must be in time order";
                        if (!why.empty()) {
                            fail(tw, "keys[" + std::to_string(ki) + "]", why);
                            // Later keys would be compared with an incomplete track, so one fault
                            // ends the reading of this track's keys.
                            break;
                        }
                        width = w;
                        tr.keys.push_back({key[0].get<float>(), value});
                    }
                    // Replaces the -1 left when not even the first key could be read.
                    tr.width = std::max(width, 1);
                    // Colours need no such test, as KeyValue gives them width 4. For a field the
                    // right width depends on the field's type, which is not known here.
                    if ((tr.target == TrackTarget::Position || tr.target == TrackTarget::Rotation || tr.target == TrackTarget::Scale) && tr.width != 3)
                        fail(tw, "keys", "position, rotation and scale keys are [x, y, z]");
                    st.tracks.push_back(std::move(tr));
                }
            } else {
                fail(where, k, "unknown key");
            }
        }
        // Has to wait until all keys of the state are read, since "length" and "tracks" can come
        // in either order. Tracks ending at 0.5 and 1.2 s give a length of 1.2. If the last key is
        // at 0, the default length stays, so the length does not become 0.
        if (!lengthGiven) {
            float last = 0;
            for (const auto& tr : st.tracks)
                if (!tr.keys.empty()) last = std::max(last, tr.keys.back().time);
            if (last > 0) st.length = last;
        }
        out.states.push_back(std::move(st));
    }
    // Without this key `defaultState` keeps its initial value; an unknown name is reported and
    // falls back to the first state.
    if (doc.contains("defaultState")) {
        const json& d = doc["defaultState"];
        out.defaultState = d.is_string() ? out.FindState(d.get<std::string>()) : -1;
        if (out.defaultState < 0) {
            fail("-", "defaultState", "no state named " + d.dump());
            out.defaultState = 0;
        }
    }

    // ---- transitions ----
    if (doc.contains("transitions")) {
        const json& ts = doc["transitions"];
        if (!ts.is_array()) fail("-", "transitions", "expected an array");
        // The array test is repeated in the condition so that a value of another type, already
        // reported above, is not walked through.
        for (std::size_t i = 0; ts.is_array() && i < ts.size(); ++i) {
            const json& t = ts[i];
            std::string where = "transitions[" + std::to_string(i) + "]";
            if (!t.is_object()) {
                fail(where, "-", "expected an object");
                continue;
            }
            AnimatorTransition tr;
            // Leaves `outIndex` alone when the name is missing or not a string. "Any" is tested
            // before the lookup, so a state of that name cannot be picked as "from". An unknown
            // name also gives -1, the same index as "Any"; the reported error tells them apart.
            auto stateField = [&](const char* key, bool anyAllowed, int& outIndex) {
                if (!t.contains(key) || !t[key].is_string()) return fail(where, key, "expected a state name");
                std::string name = t[key].get<std::string>();
                if (anyAllowed && name == "Any") {
                    outIndex = -1;
                    return;
                }
                outIndex = out.FindState(name);
                if (outIndex < 0) fail(where, key, "no state named \"" + name + "\"");
            };
            stateField("from", true, tr.from);
            stateField("to", false, tr.to);
            // Keeps a negative index, which other code would use on the state list, out of the
            // transition after a failed lookup.
            if (tr.to < 0) tr.to = 0;
            for (auto it = t.begin(); it != t.end(); ++it) {
                const std::string& k = it.key();
                const json& v = it.value();
                if (k == "from" || k == "to") continue;
                // A negative exitTime counts as "none" in the check after this loop, so a file may
                // not give one. 0 is valid and counts as given.
                if (k == "exitTime") {
                    if (!v.is_number() || v.get<float>() < 0) fail(where, k, "expected a normalised time ≥ 0");
                    else tr.exitTime = v.get<float>();
                } else if (k == "duration") {
                    if (!v.is_number() || v.get<float>() < 0) fail(where, k, "expected seconds ≥ 0");
                    else tr.duration = v.get<float>();
                } else if (k == "toSelf") {
                    if (!v.is_boolean()) fail(where, k, "expected true or false");
                    else tr.toSelf = v.get<bool>();
                } else if (k == "when") {
                    if (!v.is_array()) {
                        fail(where, k, "expected an array of conditions");
                        continue;
                    }
                    // A faulty condition is reported and left out while the rest of the transition
                    // is kept, so with errors present it can hold fewer conditions than the file
                    // asks for.
                    for (std::size_t ci = 0; ci < v.size(); ++ci) {
                        const json& c = v[ci];
                        std::string cw = "when[" + std::to_string(ci) + "]";
                        if (!c.is_array() || c.empty() || !c[0].is_string()) {
                            fail(where, cw, "expected [\"Parameter\"], [\"Parameter\", true/false] or [\"Parameter\", \">\", number]");
                            continue;
                        }
                        AnimatorCondition cond;
                        cond.parameter = out.FindParameter(c[0].get<std::string>());
                        if (cond.parameter < 0) {
                            fail(where, cw, "no parameter named \"" + c[0].get<std::string>() + "\"");
                            continue;
                        }
                        AnimatorParameterType type = out.parameters[std::size_t(cond.parameter)].type;
                        bool boolish = type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger;
                        // Three forms, by parameter type: ["Jump"] for a bool or trigger,
                        // ["Grounded", false] for a bool, ["Speed", ">", 0.5] for a float or int.
                        // A trigger takes no true/false, so it can be tested for being set but not
                        // for being unset.
                        if (c.size() == 1 && boolish) cond.op = ConditionOp::IsTrue;
                        else if (c.size() == 2 && c[1].is_boolean() && type == AnimatorParameterType::Bool)
                            cond.op = c[1].get<bool>() ? ConditionOp::IsTrue : ConditionOp::IsFalse;
                        else if (c.size() == 3 && !boolish && c[1].is_string() && c[2].is_number()) {
                            std::string op = c[1].get<std::string>();
                            cond.value = c[2].get<float>();
                            if (op == ">") cond.op = ConditionOp::Greater;
                            else if (op == "<") cond.op = ConditionOp::Less;
                            else if (op == "==") cond.op = ConditionOp::Equal;
                            else if (op == "!=") cond.op = ConditionOp::NotEqual;
                            else {
                                fail(where, cw, "unknown comparison \"" + op + "\" (>, <, ==, !=)");
                                continue;
                            }
                        } else {
                            fail(where, cw, "does not suit the parameter's type: " + c.dump());
                            continue;
                        }
                        tr.conditions.push_back(cond);
                    }
                } else {
                    fail(where, k, "unknown key");
                }
            }
            // Runs after all keys are read, because either one is enough. Conditions dropped above
            // do not count, so a transition whose conditions were all faulty is reported here too.
            if (tr.conditions.empty() && tr.exitTime < 0)
                fail(where, "when", "a transition needs conditions or an exitTime, or it would fire every frame");
            out.transitions.push_back(std::move(tr));
        }
    }
    return r;
}

// Maps a name such as "Door" to animators/Door.json under the content folder. Faults are added to
// `errors`, and a refused name gives null.
std::shared_ptr<const AnimatorController> LoadAnimatorController(const std::filesystem::path& contentDir,
                                                                 const std::string& name, LoadResult& errors) {
    // One cache for all callers, created on the first call and kept until the program ends.
    static RecipeCache<AnimatorController> cache;
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) {
        // Controllers are plain file names under animators/: nothing outside it is read.
        errors.errors.push_back({"animators/", "-", "-", "\"" + name + "\" is not an animator controller name"});
        return nullptr;
    }
    return cache.Get(contentDir, "animators/" + name + ".json", ParseAnimatorController, errors);
}

}  // namespace engine
