// The order in which components get their hooks: creation, activation, spawning,
// destruction, scene changes and execution order.
#include "tests/core/WorldFixture.h"

namespace test {
namespace {

using engine::GameObject;
using Log = std::vector<std::string>;

// A case is a scene, a script to run on it and the full hook log expected afterwards. The log is
// compared whole, so an extra hook fails a case just as a missing one does.
struct LifecycleCase {
    const char* name;
    std::string objects;                          ///< the scene's "objects" array
    std::function<void(WorldFixture&)> run;       ///< after the load; the log starts at the load
    Log expected;
    // Most cases leave the project settings empty. The execution order case names First there, and
    // Boss, though second in the scene, is then set up ahead of A.
    nlohmann::json project = nlohmann::json::object();
};

// These strings and kFrame are used to build kCases, so they must stay above it: objects at
// namespace scope in one source file are initialised in the order they are written.
const std::string kOneProbe = R"([{"name": "A", "components": [{"type": "Probe"}]}])";
const std::string kTwoProbes = R"([{"name": "A", "components": [{"type": "Probe"}]},
                                   {"name": "B", "components": [{"type": "Probe"}]}])";
// A's first full frame. Start comes once in a component's life, so later frames are spelled out
// without it.
const Log kFrame = {"A.Start", "A.PhysicsStep", "A.Update", "A.LateUpdate"};

// Joins the parts into one flat log, so that a case can reuse kFrame between its own hooks.
Log Concat(std::initializer_list<Log> parts) {
    Log out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

class LifecycleTest : public WorldFixture, public ::testing::WithParamInterface<LifecycleCase> {};

// The Spawned template is written for each case, used or not, and its root is named S, so spawned
// objects log under "S". The log still holds the load's hooks at the end unless the case clears
// it.
TEST_P(LifecycleTest, HooksComeInOrder) {
    const LifecycleCase& c = GetParam();
    Scene("Main", c.objects);
    Template("Spawned", R"({"name": "S", "components": [{"type": "Probe"}]})");
    Open({"Main"}, c.project);
    auto r = Load("Main");
    ASSERT_TRUE(r.ok()) << r.Format();
    c.run(*this);
    EXPECT_EQ(HookLog(), c.expected);
}

// Probe::action is shared by the probes and called for their various hooks, so a case uses this to
// pick out one moment of one object.
bool Is(const Probe& p, const char* name, const std::string& hook, const char* wanted) {
    return p.gameObject().name == name && hook == wanted;
}

void PrintTo(const LifecycleCase& c, std::ostream* os) { *os << c.name; }

const LifecycleCase kCases[] = {
    {"CreatedActive", kOneProbe, [](WorldFixture& f) { f.Step(); },
     Concat({{"A.SetUp", "A.OnActivate"}, kFrame})},

    {"CreatedInactiveThenActivated", R"([{"name": "A", "active": false, "components": [{"type": "Probe"}]}])",
     [](WorldFixture& f) {
         // This frame must add nothing: the expected log starts with the SetUp that activation
         // brings, so an inactive object is not even set up at load.
         f.Step();
         f.world->FindPath("A")->SetActive(true);
         f.Step();
     },
     Concat({{"A.SetUp", "A.OnActivate"}, kFrame})},

    {"ChildOfInactiveParentWaitsForIt",
     R"([{"name": "P", "active": false, "children": [{"name": "A", "components": [{"type": "Probe"}]}]}])",
     [](WorldFixture& f) {
         // A is itself marked active, but the inactive parent holds back its SetUp as well as its
         // frame hooks.
         f.Step();
         f.world->FindPath("P")->SetActive(true);
         f.Step();
     },
     Concat({{"A.SetUp", "A.OnActivate"}, kFrame})},

    {"ReactivationRepeatsActivationOnly", kOneProbe,
     [](WorldFixture& f) {
         f.Step();
         // Off and on follow each other with no frame between them, and both hooks are still
         // logged: the pair is not cancelled out.
         f.world->FindPath("A")->SetActive(false);
         f.world->FindPath("A")->SetActive(true);
         f.Step();
     },
     Concat({{"A.SetUp", "A.OnActivate"}, kFrame, {"A.OnDeactivate", "A.OnActivate"},
             {"A.PhysicsStep", "A.Update", "A.LateUpdate"}})},

    {"SpawnedDuringFrameStartsNextFrame", kOneProbe,
     [](WorldFixture& f) {
         // The flag keeps A's second Update from spawning again. The action holds a reference to
         // this local, so it must be cleared before the function returns.
         bool spawned = false;
         Probe::action = [&spawned](Probe& p, const std::string& hook) {
             if (Is(p, "A", hook, "Update") && !spawned) {
                 spawned = true;
                 engine::TheWorld().Spawn("Spawned");
             }
         };
         // S gets SetUp and OnActivate in the middle of A's Update, but takes no part in the rest
         // of that frame. Its Start opens the second one.
         f.Step(2);
         Probe::action = nullptr;
     },
     Concat({{"A.SetUp", "A.OnActivate", "A.Start", "A.PhysicsStep", "A.Update", "S.SetUp", "S.OnActivate",
              "A.LateUpdate"},
             {"S.Start", "A.PhysicsStep", "S.PhysicsStep", "A.Update", "S.Update", "A.LateUpdate", "S.LateUpdate"}})},

    {"DestroyDuringIterationSkipsTheRestOfTheFrame", kTwoProbes,
     [](WorldFixture& f) {
         f.Step();
         // Drops the load and the first frame, so the expected log covers exactly the frame in
         // which B is destroyed.
         HookLog().clear();
         Probe::action = [](Probe& p, const std::string& hook) {
             // B has already had its PhysicsStep. It then loses Update and LateUpdate at once,
             // while OnDeactivate and OnDestroy wait until A's LateUpdate is over.
             if (Is(p, "A", hook, "Update")) engine::TheWorld().Destroy(engine::TheWorld().FindPath("B"));
         };
         // The reference is taken while B still exists, so the check after the frame shows that it
         // turns empty by itself.
         engine::Ref<Probe> b(f.world->FindPath("B")->GetComponent<Probe>());
         f.Step();
         Probe::action = nullptr;
         EXPECT_FALSE(b) << "a destroyed component reads as none";
         EXPECT_EQ(f.world->FindPath("B"), nullptr);
     },
     {"A.PhysicsStep", "B.PhysicsStep", "A.Update", "A.LateUpdate", "B.OnDeactivate", "B.OnDestroy"}},

    {"DestroyWithDelayWaitsForGameTime", kTwoProbes,
     [](WorldFixture& f) {
         f.Step();
         // At 0.02 s a frame the delay falls between the second frame (0.04) and the third (0.06).
         // B still runs the whole third frame and goes at its end.
         f.world->Destroy(f.world->FindPath("B"), 0.05f);
         f.Step(2);
         EXPECT_NE(f.world->FindPath("B"), nullptr) << "0.04 s later it is still there";
         HookLog().clear();
         f.Step();
         EXPECT_EQ(f.world->FindPath("B"), nullptr);
     },
     {"A.PhysicsStep", "B.PhysicsStep", "A.Update", "B.Update", "A.LateUpdate", "B.LateUpdate", "B.OnDeactivate",
      "B.OnDestroy"}},

    {"ExecutionOrderRunsThatSetUpFirst",
     R"([{"name": "A", "components": [{"type": "Probe"}]}, {"name": "Boss", "components": [{"type": "First"}]}])",
     [](WorldFixture&) {}, {"Boss.First.SetUp", "A.SetUp", "A.OnActivate"},
     nlohmann::json{{"executionOrder", {"First"}}}},

    {"DisabledComponentGetsSetUpOnlyUntilEnabled",
     R"([{"name": "A", "components": [{"type": "Probe", "enabled": false}]}])",
     [](WorldFixture& f) {
         // The frame with the component off adds no hooks: the log has room for a single frame,
         // the one after enabling, and Start belongs to that one.
         f.Step();
         f.world->FindPath("A")->GetComponent<Probe>()->SetEnabled(true);
         f.Step();
     },
     Concat({{"A.SetUp", "A.OnActivate"}, kFrame})},

    {"ComponentAddedAtRunTime", R"([{"name": "A"}])",
     [](WorldFixture& f) {
         // The object is already active, so adding the component brings SetUp and OnActivate, and
         // the next frame begins with its Start.
         f.world->FindPath("A")->AddComponent<Probe>();
         f.Step();
     },
     Concat({{"A.SetUp", "A.OnActivate"}, kFrame})},

    {"ComponentRemovedAtRunTime", kOneProbe,
     [](WorldFixture& f) {
         f.Step();
         GameObject* a = f.world->FindPath("A");
         // Lookups lose the component at once, and the next frame runs none of its frame hooks.
         // OnDeactivate and OnDestroy are the last it gets.
         a->RemoveComponent<Probe>();
         EXPECT_EQ(a->GetComponent<Probe>(), nullptr) << "gone for lookups at once";
         f.Step();
     },
     Concat({{"A.SetUp", "A.OnActivate"}, kFrame, {"A.OnDeactivate", "A.OnDestroy"}})},

    // The frame's lists are kept up to date in place after spawns and destroys: a spawned
    // scene object runs after the scene's objects and before the long-lived ones.
    {"SpawnedWhileAnotherGoesRunsBeforeTheLongLived",
     R"([{"name": "A", "components": [{"type": "Probe"}]}, {"name": "B", "components": [{"type": "Probe"}]},
         {"name": "L", "components": [{"type": "Probe"}]}])",
     [](WorldFixture& f) {
         // L becomes long-lived before the first frame, so objects spawned into the scene later
         // must be placed ahead of it although they are newer.
         f.world->KeepAcrossScenes(*f.At("L"));
         f.Step();
         HookLog().clear();
         bool done = false;
         Probe::action = [&done](Probe& p, const std::string& hook) {
             if (!Is(p, "A", hook, "Update") || done) return;
             done = true;
             // Removing B and adding S in the same Update makes the frame's lists shrink and grow
             // while they are being walked. A must not run twice and L must not be skipped.
             engine::TheWorld().Destroy(engine::TheWorld().FindPath("B"));
             engine::TheWorld().Spawn("Spawned");
         };
         f.Step(2);
         Probe::action = nullptr;
     },
     {"A.PhysicsStep", "B.PhysicsStep", "L.PhysicsStep", "A.Update", "S.SetUp", "S.OnActivate", "L.Update",
      "A.LateUpdate", "L.LateUpdate", "B.OnDeactivate", "B.OnDestroy",
      "S.Start", "A.PhysicsStep", "S.PhysicsStep", "L.PhysicsStep", "A.Update", "S.Update", "L.Update",
      "A.LateUpdate", "S.LateUpdate", "L.LateUpdate"}},

    {"ComponentAddedToAnEarlierObjectRunsInThatObjectsPlace",
     R"([{"name": "A", "components": [{"type": "Probe"}]}, {"name": "B"}, {"name": "C", "components": [{"type": "Probe"}]}])",
     [](WorldFixture& f) {
         // A frame runs first so that the lists already hold A and C. The new component then has
         // to be put between them, not at the end.
         f.Step();
         HookLog().clear();
         f.At("B")->AddComponent<Probe>();
         f.Step();
     },
     {"B.SetUp", "B.OnActivate", "B.Start", "A.PhysicsStep", "B.PhysicsStep", "C.PhysicsStep", "A.Update", "B.Update",
      "C.Update", "A.LateUpdate", "B.LateUpdate", "C.LateUpdate"}},

    {"QuitVisitsActiveObjectsInOrder", kTwoProbes,
     [](WorldFixture& f) {
         // No frame has run, so no Start appears: OnQuit depends on being active, not on having
         // started.
         f.world->Quit();
     },
     {"A.SetUp", "A.OnActivate", "B.SetUp", "B.OnActivate", "A.OnQuit", "B.OnQuit"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, LifecycleTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

using SceneChangeTest = WorldFixture;

// Copies tells the two Keepers apart, 1 from scene One and 2 from scene Two, so the test can say
// which one survived and not just that one did.
TEST_F(SceneChangeTest, SingletonSurvivesAndItsDuplicateDestroysItself) {
    Scene("One", R"([{"name": "Keeper", "components": [{"type": "Single", "Copies": 1}]},
                     {"name": "A", "components": [{"type": "Probe"}]}])");
    Scene("Two", R"([{"name": "Keeper", "components": [{"type": "Single", "Copies": 2}]},
                     {"name": "B", "components": [{"type": "Probe"}]}])");
    Open({"One", "Two"});
    ASSERT_TRUE(Load("One").ok());
    // Kept from before the change, to prove that the survivor is the very same object and not one
    // rebuilt with equal values.
    engine::Handle keeper = At("Keeper")->handle();
    Step();
    ASSERT_TRUE(world->LoadScene("Two"));
    EXPECT_EQ(world->activeScene(), "One") << "the change waits for the end of the frame";
    Step();
    EXPECT_EQ(world->activeScene(), "Two");
    Step();  // the duplicate's destroy lands at the end of this frame
    auto singles = world->FindObjectsOfType<Single>(true);
    ASSERT_EQ(singles.size(), 1u);
    EXPECT_EQ(singles[0]->Copies, 1) << "the first copy is the one that stays";
    EXPECT_EQ(singles[0]->gameObject().handle(), keeper);
    std::vector<std::string> roots;
    // Keeper is older than B but is listed after it, because scene objects come first whatever
    // their age.
    for (GameObject* r : world->Roots()) roots.push_back(r->name);
    EXPECT_EQ(roots, (std::vector<std::string>{"B", "Keeper"})) << "long-lived objects come after the scene's";
    auto log = HookLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "A.OnDestroy"), log.end());
    EXPECT_EQ(world->scenesLoaded(), (std::vector<std::string>{"One", "Two"}));
}

TEST_F(SceneChangeTest, BrokenSceneKeepsTheOneInPlay) {
    Scene("One", kOneProbe);
    Scene("Broken", R"([{"name": "X", "components": [{"type": "NoSuchThing"}]}])");
    Open({"One", "Broken"});
    ASSERT_TRUE(Load("One").ok());
    // The request alone does not show the fault. The scene is built during the step below, and its
    // failure must leave scene One, with A in it, untouched.
    world->LoadScene("Broken");
    Step();
    EXPECT_EQ(world->activeScene(), "One");
    EXPECT_NE(At("A"), nullptr);
    // This stops the test on an empty list, since calling back() on an empty vector is undefined.
    ASSERT_FALSE(world->errors().empty());
    EXPECT_EQ(world->errors().back(), "scenes/Broken.json: X: NoSuchThing: unknown component \"NoSuchThing\"");
}

// The tagged objects are a root, a child of an untagged parent, an inactive root and one made at
// run time, so the result shows both the order and the filter.
TEST_F(SceneChangeTest, FindByTagFollowsVisitingOrder) {
    Scene("Main", R"([{"name": "C", "tag": "T"}, {"name": "P", "children": [{"name": "D", "tag": "T"}]},
                      {"name": "E", "tag": "T", "active": false}])");
    Open({"Main"});
    ASSERT_TRUE(Load("Main").ok());
    world->Spawn("Missing");  // reported, returns null
    // F is created after the load, so it comes last. E stands before it in the scene but is left
    // out because it is inactive.
    GameObject& late = world->CreateObject("F");
    late.tag = "T";
    std::vector<std::string> names;
    for (GameObject* o : world->FindAllWithTag("T")) names.push_back(o->name);
    EXPECT_EQ(names, (std::vector<std::string>{"C", "D", "F"})) << "inactive objects are not found";
    EXPECT_EQ(world->FindWithTag("T")->name, "C");
    EXPECT_EQ(world->FindPath("P/D")->name, "D");
    EXPECT_EQ(world->PathOf(*world->FindPath("P/D")), "P/D");
}

}  // namespace
}  // namespace test
