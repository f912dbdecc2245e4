/*
 * Builds and copies trees of objects, switches them on and off, destroys them, changes scenes and
 * drives the frame. The handle table owns the objects, each object owns its components, and a
 * second table finds components by handle. Hooks may destroy or change almost anything, so loops
 * that call them keep handles and look them up again afterwards. Building is kept apart from
 * activation: a tree is completed first, then Activate runs its SetUp and OnActivate hooks, and
 * Start follows from a queue. Destroy requests wait for FlushDestroys late in the frame, which
 * lets the stage lists hold plain pointers.
 */
#include "engine/core/World.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <fmt/format.h>
#include <spdlog/spdlog.h>
#include <unordered_map>

#include "engine/core/ObjectPath.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/SequenceScheduler.h"

namespace engine {

// Set by the constructor and cleared last in the destructor. The free lookup functions below go
// through it and return null when there is no World.
World* World::current_ = nullptr;

GameObject* ResolveObject(Handle h) { return World::Current() ? World::Current()->Resolve(h) : nullptr; }
Component* ResolveComponent(Handle h) { return World::Current() ? World::Current()->ResolveComponent(h) : nullptr; }
ObjectRef::ObjectRef(GameObject* o) : handle_(o ? o->handle() : Handle{}) {}

// Transform must be registered before the first object is made, because NewObject stamps
// transformType_ on each transform it creates.
World::World(Project project) : project_(std::move(project)) {
    assert(!current_ && "one World at a time");
    current_ = this;
    if (!Types().Find<Transform>()) Types().Register<Transform>("Transform");
    // Looked up once: the registry's by-type map compares type names, and every object
    // made asks for it.
    transformType_ = Types().Find<Transform>();
    templates_ = std::make_unique<TemplateLibrary>(*this);
    sequences_ = std::make_unique<SequenceScheduler>(time_);
    invokes_ = std::make_unique<InvokeScheduler>(time_);
}

// Waiting sequences and calls are dropped before the objects they act on. Roots are held by handle
// because an OnDestroy hook may end another root. Prototypes are not among the roots, so the
// template library is cleared separately. current_ stays set until the end so that references
// still resolve inside the hooks.
World::~World() {
    sequences_->Clear();
    invokes_->Clear();
    std::vector<Handle> roots;
    for (GameObject* r : Roots()) roots.push_back(r->handle_);
    for (Handle h : roots)
        if (GameObject* o = objects_.Get(h)) DestroyNow(*o);
    templates_->Clear();
    // OnDestroy hooks may have started sequences since the first clear.
    sequences_->Clear();
    // Last added, first gone: a subsystem may use the ones installed before it until it ends.
    while (!subsystems_.empty()) subsystems_.pop_back();
    subsystemByType_.clear();
    current_ = nullptr;
}

// ---- construction -----------------------------------------------------------------------

GameObject& World::NewObject(std::string name, Transform* parent, bool prototype) {
    // The object lives on the heap, so `o` stays valid when ownership moves into the handle table
    // below.
    auto owned = std::make_unique<GameObject>();
    GameObject& o = *owned;
    o.world_ = this;
    o.name = std::move(name);
    o.prototype_ = prototype;
    o.order_ = nextOrder_++;
    o.handle_ = objects_.Add(std::move(owned));
    auto t = std::make_unique<Transform>();
    t->object_ = &o;
    t->type_ = transformType_;
    t->handle_ = components_.Add(t.get());
    // Transforms go through neither SetUp nor Start, so both are marked as done from the
    // beginning.
    t->setUpDone_ = true;
    t->started_ = true;
    o.transform_ = t.get();
    // The transform is put in first and stays component 0; the loops that start at k = 1 depend on
    // this.
    o.components_.push_back(std::move(t));
    if (parent) {
        GameObject& p = parent->gameObject();
        o.transform_->parent_ = ObjectRef(&p);
        parent->children_.push_back(ObjectRef(&o));
        // Taken from the parent before the order list is chosen below, so a child of a long-lived
        // object joins the long-lived list at once.
        o.persistent_ = p.persistent_;
        o.activeInHierarchy_ = p.activeInHierarchy_;
    } else {
        o.activeInHierarchy_ = true;
    }
    // Prototypes enter neither order list. That keeps them out of searches, frame stages, Roots
    // and the state hash.
    if (!prototype) {
        (o.persistent_ ? persistentOrder_ : sceneOrder_).push_back(o.handle_);
        NoteStageObject(o);
    }
    return o;
}

// Runs no hooks; the component waits for Activate or RefreshActiveTree to set it up. The type is
// kept by address, so the descriptor has to outlive the component.
Component& World::AttachComponent(GameObject& o, const TypeDesc& type) {
    std::unique_ptr<Component> c = type.create();
    c->object_ = &o;
    c->type_ = &type;
    c->handle_ = components_.Add(c.get());
    Component& ref = *c;
    o.components_.push_back(std::move(c));
    // A component with no per-frame hook is never listed. On an object made since the lists
    // were last brought up to date it is picked up with its object; on an older one it
    // belongs in the middle of the lists.
    if (!o.prototype_ && (type.hooks & (kHookPhysicsStep | kHookUpdate | kHookLateUpdate)) && !stageListsDirty_ &&
        std::find(stageMade_.rbegin(), stageMade_.rend(), o.handle_) == stageMade_.rend())
        stageListsDirty_ = true;
    return ref;
}

GameObject& World::CreateObject(std::string name, Transform* parent) {
    GameObject& o = NewObject(std::move(name), parent, false);
    // Inside a build nothing is activated here; the code that started the build activates the
    // finished tree.
    if (!constructing_ && o.activeInHierarchy_) Activate({&o});
    return o;
}

namespace {

/// Original → copy handles, keyed by the original's packed handle; objects and components
/// live in separate tables, so separate lists. Filled as the copy goes, sorted once before
/// references are remapped: a tree of a few thousand parts costs a few allocations, not one
/// hash node per part.
struct CopyMap {
    using Entry = std::pair<std::uint64_t, Handle>;
    std::vector<Entry> objects, components;

    void Sort() {
        auto byKey = [](const Entry& a, const Entry& b) { return a.first < b.first; };
        std::sort(objects.begin(), objects.end(), byKey);
        std::sort(components.begin(), components.end(), byKey);
    }
    // Binary search, so Sort must have run first. Null means the key was not part of the copied
    // tree.
    static const Handle* Find(const std::vector<Entry>& m, std::uint64_t key) {
        auto it = std::lower_bound(m.begin(), m.end(), key, [](const Entry& e, std::uint64_t k) { return e.first < k; });
        return it != m.end() && it->first == key ? &it->second : nullptr;
    }
};

// References inside the copied tree move to the copies, others stay. If a turret's field points to
// its own barrel, the copy points to the copied barrel; a field pointing to an object outside the
// tree still points to that object.
void Remap(Value& v, const CopyMap& map) {
    if (v.kind == Value::Kind::Object || v.kind == Value::Kind::Component) {
        const auto& m = v.kind == Value::Kind::Object ? map.objects : map.components;
        if (const Handle* to = CopyMap::Find(m, v.ref.Packed())) v.ref = *to;
    } else if (v.kind == Value::Kind::List) {
        for (auto& e : v.list) Remap(e, map);
    }
}

}  // namespace

// Works in two passes: first all objects and components are made and recorded in the map, then
// field values are copied and remapped. One pass would not do, since a field may refer to a part
// that is copied later. With `into` given, that object serves as the root and keeps its own name,
// tag, flags and transform; components and children are added to it.
GameObject* World::CopyTree(const GameObject& original, Transform* parent, bool prototype, GameObject* into) {
    // Held for the whole copy so that no hook meets a half-filled tree. It ends before the callers
    // test constructing_ and activate.
    Construction building(*this);
    CopyMap map;
    std::vector<std::pair<const Component*, Component*>> pairs;
    std::function<GameObject*(const GameObject&, Transform*)> copy = [&](const GameObject& src, Transform* p) {
        const bool inPlace = into && &src == &original;
        GameObject& o = inPlace ? *into : NewObject(src.name, p, prototype);
        if (!inPlace) {
            o.tag = src.tag;
            o.layer_ = src.layer_;
            o.activeSelf_ = src.activeSelf_;
            // Worked out from the new parent, not copied, because the original may sit under a
            // parent in another state. Parents are copied before children, so the parent's flag is
            // already right.
            o.activeInHierarchy_ = src.activeSelf_ && (p ? p->gameObject().activeInHierarchy_ : true);
            o.transform_->localPosition_ = src.transform_->localPosition_;
            o.transform_->localRotation_ = src.transform_->localRotation_;
            o.transform_->localScale_ = src.transform_->localScale_;
            o.deferred_ = src.deferred_;  // a copy of an unbuilt deferred instance is one too
        }
        map.objects.emplace_back(src.handle_.Packed(), o.handle_);
        // The copy's transform was made by NewObject or came with `into`, not by AttachComponent,
        // so it is recorded separately; references to transforms need it.
        map.components.emplace_back(src.transform_->handle_.Packed(), o.transform_->handle_);
        for (const auto& c : src.components_) {
            if (c.get() == src.transform_ || c->removed_) continue;
            Component& d = AttachComponent(o, *c->type_);
            d.enabled_ = c->enabled_;
            map.components.emplace_back(c->handle_.Packed(), d.handle_);
            pairs.emplace_back(c.get(), &d);
        }
        for (const ObjectRef& child : src.transform_->children_)
            if (GameObject* co = child.get()) copy(*co, &o.transform());
        return &o;
    };
    GameObject* root = copy(original, parent);
    map.Sort();
    for (auto [src, dst] : pairs)
        for (const FieldDesc& f : src->type_->fields) {
            // Skips computed properties and read-only fields. Fields of a registered base are in
            // the same list, so they are copied as well.
            if (!f.copied || !f.set) continue;
            Value v = f.get(*src);
            Remap(v, map);
            f.set(*dst, v);
        }
    return root;
}

// Position and rotation are set before Activate, so SetUp and OnActivate already see the object in
// its place. On failure the message is logged and kept in errors_, and null is returned.
GameObject* World::Spawn(const std::string& templateName, Vec3 position, Quat rotation, Transform* parent) {
    LoadResult r;
    GameObject* proto = templates_->Get(templateName, r);
    if (!proto) {
        // A clean result without a prototype means the name is unknown; otherwise the template's
        // own load errors are reported.
        std::string why = r.ok() ? fmt::format("spawn: unknown template \"{}\"", templateName) : r.Format();
        spdlog::error("{}", why);
        errors_.push_back(why);
        return nullptr;
    }
    GameObject* o = CopyTree(*proto, parent, false);
    o->transform().SetPosition(position);
    o->transform().SetRotation(rotation);
    if (!constructing_ && o->activeInHierarchy_) Activate({o});
    return o;
}

GameObject* World::Spawn(const std::string& templateName, Transform* parent) {
    LoadResult r;
    GameObject* proto = templates_->Get(templateName, r);
    if (!proto) return Spawn(templateName, {}, {}, parent);  // reports the error
    // Keeps the local position, rotation and scale stored in the template.
    GameObject* o = CopyTree(*proto, parent, false);
    if (!constructing_ && o->activeInHierarchy_) Activate({o});
    return o;
}

// Copies the original's field values as they are now, not those of a template it came from. The
// new components have run no hooks yet, so they go through SetUp and Start themselves.
GameObject* World::Instantiate(const GameObject& original, Vec3 position, Quat rotation, Transform* parent) {
    GameObject* o = CopyTree(original, parent, false);
    o->transform().SetPosition(position);
    o->transform().SetRotation(rotation);
    if (!constructing_ && o->activeInHierarchy_) Activate({o});
    return o;
}

// ---- activation ------------------------------------------------------------------------

void World::ActivateComponent(Component& c) {
    // activeNotified_ pairs the hooks: each OnActivate is followed by at most one OnDeactivate
    // before the next. It is set before the hook runs, so a nested call does nothing.
    if (c.activeNotified_ || !c.enabled_ || c.removed_) return;
    c.activeNotified_ = true;
    c.OnActivate();
    // Start is left to RunPendingStarts. Switching off and on before then queues the component
    // twice, which is harmless because started_ is checked there.
    if (!c.started_) startQueue_.push_back(c.handle_);
}

void World::DeactivateComponent(Component& c) {
    if (!c.activeNotified_) return;
    c.activeNotified_ = false;
    c.OnDeactivate();
}

// The handle is copied first because `c` may be gone once SetUp returns. setUpDone_ is set before
// the call, so SetUp runs once even if it causes another activation, and later activations go
// straight to OnActivate.
void World::SetUpAndActivate(Component& c) {
    Handle h = c.handle_;
    if (!c.setUpDone_) {
        c.setUpDone_ = true;
        c.SetUp();
    }
    // Set-up may have deactivated, disabled or removed it.
    if (components_.Get(h) && c.isActiveAndEnabled()) ActivateComponent(c);
}

// Goes over the trees once per name in executionOrder and once more for the rest. With the order
// {A, B}, the A components of all roots are set up first, then the B ones, then the others in
// pre-order. Derived types count as their base, and setUpDone_ keeps a component from being
// handled in two passes. Objects made by the hooks are not in the list taken here.
void World::Activate(const std::vector<GameObject*>& roots) {
    std::vector<Handle> objects;  // pre-order = creation order within each built tree
    for (GameObject* r : roots)
        if (r) r->VisitTree(false, [&](const GameObject& o) { objects.push_back(o.handle_); return true; });
    auto run = [&](auto&& wanted) {
        for (Handle h : objects) {
            GameObject* o = objects_.Get(h);
            if (!o) continue;
            // Indexed, with the size read each time, because SetUp may attach components and make
            // the vector reallocate.
            for (std::size_t k = 0; k < o->components_.size(); ++k) {
                Component* c = o->components_[k].get();
                if (c == o->transform_ || c->setUpDone_ || c->removed_ || !wanted(*c)) continue;
                // A hook may have switched the object off meanwhile. Its remaining components are
                // left alone, and RefreshActiveTree sets them up when the object becomes active.
                if (!o->activeInHierarchy_) break;
                SetUpAndActivate(*c);
                // The hook may have destroyed the object, in which case `o` must not be read
                // again.
                if (!objects_.Get(h)) break;
            }
        }
    };
    for (const std::string& first : project_.executionOrder) {
        const TypeDesc* d = Types().Find(first);
        if (d) run([&](const Component& c) { return c.type_->IsA(d->type); });
    }
    run([](const Component&) { return true; });
}

// Brings the cached activeInHierarchy_ flags below `top` in line with activeSelf_ and the parent.
// Outside a build the flags of the whole tree are settled before the first hook runs, so hooks see
// a consistent hierarchy. Objects that stopped are told before objects that became active.
void World::RefreshActiveTree(GameObject& top) {
    if (constructing_ || top.prototype_) {
        // Build time: only the cached flags; hooks run when the tree is activated.
        std::function<void(GameObject&, bool)> set = [&](GameObject& o, bool parentActive) {
            o.activeInHierarchy_ = parentActive && o.activeSelf_;
            for (const ObjectRef& c : o.transform_->children_)
                if (GameObject* co = c.get()) set(*co, o.activeInHierarchy_);
        };
        Transform* p = top.transform_->parent();
        set(top, p ? p->gameObject().activeInHierarchy_ : true);
        return;
    }
    std::vector<Handle> became, stopped;
    std::function<void(GameObject&, bool)> walk = [&](GameObject& o, bool parentActive) {
        // A child with activeSelf_ on under an inactive parent is still inactive. Objects whose
        // result does not change get no hook.
        bool now = parentActive && o.activeSelf_;
        if (now != o.activeInHierarchy_) (now ? became : stopped).push_back(o.handle_);
        o.activeInHierarchy_ = now;
        for (const ObjectRef& c : o.transform_->children_)
            if (GameObject* co = c.get()) walk(*co, now);
    };
    Transform* p = top.transform_->parent();
    walk(top, p ? p->gameObject().activeInHierarchy_ : true);
    for (Handle h : stopped)
        if (GameObject* o = objects_.Get(h))
            for (std::size_t k = 0; k < o->components_.size(); ++k) {
                Component& c = *o->components_[k];
                DeactivateComponent(c);
                sequences_->StopOwner(c.handle_);  // deactivation ends sequences, not delayed calls
            }
    for (Handle h : became) {
        GameObject* o = objects_.Get(h);
        if (!o) continue;
        for (std::size_t k = 0; k < o->components_.size(); ++k) {
            Component* c = o->components_[k].get();
            if (c == o->transform_ || c->removed_) continue;
            // An earlier hook in this pass may have switched the object off again.
            if (!o->activeInHierarchy_) break;
            SetUpAndActivate(*c);
            if (!objects_.Get(h)) break;
        }
    }
}

// The component stops working at once, but OnDestroy and the freeing wait for FlushDestroys, so a
// stage that is running can still read its flags.
void World::RemoveComponentNow(Component& c) {
    DeactivateComponent(c);
    c.removed_ = true;
    NoteStageGone(c);
    sequences_->StopOwner(c.handle_);
    invokes_->CancelOwner(c.handle_);
    removedComponents_.push_back(c.handle_);
}

// ---- destruction ----------------------------------------------------------------------------

void World::Destroy(GameObject* o, float delay) {
    if (!o || o->prototype_) return;
    // Without a delay the tree is marked now and the remaining stages of this frame skip it. A
    // delayed object keeps running: Destroy with delay 2 at time 10 is due at 12. Both kinds go
    // through the queue.
    if (delay <= 0) MarkDying(*o);
    pendingDestroy_.push_back({o->handle_, time_.time + std::max(0.0f, delay)});
}

// The mark is put on each component as well, since the stage loop reads component flags and not
// the object's.
void World::MarkDying(GameObject& top) {
    top.VisitTree(true, [](const GameObject& o) {
        auto& m = const_cast<GameObject&>(o);
        m.destroying_ = true;
        for (auto& c : m.components_) c->dying_ = true;
        return true;
    });
}

// Works in separate rounds: OnDeactivate for the whole tree, then OnDestroy, then the freeing. A
// hook can therefore still reach other parts of the tree that is going. Raw pointers serve until
// the first hook, handles after it.
void World::DestroyNow(GameObject& top) {
    std::vector<GameObject*> tree;
    top.VisitTree(true, [&](const GameObject& o) { tree.push_back(const_cast<GameObject*>(&o)); return true; });
    for (GameObject* o : tree) o->destroying_ = true;
    std::vector<Handle> handles;
    for (GameObject* o : tree) handles.push_back(o->handle_);
    for (Handle h : handles)
        if (GameObject* o = objects_.Get(h))
            for (std::size_t k = 0; k < o->components_.size(); ++k) DeactivateComponent(*o->components_[k]);
    for (Handle h : handles)
        if (GameObject* o = objects_.Get(h))
            for (std::size_t k = 0; k < o->components_.size(); ++k) {
                Component& c = *o->components_[k];
                // A component that was never set up gets no OnDestroy, so the hook can rely on
                // SetUp having run.
                if (c.setUpDone_ && &c != o->transform_) c.OnDestroy();
            }
    // A hook may have ended `top` through a nested call, which has then done the rest.
    if (!objects_.Get(top.handle_)) return;
    if (Transform* p = top.transform_->parent()) std::erase(p->children_, ObjectRef(&top));
    // The handles are in pre-order, so going backwards frees children before their parents.
    for (auto it = handles.rbegin(); it != handles.rend(); ++it) {
        GameObject* o = objects_.Get(*it);
        if (!o) continue;
        for (auto& c : o->components_) {
            sequences_->StopOwner(c->handle_);
            invokes_->CancelOwner(c->handle_);
            components_.Remove(c->handle_);
            // Has to come before the object is removed, because the component is still read here.
            NoteStageGone(*c);
        }
        objects_.Remove(*it);  // frees the object and its components
        // The order lists keep the dead handle for now, so indices do not shift under a visit in
        // progress; Compact drops it later.
        ++orderDirty_;
    }
}

void World::FlushDestroys() {
    // Removed components first (their objects may live on), then due object destroys;
    // destroys requested by OnDestroy hooks of this flush are handled in the same flush.
    while (!removedComponents_.empty()) {
        // The batch is moved out because OnDestroy may remove further components; those form the
        // next round of the loop.
        auto removed = std::move(removedComponents_);
        removedComponents_.clear();
        for (Handle h : removed) {
            Component* c = components_.Get(h);
            // The component may already have gone together with its object.
            if (!c) continue;
            GameObject& o = *c->object_;
            if (c->setUpDone_) c->OnDestroy();
            components_.Remove(h);
            std::erase_if(o.components_, [&](const std::unique_ptr<Component>& p) { return p.get() == c; });
        }
    }
    // Each round takes what is due, including destroys requested by the round before. The limit of
    // 64 stops hooks that keep making and destroying objects from hanging the frame; what is left
    // waits for the next flush.
    for (int guard = 0; guard < 64; ++guard) {
        std::vector<Handle> due;
        std::vector<PendingDestroy> later;
        for (const auto& p : pendingDestroy_) {
            // The small tolerance keeps rounding from delaying a destroy by a frame. A request
            // without delay carries the current time and is due at once.
            if (p.at <= time_.time + 1e-9) due.push_back(p.object);
            else later.push_back(p);
        }
        pendingDestroy_ = std::move(later);
        if (due.empty()) break;
        for (Handle h : due)
            if (GameObject* o = objects_.Get(h)) {
                MarkDying(*o);
                DestroyNow(*o);
            }
    }
}

// Applies to the whole tree, even when called on a child, since a child cannot outlive its root.
void World::KeepAcrossScenes(GameObject& o) {
    GameObject& root = o.transform().root().gameObject();
    if (root.persistent_ || root.prototype_) return;
    std::vector<Handle> moved;
    root.VisitTree(true, [&](const GameObject& x) {
        const_cast<GameObject&>(x).persistent_ = true;
        moved.push_back(x.handle_);
        return true;
    });
    for (Handle& h : sceneOrder_)
        if (std::find(moved.begin(), moved.end(), h) != moved.end()) {
            h = Handle{};  // keeps indices stable for a visit in progress
            ++orderDirty_;
        }
    for (Handle h : moved) persistentOrder_.push_back(h);
    // The tree moves from the scene part of the stage lists to the long-lived part, which the
    // incremental update does not handle.
    stageListsDirty_ = true;
    // Puts the newcomers among the long-lived objects by creation number. Handles that no longer
    // resolve count as 0 and gather at the front until Compact removes them.
    std::stable_sort(persistentOrder_.begin(), persistentOrder_.end(), [&](Handle a, Handle b) {
        GameObject* x = objects_.Get(a);
        GameObject* y = objects_.Get(b);
        return (x ? x->order_ : 0) < (y ? y->order_ : 0);
    });
}

// Returns at once when nothing has died or moved. It shifts indices, so it must not run during a
// visit of the order lists.
void World::Compact() {
    if (!orderDirty_) return;
    auto dead = [&](Handle h) { return !objects_.Get(h); };
    std::erase_if(sceneOrder_, dead);
    std::erase_if(persistentOrder_, dead);
    orderDirty_ = 0;
}

// ---- finding -----------------------------------------------------------------------------------

void World::ForEachObject(bool includeInactive, const std::function<void(GameObject&)>& f) const {
    for (const std::vector<Handle>* list : {&sceneOrder_, &persistentOrder_}) {
        // The size is taken once, so objects made by `f` are not visited. Indexing survives a
        // reallocation, and the second bound covers a list that shrinks.
        std::size_t n = list->size();
        for (std::size_t i = 0; i < n && i < list->size(); ++i) {
            GameObject* o = objects_.Get((*list)[i]);
            if (o && (includeInactive || o->activeInHierarchy_)) f(*o);
        }
    }
}

std::vector<GameObject*> World::Roots() const {
    std::vector<GameObject*> out;
    ForEachObject(true, [&](GameObject& o) {
        if (!o.transform_->parent_.get()) out.push_back(&o);
    });
    return out;
}

// The tag lookups walk the visiting lists themselves, in ForEachObject's order, and stop at
// the first match where one is enough: the ball's blow on an officer lists every officer by
// tag, and a call through std::function per object was most of that walk.
GameObject* World::FindWithTag(std::string_view tag) const {
    for (const std::vector<Handle>* list : {&sceneOrder_, &persistentOrder_})
        for (Handle h : *list)
            if (GameObject* o = objects_.Get(h); o && o->activeInHierarchy_ && o->tag == tag) return o;
    return nullptr;
}

std::vector<GameObject*> World::FindAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (const std::vector<Handle>* list : {&sceneOrder_, &persistentOrder_})
        for (Handle h : *list)
            if (GameObject* o = objects_.Get(h); o && o->activeInHierarchy_ && o->tag == tag) out.push_back(o);
    return out;
}

GameObject* World::Find(std::string_view name) const {
    GameObject* found = nullptr;
    // Keeps the first match in visiting order among active objects; the walk itself still runs to
    // the end.
    ForEachObject(false, [&](GameObject& o) { if (!found && o.name == name) found = &o; });
    return found;
}

GameObject* World::FindPath(std::string_view path) const {
    if (path.empty()) return nullptr;
    auto slash = path.find('/');
    // The first part is matched among the roots and the rest is left to Transform::Find. For
    // "Level[1]/Door" the second root named Level is taken and "Door" is looked up below it; if
    // that fails, no other root is tried.
    auto [name, index] = SplitPathPart(path.substr(0, slash));
    int seen = 0;
    for (GameObject* r : Roots())
        if (r->name == name && seen++ == index) {
            if (slash == std::string_view::npos) return r;
            Transform* t = r->transform().Find(path.substr(slash + 1));
            return t ? &t->gameObject() : nullptr;
        }
    return nullptr;
}

// Collects the parts from the object up to its root and joins them in reverse. An index is written
// when earlier siblings share the name: the first Coin is "Coin", the third is "Coin[2]". FindPath
// counts roots the same way.
std::string World::PathOf(const GameObject& o) const {
    std::vector<std::string> parts;
    for (const GameObject* at = &o; at;) {
        Transform* p = at->transform_->parent();
        int index = 0;
        if (p) {
            for (const ObjectRef& c : p->children_) {
                GameObject* s = c.get();
                if (s == at) break;
                if (s && s->name == at->name) ++index;
            }
        } else if (!at->prototype_) {
            // The roots of that name before it in visiting order, as Roots() lists them;
            // walked in place (names first), since recipes ask this for every piece they make.
            bool reached = false;
            for (const std::vector<Handle>* list : {&sceneOrder_, &persistentOrder_}) {
                for (std::size_t i = 0; i < list->size() && !reached; ++i) {
                    const GameObject* s = objects_.Get((*list)[i]);
                    if (s == at) reached = true;
                    else if (s && s->name == at->name && !s->transform_->parent_.get()) ++index;
                }
                if (reached) break;
            }
        }
        parts.push_back(index ? fmt::format("{}[{}]", at->name, index) : at->name);
        at = p ? &p->gameObject() : nullptr;
    }
    std::string out;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (!out.empty()) out += '/';
        out += *it;
    }
    return out;
}

// ---- scenes -----------------------------------------------------------------------------------

bool World::LoadScene(const std::string& name) {
    // Records a request and nothing more: the change happens near the end of RunFrame, and a later
    // request in the same frame replaces this one. True means accepted, not loaded.
    if (project_.SceneIndex(name) < 0) {
        std::string why = fmt::format("load scene: \"{}\" is not in the build list", name);
        spdlog::error("{}", why);
        errors_.push_back(why);
        return false;
    }
    pendingScene_ = name;
    return true;
}

bool World::LoadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= int(project_.scenes.size())) {
        std::string why = fmt::format("load scene: build index {} out of range 0..{}", buildIndex, int(project_.scenes.size()) - 1);
        spdlog::error("{}", why);
        errors_.push_back(why);
        return false;
    }
    return LoadScene(project_.scenes[std::size_t(buildIndex)]);
}

// Changes the scene during the call, so it must not be called from a component hook: the old
// objects are freed while a stage may still hold pointers to them. A request that was waiting is
// dropped.
LoadResult World::LoadSceneNow(const std::string& name) {
    LoadResult r;
    if (project_.SceneIndex(name) < 0) {
        r.errors.push_back({"project.json", "-", "scenes", fmt::format("unknown scene \"{}\" (not in the build list)", name)});
        return r;
    }
    pendingScene_.reset();
    ChangeScene(name, &r);
    return r;
}

// The new scene is built beside the old one, and the old one goes only once the build has
// succeeded. Errors end up in errors_ as well as in `result` when one is given.
void World::ChangeScene(const std::string& name, LoadResult* result) {
    LoadResult local;
    LoadResult& r = result ? *result : local;
    std::string label = "scenes/" + name + ".json";
    nlohmann::json doc;
    r = ReadJsonFile(project_.ScenePath(name), label, doc);
    std::vector<GameObject*> roots;
    if (r.ok()) r = BuildScene(*this, label, doc, roots);
    if (!r.ok()) {
        // The scene in play stays: a broken file never leaves half a scene.
        spdlog::error("{}", r.Format());
        for (const auto& e : r.errors) errors_.push_back(e.Format());
        return;
    }
    for (auto& s : subsystems_) s->SceneUnloading(*this);
    // The new roots already stand in the order lists next to the old ones, so they have to be told
    // apart before the old scene is destroyed.
    std::vector<Handle> fresh;
    for (GameObject* o : roots) fresh.push_back(o->handle_);
    // By handle: hooks run while the old scene goes may move or end other objects.
    std::vector<Handle> oldRoots;
    for (GameObject* o : Roots())
        if (!o->persistent_ && std::find(fresh.begin(), fresh.end(), o->handle_) == fresh.end()) oldRoots.push_back(o->handle_);
    // Looked at again because a hook may meanwhile have destroyed this root or made it long-lived.
    for (Handle h : oldRoots)
        if (GameObject* o = objects_.Get(h); o && !o->persistent_) DestroyNow(*o);
    std::erase_if(pendingDestroy_, [&](const PendingDestroy& p) { return !objects_.Get(p.object); });
    Compact();
    activeScene_ = name;
    scenesLoaded_.push_back(name);
    // Comes after the old scene has gone, so that SetUp hooks searching by name or tag do not find
    // its objects. Subsystems hear of the new scene once these hooks have run.
    Activate(roots);
    for (auto& s : subsystems_) s->SceneLoaded(*this);
    if (checkpointPreferences) checkpointPreferences();
}

// ---- the frame -------------------------------------------------------------------------------

void World::RunPendingStarts() {
    // Start may activate further components, which join startQueue_. The batch is moved out so
    // they do not disturb the loop, and they are started before this method returns.
    while (!startQueue_.empty()) {
        std::vector<Handle> queue = std::move(startQueue_);
        startQueue_.clear();
        for (Handle h : queue) {
            Component* c = components_.Get(h);
            // Not running now: it is queued again when it next becomes active.
            if (!c || c->started_ || !c->isActiveAndEnabled() || c->object_->destroying_) continue;
            c->started_ = true;
            c->Start();
        }
    }
}

// Fills the three lists (0 physics step, 1 update, 2 late update) with the scene's components
// first and the long-lived ones after them. stageSceneEnd_ holds the border: with five scene
// components and two long-lived ones that have Update, list 1 has seven entries and its border is
// 5.
void World::RebuildStageLists() {
    for (auto& l : stageLists_) l.clear();
    stageMade_.clear();
    stageGone_.clear();
    for (const std::vector<Handle>* list : {&sceneOrder_, &persistentOrder_}) {
        if (list == &persistentOrder_)
            for (int k = 0; k < 3; ++k) stageSceneEnd_[k] = stageLists_[k].size();
        for (Handle h : *list)
            if (GameObject* o = objects_.Get(h))
                for (std::size_t k = 1; k < o->components_.size(); ++k) {  // 0 is the transform
                    Component* c = o->components_[k].get();
                    if (c->removed_) continue;
                    std::uint32_t hooks = c->type_->hooks;
                    if (hooks & kHookPhysicsStep) stageLists_[0].push_back(c);
                    if (hooks & kHookUpdate) stageLists_[1].push_back(c);
                    if (hooks & kHookLateUpdate) stageLists_[2].push_back(c);
                }
    }
    stageListsDirty_ = false;
}

namespace {
/// Changes between two stages beyond which walking every object is cheaper (a scene load).
constexpr std::size_t kMaxStageEdits = 512;
constexpr std::uint32_t kStageHooks = kHookPhysicsStep | kHookUpdate | kHookLateUpdate;
}  // namespace

// Keeps just the handle; the components are read when the lists are updated, so those attached in
// between are included. Once a rebuild is due, notes are pointless because it reads everything
// afresh.
void World::NoteStageObject(const GameObject& o) {
    if (stageListsDirty_) return;
    if (stageMade_.size() + stageGone_.size() >= kMaxStageEdits) {
        stageListsDirty_ = true;
        return;
    }
    stageMade_.push_back(o.handle_);
}

// Components without a stage hook and transforms are not in the lists, so they need no note. Reads
// c.object_, so the object must still exist.
void World::NoteStageGone(const Component& c) {
    if (stageListsDirty_ || !(c.type_->hooks & kStageHooks) || &c == c.object_->transform_) return;
    if (stageMade_.size() + stageGone_.size() >= kMaxStageEdits) {
        stageListsDirty_ = true;
        return;
    }
    stageGone_.push_back(&c);
}

// Gives the lists the content a rebuild would, touching just the noted changes. Removals must come
// first: done later, they could drop a new component that sits at a freed address.
void World::UpdateStageLists() {
    if (stageListsDirty_) {
        RebuildStageLists();
        return;
    }
    if (!stageGone_.empty()) {
        // Compared as addresses only: a freed component is never read. A new component that
        // took a freed one's address is not listed yet (it is added below).
        const std::less<const Component*> before;
        std::sort(stageGone_.begin(), stageGone_.end(), before);
        for (int k = 0; k < 3; ++k) {
            std::vector<Component*>& list = stageLists_[k];
            std::size_t out = 0, sceneEnd = 0;
            for (std::size_t i = 0; i < list.size(); ++i) {
                if (std::binary_search(stageGone_.begin(), stageGone_.end(), list[i], before)) continue;
                // Counts the survivors of the scene part to find its new border. With six entries,
                // a border of 4 and entries 1 and 5 gone, four remain and the border becomes 3.
                if (i < stageSceneEnd_[k]) ++sceneEnd;
                list[out++] = list[i];
            }
            list.resize(out);
            stageSceneEnd_[k] = sceneEnd;
        }
        stageGone_.clear();
    }
    if (!stageMade_.empty()) {
        // After every listed object in its order list: its components go at the end of the
        // scene part or of the long-lived part, as a rebuild would put them.
        std::vector<Component*> scene[3];
        for (Handle h : stageMade_) {
            GameObject* o = objects_.Get(h);
            // Made and destroyed between two stages, so it was never listed.
            if (!o) continue;
            for (std::size_t k = 1; k < o->components_.size(); ++k) {  // 0 is the transform
                Component* c = o->components_[k].get();
                if (c->removed_) continue;
                const std::uint32_t hooks = c->type_->hooks;
                for (int l = 0; l < 3; ++l) {
                    if (!(hooks & (l == 0 ? kHookPhysicsStep : l == 1 ? kHookUpdate : kHookLateUpdate))) continue;
                    // Long-lived components go to the end of the list, which leaves the border
                    // where it was. Scene components are gathered and inserted at the border in
                    // one go, so the long-lived tail is moved once.
                    if (o->persistent_) stageLists_[l].push_back(c);
                    else scene[l].push_back(c);
                }
            }
        }
        for (int l = 0; l < 3; ++l) {
            if (scene[l].empty()) continue;
            auto at = stageLists_[l].begin() + std::ptrdiff_t(stageSceneEnd_[l]);
            stageLists_[l].insert(at, scene[l].begin(), scene[l].end());
            stageSceneEnd_[l] += scene[l].size();
        }
        stageMade_.clear();
    }
}

// `hook` has to be a single HookBits value, since it selects one list. Objects made by `f` are
// just noted and do not change the list being walked.
template <class F>
void World::ForEachRunningComponent(std::uint32_t hook, F&& f) {
    // Components are freed only at the end of the frame, so the list's pointers stay valid
    // for the stage; things created during the stage join at the next one.
    if (stageListsDirty_ || !stageMade_.empty() || !stageGone_.empty()) UpdateStageLists();
    const std::vector<Component*>& list = stageLists_[hook == kHookPhysicsStep ? 0 : hook == kHookUpdate ? 1 : 2];
    // activeNotified_ is "enabled, not removed and the object active in the hierarchy";
    // reading only the component's own flags keeps this loop off the objects' cache lines.
    for (Component* c : list) {
        // The flags are read as each component is reached, so one that was switched off or marked
        // dying earlier in the same stage is skipped. One without its Start waits for
        // RunPendingStarts.
        if (!c->activeNotified_ || !c->started_ || c->dying_) continue;
        f(*c);
    }
}

void World::RunFrame(double realSeconds, bool render) {
    FrameTime& t = time_;
    t.inFrame = true;
    // With maximumDeltaTime 0.1, a stall of 2 seconds counts as 0.1, and a negative duration
    // counts as 0. The unscaled clock loses the excess too.
    const float real = float(std::clamp(realSeconds, 0.0, double(t.maximumDeltaTime)));
    t.unscaledDeltaTime = real;
    t.unscaledTime += real;
    deviceClock_.Advance(real);
    // While the engine is paused (window focus lost) no game code runs and no game time passes.
    t.deltaTime = t.paused ? 0.0f : real * std::max(0.0f, t.timeScale);
    // With 0.02 real seconds and a timeScale of 0.5, game time moves by 0.01. While paused it
    // stands still, although unscaledTime has already moved on.
    t.time += t.deltaTime;

    // 1. Outside-service callbacks (ads, social SDK), on the main thread.
    for (auto& s : subsystems_) s->PumpServices(*this);
    // 2. Input and UI events.
    for (auto& s : subsystems_) s->HandleInput(*this);

    if (!t.paused) {
        // 3. Fixed steps of fixedDeltaTime game seconds: physics-step hooks, the simulation
        //    step, then collision and trigger dispatch. At most maxFixedStepsPerFrame; game
        //    time beyond that is dropped so a stall does not snowball.
        fixedAccumulator_ += t.deltaTime;
        // deltaTime holds the fixed step while fixed-step code runs, so the frame's own value is
        // saved and put back after each step.
        const float frameDelta = t.deltaTime;
        int steps = 0;
        // The tolerance keeps rounding in the running sum from holding back a step that is due.
        // With steps of 0.02 and 0.05 accumulated, two steps run and 0.01 carries over to the next
        // frame.
        while (fixedAccumulator_ >= double(t.fixedDeltaTime) - 1e-7 && steps < t.maxFixedStepsPerFrame) {
            fixedAccumulator_ -= t.fixedDeltaTime;
            ++steps;
            // Repeated for each step, so what the previous step made active gets its Start before
            // its first PhysicsStep.
            RunPendingStarts();
            t.inFixedStep = true;
            t.deltaTime = t.fixedDeltaTime;
            ForEachRunningComponent(kHookPhysicsStep, [](Component& c) { c.PhysicsStep(); });
            for (auto& s : subsystems_) s->FixedStep(*this, t.fixedDeltaTime);
            t.fixedTime += t.fixedDeltaTime;
            t.inFixedStep = false;
            t.deltaTime = frameDelta;
        }
        // Reached when the step limit ended the loop. Whole steps are dropped and the fraction is
        // kept: 0.07 left over with steps of 0.02 becomes 0.01.
        if (fixedAccumulator_ >= t.fixedDeltaTime) fixedAccumulator_ = std::fmod(fixedAccumulator_, double(t.fixedDeltaTime));

        // 4. Frame steps (start hooks first for components that have not started).
        RunPendingStarts();
        ForEachRunningComponent(kHookUpdate, [](Component& c) { c.Update(); });
        // 5. Resumable sequences, then delayed calls, that are due.
        sequences_->RunDue();
        invokes_->RunDue(errors_);
        // 6. Navigation agents move their transforms.
        for (auto& s : subsystems_) s->UpdateAgents(*this, t.deltaTime);
        // 7. Late frame steps.
        ForEachRunningComponent(kHookLateUpdate, [](Component& c) { c.LateUpdate(); });
        // 8. Deferred destroys, then a requested scene change.
        FlushDestroys();
        Compact();
        if (pendingScene_) {
            // Copied and cleared before the change, so a LoadScene call from a hook during it is
            // kept for the next frame and not wiped.
            std::string next = *pendingScene_;
            pendingScene_.reset();
            ChangeScene(next, nullptr);
        }
    }
    // 9. Preferences write-through: this frame's changes in one transaction.
    if (commitPreferences) commitPreferences();
    // Paused frames are counted too.
    ++t.frameCount;
    t.inFrame = false;
    // 10. Drawing (headless only when a picture is wanted).
    if (render)
        for (auto& s : subsystems_) s->Render(*this);
}

// Runs once; the flag is set first, so an OnQuit hook that calls Quit again has no effect. Nothing
// is destroyed here. Preferences are committed after the hooks, so what the hooks store is
// included, and then checkpointed.
void World::Quit() {
    if (quitDone_) return;
    quitDone_ = true;
    ForEachObject(false, [](GameObject& o) {
        for (std::size_t k = 1; k < o.components_.size(); ++k) {
            Component* c = o.components_[k].get();
            if (c->enabled_ && !c->removed_) c->OnQuit();
        }
    });
    if (commitPreferences) commitPreferences();
    if (checkpointPreferences) checkpointPreferences();
}

// ---- state digest ----------------------------------------------------------------------------

namespace {

struct Fnv {
    std::uint64_t h = 1469598103934665603ULL;
    void Bytes(const void* p, std::size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ULL;
    }
    // The length goes in first, so "ab" then "c" hashes differently from "a" then "bc".
    void Str(std::string_view s) { U64(s.size()); Bytes(s.data(), s.size()); }
    void U64(std::uint64_t v) { Bytes(&v, sizeof v); }
    void F32(float f) {
        if (f == 0.0f) f = 0.0f;  // -0 and +0 hash alike
        std::uint32_t u;
        std::memcpy(&u, &f, 4);
        Bytes(&u, 4);
    }
    void V(const Value& v) {
        // The kind goes in first, so an Int 0 and a false Bool do not hash alike.
        U64(std::uint64_t(v.kind));
        switch (v.kind) {
            case Value::Kind::None: break;
            case Value::Kind::Bool: U64(v.b); break;
            case Value::Kind::Int: U64(std::uint64_t(v.i)); break;
            // Hashed at float width, the width float fields are stored in.
            case Value::Kind::Float: F32(float(v.f)); break;
            case Value::Kind::String: Str(v.s); break;
            case Value::Kind::Vec2:
            case Value::Kind::Vec3: F32(v.v.x); F32(v.v.y); F32(v.v.z); break;
            case Value::Kind::Color: F32(v.c.r); F32(v.c.g); F32(v.c.b); F32(v.c.a); break;
            // A reference to something that is gone hashes like an empty one, so a stale handle
            // does not change the digest.
            case Value::Kind::Object: U64(ResolveObject(v.ref) ? v.ref.Packed() : 0); break;
            case Value::Kind::Component: U64(ResolveComponent(v.ref) ? v.ref.Packed() : 0); break;
            case Value::Kind::List: U64(v.list.size()); for (const auto& e : v.list) V(e); break;
        }
    }
};

}  // namespace

// Digests the scene name and each listed object, inactive ones included, in visiting order.
// Computed properties count as well as plain fields. References go in as raw handles, so digests
// of two runs match only if both made their objects in the same way and order.
std::uint64_t World::StateHash() const {
    Fnv f;
    f.Str(activeScene_);
    ForEachObject(true, [&](GameObject& o) {
        f.Str(o.name);
        f.Str(o.tag);
        f.U64(std::uint64_t(o.layer_));
        f.U64(o.activeSelf_);
        Vec3 p = o.transform().position(), s = o.transform().lossyScale();
        Quat q = o.transform().rotation();
        for (float x : {p.x, p.y, p.z, q.x, q.y, q.z, q.w, s.x, s.y, s.z}) f.F32(x);
        // Starts after the transform, whose position, rotation and scale have gone in above.
        for (std::size_t k = 1; k < o.components_.size(); ++k) {
            const Component& c = *o.components_[k];
            f.Str(c.type_->name);
            f.U64(c.enabled_);
            for (const FieldDesc& fd : c.type_->fields) f.V(fd.get(c));
        }
    });
    return f.h;
}

}  // namespace engine
