#pragma once
// An animator controller: parameters, named states and the transitions between them, read
// from content/animators/<name>.json. The Animator component runs one.
//
//   {"parameters": {"IsRunning": "bool", "Speed": {"type": "float", "value": 1},
//                   "Level": "int", "Throw": "trigger"},
//    "defaultState": "Idle",                                   (else the first state)
//    "states": [
//      {"name": "Idle", "pose": "Idle"},
//      {"name": "Run", "pose": "Run", "poseRate": 1.6},        (stride cycles per second)
//      {"name": "Button Invalid", "length": 0.4, "loop": false,
//       "tracks": [{"target": "scale", "keys": [[0, [1,1,1]], [0.1, [1.15,1.15,1]], [0.4, [1,1,1]]]},
//                  {"target": "color", "keys": [[0, "#FF5050"], [0.4, "#FFFFFF"]]},
//                  {"component": "Image", "field": "fillAmount", "keys": [[0, 0], [0.4, 1]]}]}],
//    "transitions": [
//      {"from": "Idle", "to": "Run", "when": [["IsRunning", true]], "duration": 0.15},
//      {"from": "Any", "to": "Button Invalid", "when": [["Throw"]]},
//      {"from": "Button Invalid", "to": "Idle", "exitTime": 1},
//      {"from": "Run", "to": "Idle", "when": [["Speed", "<", 0.1]]}]}
//
// Conditions (all must hold): ["P"] a bool that is true or a trigger that is set; ["P", false];
// ["P", ">" | "<" | "==" | "!=", number] for floats and integers. `exitTime` is in normalised
// time (1 = the state's length has played). Track keys are [seconds, value]; position,
// rotation (Euler degrees) and scale act on the local transform, "color" on the first other
// component of the object with a colour field named "color", and component/field on that
// registered field (numbers, vectors or colours).
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/ContentError.h"
#include "engine/core/Math.h"
#include "engine/render/CharacterRig.h"

namespace engine {

enum class AnimatorParameterType : std::uint8_t { Bool, Float, Int, Trigger };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Bool;
    float initial = 0;  ///< bools and triggers: 0 or 1
};

enum class ConditionOp : std::uint8_t { IsTrue, IsFalse, Greater, Less, Equal, NotEqual };

struct AnimatorCondition {
    int parameter = 0;
    ConditionOp op = ConditionOp::IsTrue;
    float value = 0;
};

enum class TrackTarget : std::uint8_t { Position, Rotation, Scale, Color, Field };

struct AnimationTrack {
    struct Key {
        float time;  ///< seconds into the state
        Vec4 value;
    };
    TrackTarget target = TrackTarget::Position;
    std::string component, field;  ///< for TrackTarget::Field
    int width = 3;                  ///< components of the value: 1 number … 4 colour
    std::vector<Key> keys;          ///< in time order
    /// Linear between keys, held before the first and after the last.
    Vec4 Evaluate(float time) const;
    bool SameTarget(const AnimationTrack& o) const {
        return target == o.target && component == o.component && field == o.field;
    }
};

struct AnimatorState {
    std::string name;
    float length = 1;    ///< seconds of one play-through (normalised time 1)
    bool loop = true;    ///< tracks wrap; otherwise they hold their last keys
    float speed = 1;     ///< multiplies the animator's speed in this state
    bool hasPose = false;
    CharacterPose pose = CharacterPose::Idle;
    float poseRate = 1;  ///< pose cycles per second of state time
    std::vector<AnimationTrack> tracks;
};

struct AnimatorTransition {
    int from = -1;  ///< state index; -1 = from any state (checked before the current state's own)
    int to = 0;
    std::vector<AnimatorCondition> conditions;
    float exitTime = -1;   ///< normalised time from which it may fire; < 0: any time
    float duration = 0;    ///< seconds over which poses and tracks blend into the new state
    bool toSelf = false;   ///< an any-state transition may restart the state it leads to
};

struct AnimatorController {
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    int defaultState = 0;

    int FindState(std::string_view name) const;
    int FindParameter(std::string_view name) const;
};

LoadResult ParseAnimatorController(const nlohmann::json& doc, const std::string& label, AnimatorController& out);
/// content/animators/<name>.json, shared and cached; null with errors when missing or broken.
std::shared_ptr<const AnimatorController> LoadAnimatorController(const std::filesystem::path& contentDir,
                                                                 const std::string& name, LoadResult& errors);

}  // namespace engine
