#pragma once
// Navigation through scenes: content JSON written to a temporary folder, a World with the
// navigation subsystem installed, scenes loaded and stepped at 0.02 s a frame. Agents,
// obstacles and the level are driven only through components and their registry fields.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshObstacle.h"
#include "engine/nav/NavStatic.h"
#include "engine/nav/NavSubsystem.h"
#include "engine/nav/Navigation.h"

namespace navscene {

using engine::Vec3;
using json = nlohmann::json;

inline json V(Vec3 v) { return json::array({v.x, v.y, v.z}); }

/// A floor slab whose top is at y = 0, spanning [x0, x1] x [z0, z1].
inline json Floor(const std::string& name, float x0, float z0, float x1, float z1) {
    return {{"name", name},
            {"position", V({(x0 + x1) * 0.5f, -0.1f, (z0 + z1) * 0.5f})},
            {"components", json::array({{{"type", "NavStatic"}, {"size", V({x1 - x0, 0.2f, z1 - z0})}}})}};
}

/// A 2 m tall blocker standing on the floor, centred on (x, z), `sizeX` by `sizeZ`.
inline json Wall(const std::string& name, float x, float z, float sizeX, float sizeZ) {
    return {{"name", name},
            {"position", V({x, 1, z})},
            {"components",
             json::array({{{"type", "NavStatic"}, {"walkable", false}, {"size", V({sizeX, 2, sizeZ})}}})}};
}

/// An object with a NavMeshAgent; `fields` are added to the component entry.
inline json Agent(const std::string& name, Vec3 at, json fields = json::object()) {
    json c = {{"type", "NavMeshAgent"}};
    for (auto it = fields.begin(); it != fields.end(); ++it) c[it.key()] = it.value();
    return {{"name", name}, {"position", V(at)}, {"components", json::array({c})}};
}

/// An object on the floor at `at` with a box obstacle of `size` standing on its origin.
inline json Obstacle(const std::string& name, Vec3 at, Vec3 size, json fields = json::object()) {
    json c = {{"type", "NavMeshObstacle"}, {"shape", "Box"}, {"size", V(size)}, {"center", V({0, size.y * 0.5f, 0})}};
    for (auto it = fields.begin(); it != fields.end(); ++it) c[it.key()] = it.value();
    return {{"name", name}, {"position", V(at)}, {"components", json::array({c})}};
}

inline float DistanceXZ(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

class NavSceneFixture : public ::testing::Test {
public:  // the case tables drive the fixture from outside
    std::filesystem::path dir;
    std::unique_ptr<engine::World> world;
    double frameDt = 0.02;

    void SetUp() override {
        engine::RegisterNavigationComponents();
        char tmpl[] = "/tmp/chainbreak-nav-XXXXXX";
        dir = mkdtemp(tmpl);
        std::filesystem::create_directories(dir / "scenes");
        std::filesystem::create_directories(dir / "templates");
    }
    void TearDown() override {
        world.reset();
        std::filesystem::remove_all(dir);
    }
    void Write(const std::string& rel, const std::string& text) {
        std::filesystem::create_directories((dir / rel).parent_path());
        std::ofstream(dir / rel) << text;
    }
    void Scene(const std::string& name, const json& objects) {
        Write("scenes/" + name + ".json", json{{"objects", objects}}.dump(1));
    }
    void Template(const std::string& name, const json& root) { Write("templates/" + name + ".json", root.dump(1)); }
    /// Writes project.json with these scenes, makes the world and installs navigation.
    void Open(std::vector<std::string> scenes, json extra = json::object()) {
        world.reset();
        extra["scenes"] = scenes;
        Write("project.json", extra.dump());
        engine::Project p;
        auto r = engine::Project::Load(dir, p);
        ASSERT_TRUE(r.ok()) << r.Format();
        world = std::make_unique<engine::World>(std::move(p));
        engine::InstallNavigation(*world);
    }
    /// Opens a project of this one scene and loads it; fails the test on content errors.
    void OpenScene(const json& objects, json extra = json::object()) {
        Scene("Level", objects);
        Open({"Level"}, std::move(extra));
        auto r = world->LoadSceneNow("Level");
        ASSERT_TRUE(r.ok()) << r.Format();
    }
    /// Runs up to `frames` frames; `each` (optional) runs after every frame and may return
    /// false to stop early. Returns the number of frames run.
    int Step(int frames, const std::function<bool()>& each = {}) {
        for (int i = 0; i < frames; ++i) {
            world->RunFrame(frameDt, false);
            if (each && !each()) return i + 1;
        }
        return frames;
    }
    engine::NavSubsystem& nav() { return *world->Get<engine::NavSubsystem>(); }
    engine::GameObject* At(const std::string& path) { return world->FindPath(path); }
    template <class T> T* Get(const std::string& path) {
        engine::GameObject* o = At(path);
        return o ? o->GetComponent<T>() : nullptr;
    }
    Vec3 PositionOf(const std::string& path) { return At(path)->transform().position(); }

    // ---- the registry, as the driver and delayed calls reach a component ----
    static engine::Value Read(const engine::Component& c, const std::string& field) {
        const engine::FieldDesc* f = c.type().FindField(field);
        EXPECT_TRUE(f) << c.type().name << " has no field " << field;
        return f ? f->get(c) : engine::Value{};
    }
    static void Set(engine::Component& c, const std::string& field, const engine::Value& v) {
        const engine::FieldDesc* f = c.type().FindField(field);
        ASSERT_TRUE(f && f->set) << c.type().name << "." << field << " cannot be set";
        f->set(c, v);
    }
    static engine::Value Call(engine::Component& c, const std::string& op, std::vector<engine::Value> args) {
        const engine::OpDesc* d = c.type().FindOp(op);
        EXPECT_TRUE(d) << c.type().name << " has no operation " << op;
        return d ? d->invoke(c, args) : engine::Value{};
    }
    /// Every content error reported so far, one per line (for failure messages).
    std::string Errors() const {
        std::string out;
        for (const auto& e : world->errors()) out += e + "\n";
        return out;
    }
    bool HasError(const std::string& part) const {
        for (const auto& e : world->errors())
            if (e.find(part) != std::string::npos) return true;
        return false;
    }
};

}  // namespace navscene
