/*
 * Plays an animator controller on a game object as a small state machine. Each LateUpdate advances
 * the current state's clock, writes that state's tracks to the transform and component fields, and
 * then lets at most one transition fire. Game code steers it through named parameters, kept as
 * floats in values_ at the same indices as the controller's parameter list, which the transition
 * conditions read. Ready() loads the controller on demand and must succeed before state_ or from_
 * index its states. During a crossfade from_ and fromTime_ keep the outgoing state running while
 * blend_ climbs from 0 to 1.
 */
#include "engine/render/Animator.h"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/ContentReport.h"

namespace engine {
namespace {

Vec4 Mix(Vec4 a, Vec4 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}

/// Where a track's time lands: wrapped for looping states, held at the end otherwise.
float TrackTime(const AnimatorState& s, float time) {
    if (!s.loop) return std::min(time, s.length);
    return s.length > 0 ? std::fmod(time, s.length) : 0.0f;
}

/// The component that a "color" track tints: the first other component with a colour field
/// named "color" (a mesh renderer, a UI image, ...).
std::pair<Component*, const FieldDesc*> ColourTarget(GameObject& o, const Component& self) {
    for (const auto& c : o.components()) {
        if (c.get() == &self || !c->enabled()) continue;
        const FieldDesc* f = c->type().FindField("color");
        if (f && f->set && f->type.kind == FieldType::Kind::Color) return {c.get(), f};
    }
    return {nullptr, nullptr};
}

// Tracks always evaluate to four floats; this narrows them to the field's own kind. Integers round
// to nearest with halves away from zero (2.5 gives 3), and a bool turns true at 0.5. None tells
// ApplyTracks to leave the field alone.
Value ToValue(const FieldType& type, Vec4 v) {
    switch (type.kind) {
        case FieldType::Kind::Float: return Value::Float(v.x);
        case FieldType::Kind::Int: return Value::Int(std::int64_t(std::lround(v.x)));
        case FieldType::Kind::Bool: return Value::Bool(v.x >= 0.5f);
        case FieldType::Kind::Vec2: return Value::Vector2({v.x, v.y});
        case FieldType::Kind::Vec3: return Value::Vector3({v.x, v.y, v.z});
        case FieldType::Kind::Color: return Value::Colour({v.x, v.y, v.z, v.w});
        default: return Value::None();
    }
}

}  // namespace

// The controller field has no change hook: Ready() compares names, so a newly assigned controller
// is picked up on its next call.
void Animator::Describe(TypeInfo<Animator>& t) {
    t.Field("controller", &Animator::controller)
        .Field("speed", &Animator::speed)
        .Field("unscaledTime", &Animator::unscaledTime)
        .Property("state", [](const Animator& a) { return a.stateName(); })
        .Property("normalizedTime", [](const Animator& a) { return a.normalizedTime(); })
        .Property("inTransition", [](const Animator& a) { return a.inTransition(); })
        .Op("SetBool", &Animator::SetBool)
        .Op("SetFloat", &Animator::SetFloat)
        .Op("SetInteger", &Animator::SetInteger)
        .Op("SetTrigger", &Animator::SetTrigger)
        .Op("ResetTrigger", &Animator::ResetTrigger)
        .Op("GetBool", &Animator::GetBool)
        .Op("GetFloat", &Animator::GetFloat)
        .Op("GetInteger", &Animator::GetInteger)
        .Op("IsInState", &Animator::IsInState)
        .Op("Play", &Animator::Play);
}

// Cheap enough to call on every step: a load is attempted only when the controller name differs
// from the last one tried. A new name drops the old controller and, once loaded, resets parameters
// and state through Restart().
bool Animator::Ready() {
    if (ctrl_ && loadedName_ == controller.name) return true;
    if (loadFailed_ && loadedName_ == controller.name) return false;
    // Recorded before loading, so a failed load is remembered under this name and neither retried
    // nor reported again until the name changes.
    loadedName_ = controller.name;
    ctrl_.reset();
    loadFailed_ = false;
    if (controller.name.empty()) return false;
    LoadResult r;
    ctrl_ = LoadAnimatorController(gameObject().world().project().contentDir, controller.name, r);
    if (!ctrl_) {
        loadFailed_ = true;
        ReportContentErrors(r, *this);
        return false;
    }
    Restart();
    return true;
}

// Returns to the default state with no crossfade. values_ is rebuilt in parameter order because
// Parameter() and the conditions use the controller's indices directly.
void Animator::Restart() {
    values_.clear();
    state_ = from_ = -1;
    time_ = fromTime_ = 0;
    blend_ = 1;
    if (!ctrl_) return;
    for (const auto& p : ctrl_->parameters) values_.push_back(p.initial);
    state_ = ctrl_->defaultState;
}

void Animator::SetUp() { Ready(); }

// Each activation starts over, so parameter values set earlier do not survive it.
void Animator::OnActivate() {
    if (Ready()) Restart();
}

void Animator::LateUpdate() {
    const FrameTime& t = gameObject().world().time();
    Step(unscaledTime ? t.unscaledDeltaTime : t.deltaTime);
}

// Turns a name into an index for values_, or -1 when the name is unknown, the type is wrong or no
// controller is loaded; the last case is silent. The setters call Ready() first so a value can be
// set before the first step; the const getters cannot load and fall back to false or 0.
int Animator::Parameter(const std::string& name, AnimatorParameterType want, const char* op) const {
    if (!ctrl_) return -1;
    int i = ctrl_->FindParameter(name);
    bool ok = i >= 0 && (ctrl_->parameters[std::size_t(i)].type == want ||
                         // SetBool on a trigger and GetBool of one read the same 0/1 flag.
                         (want == AnimatorParameterType::Bool && ctrl_->parameters[std::size_t(i)].type == AnimatorParameterType::Trigger));
    if (ok) return i;
    // Reported once per name: game code may ask every frame.
    if (warned_.insert(name).second)
        spdlog::warn("{}: Animator.{}(\"{}\"): controller \"{}\" has no such {} parameter",
                     gameObject().world().PathOf(gameObject()), op, name, controller.name,
                     want == AnimatorParameterType::Bool ? "bool" : want == AnimatorParameterType::Float ? "float"
                                                                : want == AnimatorParameterType::Int     ? "integer"
                                                                                                         : "trigger");
    return -1;
}

void Animator::SetBool(const std::string& name, bool value) {
    Ready();
    int i = Parameter(name, AnimatorParameterType::Bool, "SetBool");
    if (i >= 0) values_[std::size_t(i)] = value ? 1.0f : 0.0f;
}
void Animator::SetFloat(const std::string& name, float value) {
    Ready();
    int i = Parameter(name, AnimatorParameterType::Float, "SetFloat");
    if (i >= 0) values_[std::size_t(i)] = value;
}
void Animator::SetInteger(const std::string& name, int value) {
    Ready();
    int i = Parameter(name, AnimatorParameterType::Int, "SetInteger");
    if (i >= 0) values_[std::size_t(i)] = float(value);
}
// The flag stays at 1 across steps until a transition that tests it fires or game code clears it,
// so setting it twice before then counts once.
void Animator::SetTrigger(const std::string& name) {
    Ready();
    int i = Parameter(name, AnimatorParameterType::Trigger, "SetTrigger");
    if (i >= 0) values_[std::size_t(i)] = 1;
}
void Animator::ResetTrigger(const std::string& name) {
    Ready();
    int i = Parameter(name, AnimatorParameterType::Trigger, "ResetTrigger");
    if (i >= 0) values_[std::size_t(i)] = 0;
}
bool Animator::GetBool(const std::string& name) const {
    int i = Parameter(name, AnimatorParameterType::Bool, "GetBool");
    return i >= 0 && values_[std::size_t(i)] != 0;
}
float Animator::GetFloat(const std::string& name) const {
    int i = Parameter(name, AnimatorParameterType::Float, "GetFloat");
    return i >= 0 ? values_[std::size_t(i)] : 0.0f;
}
int Animator::GetInteger(const std::string& name) const {
    int i = Parameter(name, AnimatorParameterType::Int, "GetInteger");
    return i >= 0 ? int(values_[std::size_t(i)]) : 0;
}

bool Animator::IsInState(const std::string& state) const {
    return ctrl_ && state_ >= 0 && ctrl_->states[std::size_t(state_)].name == state;
}

// Cuts to the state without testing conditions or clearing triggers. Naming the current state
// restarts it. Tracks are not written here but by the next Step().
void Animator::Play(const std::string& state) {
    if (!Ready()) return;
    int s = ctrl_->FindState(state);
    if (s < 0) {
        spdlog::warn("{}: Animator.Play(\"{}\"): controller \"{}\" has no such state",
                     gameObject().world().PathOf(gameObject()), state, controller.name);
        return;
    }
    Enter(s, 0);
}

std::string Animator::stateName() const { return ctrl_ && state_ >= 0 ? ctrl_->states[std::size_t(state_)].name : ""; }

// Counts loops rather than wrapping: 5 seconds into a state of length 2 gives 2.5. A state of zero
// length stays at 0.
float Animator::normalizedTime() const {
    if (!ctrl_ || state_ < 0) return 0;
    const AnimatorState& s = ctrl_->states[std::size_t(state_)];
    return s.length > 0 ? time_ / s.length : 0.0f;
}

// Outside a crossfade the source pose repeats the current one with amount 1, so blending the two
// gives the same result. States without a pose count as Idle.
CharacterPoseState Animator::Pose() const {
    CharacterPoseState p;
    if (!ctrl_ || state_ < 0) return p;
    const AnimatorState& s = ctrl_->states[std::size_t(state_)];
    p.pose = s.hasPose ? s.pose : CharacterPose::Idle;
    p.phase = time_ * s.poseRate;
    p.amount = blend_;
    if (from_ >= 0 && blend_ < 1) {
        const AnimatorState& f = ctrl_->states[std::size_t(from_)];
        p.from = f.hasPose ? f.pose : CharacterPose::Idle;
        p.fromPhase = fromTime_ * f.poseRate;
    } else {
        p.from = p.pose;
        p.fromPhase = p.phase;
        p.amount = 1;
    }
    return p;
}

// The old state and time must be saved before they are overwritten. Only one outgoing state is
// kept, so entering a state in mid-crossfade drops the older source.
void Animator::Enter(int state, float duration) {
    from_ = state_;
    fromTime_ = time_;
    state_ = state;
    time_ = 0;
    blendSeconds_ = duration;
    blend_ = duration > 0 && from_ >= 0 ? 0.0f : 1.0f;
}

// The exit time, ignored when negative, and every condition must hold; with neither, the
// transition is ready at once. Triggers are only read here, so one stays set if another condition
// fails.
bool Animator::ConditionsHold(const AnimatorTransition& t) const {
    if (t.exitTime >= 0 && normalizedTime() < t.exitTime) return false;
    for (const AnimatorCondition& c : t.conditions) {
        float v = values_[std::size_t(c.parameter)];
        bool ok = false;
        switch (c.op) {
            case ConditionOp::IsTrue: ok = v != 0; break;
            case ConditionOp::IsFalse: ok = v == 0; break;
            case ConditionOp::Greater: ok = v > c.value; break;
            case ConditionOp::Less: ok = v < c.value; break;
            case ConditionOp::Equal: ok = v == c.value; break;
            case ConditionOp::NotEqual: ok = v != c.value; break;
        }
        if (!ok) return false;
    }
    return true;
}

void Animator::Step(float seconds) {
    if (!Ready() || state_ < 0) return;
    // Negative time or speed counts as zero, which pauses the animator instead of rewinding it.
    const float dt = std::max(0.0f, seconds) * std::max(0.0f, speed);
    const AnimatorController& c = *ctrl_;
    time_ += dt * c.states[std::size_t(state_)].speed;
    if (from_ >= 0 && blend_ < 1) {
        fromTime_ += dt * c.states[std::size_t(from_)].speed;
        // With a 0.25 second crossfade and steps of 0.1, blend_ goes 0.4, 0.8, then is capped at
        // 1, which ends the fade.
        blend_ = blendSeconds_ > 0 ? std::min(1.0f, blend_ + dt / blendSeconds_) : 1.0f;
    }
    // The state's tracks at its new time first, so a state left this step still shows its
    // last keys (a button's bounce ends at scale 1).
    ApplyTracks();
    // One transition per step: any-state transitions first, then the current state's own,
    // each list in file order.
    const AnimatorTransition* fire = nullptr;
    for (int pass = 0; pass < 2 && !fire; ++pass)
        for (const AnimatorTransition& t : c.transitions) {
            if (pass == 0 ? t.from != -1 : t.from != state_) continue;
            // Without this test, an any-state transition whose conditions stay true would re-enter
            // its own state on every step; toSelf allows that explicitly.
            if (pass == 0 && t.to == state_ && !t.toSelf) continue;
            if (ConditionsHold(t)) {
                fire = &t;
                break;
            }
        }
    if (fire) {
        // Only the transition that fires uses up its triggers; those tested by the others stay set
        // for later steps.
        for (const AnimatorCondition& cond : fire->conditions)
            if (c.parameters[std::size_t(cond.parameter)].type == AnimatorParameterType::Trigger)
                values_[std::size_t(cond.parameter)] = 0;
        Enter(fire->to, fire->duration);
        // Shows the new state in the same frame, at time 0. In a crossfade blend_ is 0 here, so
        // tracks shared with the old state still hold the old value.
        ApplyTracks();
    }
}

// Needs a loaded controller and a valid state_, which Step() checks. Only the current state's
// tracks are written: a target that just the outgoing state animates keeps its last value.
void Animator::ApplyTracks() {
    const AnimatorState& s = ctrl_->states[std::size_t(state_)];
    if (s.tracks.empty()) return;
    const AnimatorState* from = from_ >= 0 && blend_ < 1 ? &ctrl_->states[std::size_t(from_)] : nullptr;
    GameObject& o = gameObject();
    for (const AnimationTrack& tr : s.tracks) {
        Vec4 v = tr.Evaluate(TrackTime(s, time_));
        if (from)
            for (const AnimationTrack& ft : from->tracks)
                if (ft.SameTarget(tr)) {
                    // With 1 from the outgoing track, 3 from the incoming one and blend_ at 0.25,
                    // the result is 1.5. A track with no counterpart in the outgoing state applies
                    // at full strength from the start.
                    v = Mix(ft.Evaluate(TrackTime(*from, fromTime_)), v, blend_);
                    break;
                }
        Vec3 v3{v.x, v.y, v.z};
        switch (tr.target) {
            case TrackTarget::Position: o.transform().SetLocalPosition(v3); break;
            case TrackTarget::Rotation: o.transform().SetLocalEulerAngles(v3); break;
            case TrackTarget::Scale: o.transform().SetLocalScale(v3); break;
            case TrackTarget::Color: {
                // Looked up on every call, so the tint follows components as they are enabled or
                // disabled.
                auto [target, field] = ColourTarget(o, *this);
                if (target) field->set(*target, Value::Colour({v.x, v.y, v.z, v.w}));
                break;
            }
            case TrackTarget::Field: {
                Component* target = o.FindComponent(tr.component);
                const FieldDesc* f = target ? target->type().FindField(tr.field) : nullptr;
                if (!f || !f->set) {
                    // Warns once per component and field, since this runs on every step.
                    if (warned_.insert(tr.component + "." + tr.field).second)
                        spdlog::warn("{}: Animator state \"{}\" animates {}.{}, which the object does not have (or is read-only)",
                                     o.world().PathOf(o), s.name, tr.component, tr.field);
                    break;
                }
                Value val = ToValue(f->type, v);
                if (val.kind != Value::Kind::None) f->set(*target, val);
                break;
            }
        }
    }
}

}  // namespace engine
