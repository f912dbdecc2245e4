#pragma once
// Runs an animator controller (AnimatorController.h) on its object: parameters that code and
// buttons set, the current named state and its time, keyframed tracks on the transform and
// on registered fields, and the character pose that CharacterLook draws.
//
// The animator steps in its late frame step, after every frame step has set parameters, in
// game time (or real time with `unscaledTime`). A transition switches the state at once:
// IsInState names the new state from then on; `duration` only blends poses and tracks.
// Triggers stay set until a transition that tests them fires (or ResetTrigger). Each time the
// animator starts running (its object activated, or the component enabled) it starts over
// from the default state with the parameters' initial values.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/AnimatorController.h"
#include "engine/render/CharacterRig.h"
#include "engine/render/RenderAssets.h"

namespace engine {

class Animator final : public Component {
public:
    AnimatorControllerRef controller;  ///< content/animators/<name>.json
    float speed = 1;                   ///< multiplies time; 0 freezes the animation
    bool unscaledTime = false;         ///< run on real time (menus shown while time is stopped)

    void SetBool(const std::string& name, bool value);
    void SetFloat(const std::string& name, float value);
    void SetInteger(const std::string& name, int value);
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool GetBool(const std::string& name) const;
    float GetFloat(const std::string& name) const;
    int GetInteger(const std::string& name) const;
    /// The current state is named `state` (a state being blended out does not count).
    bool IsInState(const std::string& state) const;
    /// Jumps to a state now, without a blend. Unknown names are reported and ignored.
    void Play(const std::string& state);

    /// Empty until a controller is loaded.
    std::string stateName() const;
    /// Play-throughs of the current state since it was entered: 0.5 halfway, 1 at its end;
    /// looping states go on past 1.
    float normalizedTime() const;
    bool inTransition() const { return blend_ < 1; }
    /// The pose for the character rig: the current state's, blended from the previous one.
    CharacterPoseState Pose() const;
    /// Advances by `seconds` (≥ 0): state time and tracks, then at most one transition. The frame loop
    /// calls it; tests may too.
    void Step(float seconds);
    const AnimatorController* controllerData() const { return ctrl_.get(); }

    void SetUp() override;
    void OnActivate() override;
    void LateUpdate() override;

    static void Describe(TypeInfo<Animator>& t);

private:
    bool Ready();  // loads the controller when its name changed
    int Parameter(const std::string& name, AnimatorParameterType want, const char* op) const;
    void Restart();
    void Enter(int state, float duration);
    bool ConditionsHold(const AnimatorTransition& t) const;
    void ApplyTracks();

    std::shared_ptr<const AnimatorController> ctrl_;
    std::string loadedName_;
    bool loadFailed_ = false;
    std::vector<float> values_;  // per parameter: bools and triggers 0/1
    int state_ = -1, from_ = -1;
    float time_ = 0, fromTime_ = 0;      // seconds in the state (state speed applied)
    float blend_ = 1, blendSeconds_ = 0; // 1 = fully in state_
    mutable std::set<std::string> warned_;  // unknown parameter names already reported
};

}  // namespace engine
