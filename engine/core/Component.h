#pragma once
// The base of every component. Hooks are called by the frame loop in visiting order
// (scene-file order, spawned objects after them in spawn order); see engine/README.md.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Collision.h"
#include "engine/core/Handle.h"
#include "engine/core/Sequence.h"
#include "engine/core/TypeInfo.h"

namespace engine {

class GameObject;
class Transform;

class Component {
public:
    virtual ~Component() = default;

    // ---- hooks (all optional) ----
    /// Once: when the object is created active, or when it first becomes active.
    virtual void SetUp() {}
    /// Each time the component becomes active (object active in hierarchy and enabled).
    virtual void OnActivate() {}
    /// Counterpart of OnActivate: deactivation, disabling, or before destruction.
    virtual void OnDeactivate() {}
    /// Once, before the component's first physics or frame step.
    virtual void Start() {}
    /// Before each physics step (0.02 s of game time; 0 to 8 per frame).
    virtual void PhysicsStep() {}
    /// Once per frame.
    virtual void Update() {}
    /// Once per frame, after every Update, sequences, delayed calls and agents.
    virtual void LateUpdate() {}
    /// On a clean quit, in visiting order, before the last preferences commit.
    virtual void OnQuit() {}
    /// When the object is destroyed (after OnDeactivate).
    virtual void OnDestroy() {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnCollisionStay(const Collision&) {}
    virtual void OnCollisionExit(const Collision&) {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}

    // ---- identity ----
    GameObject& gameObject() const { return *object_; }
    Transform& transform() const;
    Handle handle() const { return handle_; }
    const TypeDesc& type() const { return *type_; }
    /// A disabled component gets no hooks and takes no part in simulation or drawing.
    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    /// Enabled, not removed, and its object active in the hierarchy.
    bool isActiveAndEnabled() const;
    bool started() const { return started_; }

    // ---- conveniences on the owning object ----
    template <class T> T* GetComponent() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    bool CompareTag(std::string_view tag) const;

    // ---- resumable sequences and delayed calls ----
    SequenceId StartSequence(Sequence s);
    void StopSequence(SequenceId id);
    /// Ends every sequence of this component. Delayed calls are not affected.
    void StopAllSequences();
    /// Calls the registered operation `op` (no arguments) after `delay` seconds of game time.
    void Invoke(std::string_view op, float delay);
    /// Same, then again every `repeat` seconds until cancelled.
    void InvokeRepeating(std::string_view op, float delay, float repeat);
    /// Cancels pending delayed calls of `op`, or all of this component's when empty.
    void CancelInvoke(std::string_view op = {});
    bool IsInvoking(std::string_view op = {}) const;

private:
    friend class GameObject;
    friend class World;
    GameObject* object_ = nullptr;
    const TypeDesc* type_ = nullptr;
    Handle handle_;
    bool enabled_ = true;
    bool setUpDone_ = false;
    bool started_ = false;
    bool activeNotified_ = false;  ///< OnActivate delivered and not yet undone
    bool removed_ = false;         ///< removal requested; gone at the end of the frame
    bool dying_ = false;           ///< its object is being destroyed: no more hooks this frame
};

}  // namespace engine
