#pragma once
// A World with physics, built from a scene written as JSON into a temporary content folder,
// stepped in frames of 0.02 s (one physics step each), and a probe component that records
// the collision and trigger hooks it hears.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/PhysicsSubsystem.h"
#include "engine/physics/Rigidbody.h"

namespace physics_test {

/// One hook a ContactProbe heard.
struct Heard {
    std::string listener;  ///< the probe's object
    std::string hook;      ///< "CollisionEnter", "TriggerExit", ...
    std::string other;     ///< the other collider's object
    engine::Vec3 relativeVelocity;
    std::vector<engine::ContactPoint> contacts;
    std::uint32_t step = 0;  ///< physics steps taken when heard
};

inline std::vector<Heard>& HeardLog() {
    static std::vector<Heard> log;
    return log;
}

class ContactProbe : public engine::Component {
public:
    /// Runs after each hook is logged: a test's way to act inside dispatch.
    static inline std::function<void(ContactProbe&, const Heard&)> action;

    void OnCollisionEnter(const engine::Collision& c) override { Log("CollisionEnter", c); }
    void OnCollisionStay(const engine::Collision& c) override { Log("CollisionStay", c); }
    void OnCollisionExit(const engine::Collision& c) override { Log("CollisionExit", c); }
    void OnTriggerEnter(engine::Collider& c) override { Log("TriggerEnter", c); }
    void OnTriggerStay(engine::Collider& c) override { Log("TriggerStay", c); }
    void OnTriggerExit(engine::Collider& c) override { Log("TriggerExit", c); }

    static void Describe(engine::TypeInfo<ContactProbe>&) {}

private:
    std::uint32_t Steps() const {
        auto* p = gameObject().world().Get<engine::PhysicsSubsystem>();
        return p ? p->stepCount() : 0;
    }
    void Log(const char* hook, const engine::Collision& c) {
        // The other object must be readable in the hook (it may be on its way out).
        engine::GameObject* o = c.gameObject.get();
        ASSERT_NE(o, nullptr) << hook;
        ASSERT_NE(c.collider, nullptr) << hook;
        // The other side is the collider's object, or the body above it for a child collider.
        bool above = false;
        for (engine::Transform* t = &c.collider->gameObject().transform(); t && !above; t = t->parent())
            above = &t->gameObject() == o;
        EXPECT_TRUE(above) << hook << ": " << o->name << " is not " << c.collider->gameObject().name << " nor above it";
        Emit({gameObject().name, hook, o->name, c.relativeVelocity, c.contacts, Steps()});
    }
    void Log(const char* hook, engine::Collider& c) {
        Emit({gameObject().name, hook, c.gameObject().name, {}, {}, Steps()});
    }
    void Emit(Heard h) {
        HeardLog().push_back(h);
        if (action) action(*this, HeardLog().back());
    }
};

class SceneFixture : public ::testing::Test {
public:
    std::filesystem::path dir;
    std::unique_ptr<engine::World> world;
    static constexpr double kFrame = 0.02;  ///< one physics step per frame
    /// Runs on the new world before the scene loads (other subsystems to install).
    std::function<void(engine::World&)> beforeLoad;

    void SetUp() override {
        engine::RegisterPhysicsComponents();
        engine::Types().Register<ContactProbe>("ContactProbe");
        HeardLog().clear();
        ContactProbe::action = nullptr;
        char tmpl[] = "/tmp/chainbreak-physics-XXXXXX";
        dir = mkdtemp(tmpl);
        std::filesystem::create_directories(dir / "scenes");
        std::filesystem::create_directories(dir / "templates");
    }
    void TearDown() override {
        ContactProbe::action = nullptr;
        world.reset();
        std::filesystem::remove_all(dir);
    }

    void Write(const std::string& rel, const std::string& text) {
        std::filesystem::create_directories((dir / rel).parent_path());
        std::ofstream(dir / rel) << text;
    }
    void Template(const std::string& name, const nlohmann::json& root) { Write("templates/" + name + ".json", root.dump()); }

    /// Writes project.json (plus `extra` keys), the scene, makes the world, installs the
    /// physics and loads the scene.
    void Open(const nlohmann::json& objects, nlohmann::json extra = nlohmann::json::object()) {
        extra["scenes"] = {"Test"};
        Write("project.json", extra.dump());
        Write("scenes/Test.json", nlohmann::json{{"objects", objects}}.dump());
        engine::Project p;
        auto r = engine::Project::Load(dir, p);
        ASSERT_TRUE(r.ok()) << r.Format();
        world.reset();
        world = std::make_unique<engine::World>(std::move(p));
        engine::InstallPhysics(*world);
        if (beforeLoad) beforeLoad(*world);
        auto t = world->templates().LoadAll();
        ASSERT_TRUE(t.ok()) << t.Format();
        auto l = world->LoadSceneNow("Test");
        ASSERT_TRUE(l.ok()) << l.Format();
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world->RunFrame(kFrame, false);
    }
    engine::PhysicsSubsystem& physics() { return *world->Get<engine::PhysicsSubsystem>(); }
    engine::GameObject* At(const std::string& path) { return world->FindPath(path); }
    template <class T> T* Get(const std::string& path) {
        engine::GameObject* o = At(path);
        return o ? o->GetComponent<T>() : nullptr;
    }
    engine::Vec3 PositionOf(const std::string& path) { return At(path)->transform().position(); }

    /// Hooks heard since the last call whose name is `hook` (all when empty), and forget all.
    static std::vector<Heard> Take(const std::string& hook = {}) {
        std::vector<Heard> out;
        for (const Heard& h : HeardLog())
            if (hook.empty() || h.hook == hook) out.push_back(h);
        HeardLog().clear();
        return out;
    }
    static int Count(const std::vector<Heard>& log, const std::string& listener, const std::string& hook,
                     const std::string& other = {}) {
        int n = 0;
        for (const Heard& h : log) n += h.listener == listener && h.hook == hook && (other.empty() || h.other == other);
        return n;
    }
};

// ---- scene building blocks -------------------------------------------------------------------

inline nlohmann::json V(float x, float y, float z) { return nlohmann::json::array({x, y, z}); }

/// A static 40 × 1 × 40 m slab whose top is at y = 0.
inline nlohmann::json Floor(const std::string& name = "Floor", int layer = 0) {
    return {{"name", name}, {"layer", layer}, {"position", V(0, -0.5f, 0)},
            {"components", {{{"type", "BoxCollider"}, {"size", V(40, 1, 40)}}, {{"type", "ContactProbe"}}}}};
}

/// A dynamic ball of radius 0.5 m at `at`; extra Rigidbody fields from `body`.
inline nlohmann::json Ball(const std::string& name, nlohmann::json at, nlohmann::json body = nlohmann::json::object(),
                           int layer = 0) {
    body["type"] = "Rigidbody";
    return {{"name", name}, {"layer", layer}, {"position", at},
            {"components", {body, {{"type", "SphereCollider"}, {"radius", 0.5}}, {{"type", "ContactProbe"}}}}};
}

}  // namespace physics_test
