#pragma once
// The running game: every object and component, the active scene and the long-lived
// objects, the clocks, random numbers, sequences, delayed calls and the frame loop.
// There is one World at a time (World::Current()); references resolve through it.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/ContentError.h"
#include "engine/core/DeviceClock.h"
#include "engine/core/FrameTime.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Project.h"
#include "engine/core/Random.h"
#include "engine/core/Sequence.h"
#include "engine/core/Subsystem.h"

namespace engine {

class TemplateLibrary;
class SequenceScheduler;
class InvokeScheduler;

class World {
public:
    explicit World(Project project);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World* Current() { return current_; }

    const Project& project() const { return project_; }
    FrameTime& time() { return time_; }
    const FrameTime& time() const { return time_; }
    Random& random() { return random_; }
    DeviceClock& deviceClock() { return deviceClock_; }
    TemplateLibrary& templates() { return *templates_; }

    // ---- subsystems ----
    /// Adds a subsystem (owned); called in the order added at each stage, destroyed in the
    /// reverse order.
    template <class T> T& AddSubsystem(std::unique_ptr<T> s) {
        T& ref = *s;
        SetSubsystemOfType(typeid(T), s.get());
        subsystems_.push_back(std::move(s));
        return ref;
    }
    /// The subsystem added as T (the last one, if several were), or none.
    template <class T> T* Get() const { return static_cast<T*>(SubsystemOfType(typeid(T))); }

    // ---- objects ----
    /// A new empty active object (root when parent is null). Its hooks run as it is made.
    GameObject& CreateObject(std::string name, Transform* parent = nullptr);
    /// A copy of a template, with fresh handles and references inside the copy remapped.
    /// Null (and an error logged) when the template is unknown or broken.
    GameObject* Spawn(const std::string& templateName, Vec3 position, Quat rotation, Transform* parent = nullptr);
    GameObject* Spawn(const std::string& templateName, Transform* parent = nullptr);
    /// A copy of a live object tree; references inside the copy are remapped, outside kept.
    GameObject* Instantiate(const GameObject& original, Vec3 position, Quat rotation, Transform* parent = nullptr);
    /// Deferred to the end of the frame (after `delay` seconds of game time when > 0).
    void Destroy(GameObject* o, float delay = 0);
    void Destroy(Component* c) { if (c) c->gameObject().RemoveComponent(c); }
    /// The object's root survives scene loads from now on.
    void KeepAcrossScenes(GameObject& o);

    GameObject* Resolve(Handle h) const { return objects_.Get(h); }
    Component* ResolveComponent(Handle h) const { return components_.Get(h); }

    // ---- finding (visiting order: scene objects, then long-lived ones) ----
    GameObject* FindWithTag(std::string_view tag) const;
    std::vector<GameObject*> FindAllWithTag(std::string_view tag) const;
    /// First active object with that name.
    GameObject* Find(std::string_view name) const;
    /// "Root/Child/Grandchild", "Name[n]" for the n-th sibling of that name (0-based);
    /// inactive objects included.
    GameObject* FindPath(std::string_view path) const;
    std::string PathOf(const GameObject& o) const;
    template <class T> std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        ForEachObject(includeInactive, [&](GameObject& o) {
            for (T* t : o.GetComponents<T>()) out.push_back(t);
        });
        return out;
    }
    template <class T> T* FindObjectOfType(bool includeInactive = false) const {
        T* found = nullptr;
        ForEachObject(includeInactive, [&](GameObject& o) { if (!found) found = o.GetComponent<T>(); });
        return found;
    }
    /// Every live object in visiting order (objects created during the call are not visited).
    void ForEachObject(bool includeInactive, const std::function<void(GameObject&)>& f) const;
    std::vector<GameObject*> Roots() const;  ///< scene roots, then long-lived roots, in visiting order

    // ---- scenes ----
    /// Requests a scene change at the end of the current frame (or at once between frames,
    /// when `immediateWhenIdle`). Unknown names are reported and ignored.
    bool LoadScene(const std::string& name);
    bool LoadScene(int buildIndex);
    /// Loads a scene now: used between frames by the launcher and the driver.
    LoadResult LoadSceneNow(const std::string& name);
    const std::string& activeScene() const { return activeScene_; }
    int activeSceneIndex() const { return project_.SceneIndex(activeScene_); }
    bool sceneChangePending() const { return pendingScene_.has_value(); }
    /// Every scene loaded since launch, in order (the driver's "scenes").
    std::vector<std::string>& scenesLoaded() { return scenesLoaded_; }
    std::vector<std::string>& errors() { return errors_; }  ///< runtime content errors, oldest first

    // ---- the frame ----
    /// One whole frame of `realSeconds` real time; drawing only when `render`.
    void RunFrame(double realSeconds, bool render);
    /// A clean quit: quit hooks in visiting order, then the last preferences commit.
    void Quit();
    /// Asked by game code (or the window) to end the run after this frame.
    void RequestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    /// The preferences store as the frame loop sees it; set by the launcher.
    std::function<void()> commitPreferences;      ///< stage 9: one transaction of this frame's changes
    std::function<void()> checkpointPreferences;  ///< at scene loads and quit: out of the frame's commit

    /// A digest of the scene: every object's name, active flag, transform, every field.
    std::uint64_t StateHash() const;

    // ---- used by components and the loader ----
    SequenceScheduler& sequences() { return *sequences_; }
    InvokeScheduler& invokes() { return *invokes_; }
    /// Builds objects without running hooks (scene loading, template copies).
    struct Construction {
        World& w;
        bool was;
        explicit Construction(World& w_) : w(w_), was(w_.constructing_) { w.constructing_ = true; }
        ~Construction() { w.constructing_ = was; }
    };
    GameObject& NewObject(std::string name, Transform* parent, bool prototype);
    Component& AttachComponent(GameObject& o, const TypeDesc& type);
    /// Runs set-up and activation for a tree built under Construction, honouring the
    /// project's execution order among `roots`.
    void Activate(const std::vector<GameObject*>& roots);
    /// Copies a tree (hooks not run). References into the tree are remapped. With `into`, the
    /// original's root goes into that existing object instead of a new one (its components and
    /// children are added; its name, tag, layer, active flag and transform are left alone) and
    /// `parent` is not used: a deferred instance is built in place this way.
    GameObject* CopyTree(const GameObject& original, Transform* parent, bool prototype, GameObject* into = nullptr);
    /// Frees an object tree at once (used by destroy flush, scene unload, relaunch).
    void DestroyNow(GameObject& o);

private:
    friend class GameObject;
    friend class Component;
    friend class Transform;

    /// Recomputes activeInHierarchy below `o` and runs the activation hooks that follow.
    void RefreshActiveTree(GameObject& o);
    void RemoveComponentNow(Component& c);
    void SetUpAndActivate(Component& c);
    void ActivateComponent(Component& c);
    void DeactivateComponent(Component& c);
    void RunPendingStarts();
    /// Calls `f` for every running component whose type has `hook`, in visiting order.
    template <class F> void ForEachRunningComponent(std::uint32_t hook, F&& f);
    void RebuildStageLists();
    /// Brings the stage lists up to date with the objects made and the components gone since
    /// they were last built, without walking every object.
    void UpdateStageLists();
    /// Objects made since: their components go at the end of their part of the lists.
    void NoteStageObject(const GameObject& o);
    /// A listed component is freed or removed: its entries go at the next stage.
    void NoteStageGone(const Component& c);
    void MarkDying(GameObject& top);
    void FlushDestroys();
    void ChangeScene(const std::string& name, LoadResult* result);
    void Compact();

    static World* current_;
    Project project_;
    FrameTime time_;
    Random random_;
    DeviceClock deviceClock_;
    HandleTable<GameObject> objects_;
    HandleTable<Component, Component*> components_;
    std::vector<Handle> sceneOrder_;       ///< every scene object, in creation order
    std::vector<Handle> persistentOrder_;  ///< every long-lived object, in creation order
    std::vector<Handle> startQueue_;       ///< components activated but not yet started
    struct PendingDestroy { Handle object; double at; };
    std::vector<PendingDestroy> pendingDestroy_;
    std::vector<Handle> removedComponents_;
    std::unique_ptr<TemplateLibrary> templates_;
    const TypeDesc* transformType_ = nullptr;
    std::unique_ptr<SequenceScheduler> sequences_;
    std::unique_ptr<InvokeScheduler> invokes_;
    std::vector<std::unique_ptr<Subsystem>> subsystems_;
    /// Each subsystem's type, in the order first added. Get is asked many times a frame (the
    /// physics queries, the input, the canvas mapping) for a dozen types: a list compared by
    /// type address first costs less than hashing the type's name for a map.
    std::vector<std::pair<const std::type_info*, Subsystem*>> subsystemByType_;
    Subsystem* SubsystemOfType(const std::type_info& t) const {
        for (const auto& [k, s] : subsystemByType_)
            if (k == &t) return s;  // the usual case: one type_info object per type
        for (const auto& [k, s] : subsystemByType_)
            if (*k == t) return s;
        return nullptr;
    }
    void SetSubsystemOfType(const std::type_info& t, Subsystem* s) {
        for (auto& [k, at] : subsystemByType_)
            if (*k == t) { at = s; return; }
        subsystemByType_.emplace_back(&t, s);
    }
    std::optional<std::string> pendingScene_;
    std::string activeScene_;
    std::vector<std::string> scenesLoaded_;
    std::vector<std::string> errors_;
    double fixedAccumulator_ = 0;  ///< game seconds not yet consumed by fixed steps
    std::uint64_t nextOrder_ = 1;
    bool constructing_ = false;
    bool quitRequested_ = false;
    bool quitDone_ = false;
    int orderDirty_ = 0;  ///< dead entries in the order lists, compacted at the flush
    /// Components with a physics-step, frame-step or late-step hook, in visiting order:
    /// the scene objects' first (up to stageSceneEnd_), then the long-lived ones'. Brought
    /// up to date at the start of a stage: objects made since and components gone since are
    /// added and taken out in place; anything else that changes the order (a component
    /// added to an older object, an object kept across scenes, a large batch of changes)
    /// rebuilds them from the object lists.
    std::vector<Component*> stageLists_[3];
    std::size_t stageSceneEnd_[3] = {0, 0, 0};
    bool stageListsDirty_ = true;
    std::vector<Handle> stageMade_;               ///< objects made since, in creation order
    std::vector<const Component*> stageGone_;     ///< freed or removed since; compared, never read
};

/// Shortcuts for game code.
inline World& TheWorld() { return *World::Current(); }
inline FrameTime& Time() { return World::Current()->time(); }
inline Random& Rand() { return World::Current()->random(); }

}  // namespace engine
