#pragma once
// A world built from a few small JSON files in a temporary content folder, stepped with a
// fixed frame time, plus a probe component that records every hook it receives.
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

namespace test {

/// Every hook a Probe gets, as "name.Hook", in the order they came.
inline std::vector<std::string>& HookLog() {
    static std::vector<std::string> log;
    return log;
}

class Probe : public engine::Component {
public:
    int Counter = 0;
    float Speed = 0;
    bool Flag = false;
    std::string Label;
    engine::Vec3 Offset;
    engine::Color Tint;
    engine::ObjectRef Target;
    engine::Ref<Probe> Peer;
    std::vector<engine::ObjectRef> Targets;
    engine::TemplateRef Spawnable;

    /// Runs inside every hook, after it is logged: a test's way to act at a chosen moment.
    static inline std::function<void(Probe&, const std::string& hook)> action;

    void Log(const char* hook) {
        HookLog().push_back(gameObject().name + "." + hook);
        if (action) action(*this, hook);
    }
    void SetUp() override { Log("SetUp"); }
    void OnActivate() override { Log("OnActivate"); }
    void OnDeactivate() override { Log("OnDeactivate"); }
    void Start() override { Log("Start"); }
    void PhysicsStep() override { Log("PhysicsStep"); }
    void Update() override { Log("Update"); }
    void LateUpdate() override { Log("LateUpdate"); }
    void OnQuit() override { Log("OnQuit"); }
    void OnDestroy() override { Log("OnDestroy"); }

    void Ping() { Log("Ping"); }
    int Add(int n) { Counter += n; return Counter; }

    static void Describe(engine::TypeInfo<Probe>& t) {
        t.Field("Counter", &Probe::Counter)
            .Field("Speed", &Probe::Speed)
            .Field("Flag", &Probe::Flag)
            .Field("Label", &Probe::Label)
            .Field("Offset", &Probe::Offset)
            .Field("Tint", &Probe::Tint)
            .Field("Target", &Probe::Target)
            .Field("Peer", &Probe::Peer)
            .Field("Targets", &Probe::Targets)
            .Field("Spawnable", &Probe::Spawnable)
            .Op("Ping", &Probe::Ping)
            .Op("Add", &Probe::Add);
    }
};

/// A component whose set-up must run before everyone else's (named in executionOrder).
class First : public engine::Component {
public:
    void SetUp() override { HookLog().push_back(gameObject().name + ".First.SetUp"); }
    static void Describe(engine::TypeInfo<First>&) {}
};

/// A long-lived singleton: the first copy claims Instance, later copies destroy themselves.
class Single : public engine::Component {
public:
    static inline engine::Ref<Single> Instance;
    int Copies = 0;
    void SetUp() override {
        if (Instance && Instance.get() != this) {
            engine::TheWorld().Destroy(&gameObject());
            return;
        }
        Instance = this;
        engine::TheWorld().KeepAcrossScenes(gameObject());
    }
    static void Describe(engine::TypeInfo<Single>& t) { t.Field("Copies", &Single::Copies); }
};

class WorldFixture : public ::testing::Test {
public:  // the case tables drive the fixture from outside
    std::filesystem::path dir;
    std::unique_ptr<engine::World> world;
    double frameDt = 0.02;  ///< one fixed step per frame, so hook logs are easy to read

    void SetUp() override {
        engine::Types().Register<Probe>("Probe");
        engine::Types().Register<First>("First");
        engine::Types().Register<Single>("Single");
        HookLog().clear();
        Probe::action = nullptr;
        Single::Instance = {};
        char tmpl[] = "/tmp/chainbreak-core-XXXXXX";
        dir = mkdtemp(tmpl);
        std::filesystem::create_directories(dir / "scenes");
        std::filesystem::create_directories(dir / "templates");
    }
    void TearDown() override {
        world.reset();
        Probe::action = nullptr;
        std::filesystem::remove_all(dir);
    }
    void Write(const std::string& rel, const std::string& text) {
        std::filesystem::create_directories((dir / rel).parent_path());
        std::ofstream(dir / rel) << text;
    }
    void Scene(const std::string& name, const std::string& objectsJson) {
        Write("scenes/" + name + ".json", "{\"objects\": " + objectsJson + "}");
    }
    void Template(const std::string& name, const std::string& json) { Write("templates/" + name + ".json", json); }
    /// Writes project.json with these scenes and makes the world.
    void Open(std::vector<std::string> scenes, nlohmann::json extra = nlohmann::json::object()) {
        extra["scenes"] = scenes;
        Write("project.json", extra.dump());
        engine::Project p;
        auto r = engine::Project::Load(dir, p);
        ASSERT_TRUE(r.ok()) << r.Format();
        world = std::make_unique<engine::World>(std::move(p));
    }
    engine::LoadResult Load(const std::string& scene) { return world->LoadSceneNow(scene); }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world->RunFrame(frameDt, false);
    }
    engine::GameObject* At(const std::string& path) { return world->FindPath(path); }
    template <class T> T* Get(const std::string& path) {
        engine::GameObject* o = At(path);
        return o ? o->GetComponent<T>() : nullptr;
    }
    /// The log since the last call, and forget it.
    std::vector<std::string> TakeLog() {
        auto out = HookLog();
        HookLog().clear();
        return out;
    }
};

}  // namespace test
