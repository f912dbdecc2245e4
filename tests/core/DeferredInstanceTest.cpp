// Deferred template instances: a scene's inactive instance marked "deferred" is a light
// placeholder until it is first turned on, is then built in place from its template before
// any of its hooks run, once; misuse and references into it are reported with file, object
// and field; broken content found at activation leaves an empty placeholder and a report.
#include "tests/core/WorldFixture.h"

namespace test {
namespace {

using engine::GameObject;

/// A yard with a cell: references to the root (".") and between the parts, so remapping
/// into the placeholder shows.
constexpr const char* kYard = R"({"name": "Yard", "tag": "Level", "position": [0, 0, 5],
  "components": [{"type": "Probe", "Target": "Cell", "Peer": "Cell"}],
  "children": [{"name": "Cell", "components": [{"type": "Probe", "Target": "."}], "children": [{"name": "Bars"}]}]})";

// The world's contents can be read as a count and as a list of paths, so a build is checked both
// for how much it adds and for where the new objects land. Both use the same walk over the world.
class DeferredInstanceTest : public WorldFixture {
public:
    // The count takes in inactive objects. After the first test's load it is 4, and two of those
    // are switched-off placeholders.
    int Objects() {
        int n = 0;
        world->ForEachObject(true, [&](GameObject&) { ++n; });
        return n;
    }
    // Paths come out in visiting order, so comparing the whole list fails on a wrong position as
    // well as on a missing or extra object.
    std::vector<std::string> Order() {
        std::vector<std::string> out;
        world->ForEachObject(true, [&](GameObject& o) { out.push_back(world->PathOf(o)); });
        return out;
    }
};

// Follows one placeholder through load, first activation, a further off and on, and copying. The
// steps build on each other: each TakeLog empties the log, so the next expected list holds just
// the hooks that ran since.
TEST_F(DeferredInstanceTest, IsAPlaceholderUntilTurnedOnThenBuiltInPlaceOnce) {
    Template("Yard", kYard);
    // Layout 1 sets a scale but no position or tag, and edits the template's Probe, adds a child
    // and overrides a field in Cell, so each way of merging entry and template has something to
    // show. Outside refers to the placeholder and Extra refers back to Outside, which covers
    // references across the border in both directions.
    Scene("Main", R"([
      {"name": "Manage", "children": [
        {"name": "Layout 1", "template": "Yard", "active": false, "deferred": true, "scale": [2, 2, 2],
         "components": [{"type": "Probe", "Counter": 4}],
         "children": [{"name": "Extra", "components": [{"type": "Probe", "Target": "Outside"}]}],
         "overrides": [{"path": "Cell", "component": "Probe", "field": "Label", "value": "open"}]},
        {"name": "Layout 2", "template": "Yard", "active": false, "deferred": true}]},
      {"name": "Outside", "components": [{"type": "Probe", "Target": "Manage/Layout 1"}]}])");
    Open({"Main"});
    auto r = Load("Main");
    ASSERT_TRUE(r.ok()) << r.Format();

    // Loaded: two bare placeholders, the template never read.
    GameObject* layout = At("Manage/Layout 1");
    ASSERT_NE(layout, nullptr);
    // Manage, Layout 1, Layout 2 and Outside make four. Cell, Bars and the entry's own child Extra
    // do not exist yet.
    EXPECT_EQ(Objects(), 4);
    EXPECT_TRUE(layout->deferred());
    EXPECT_FALSE(layout->activeSelf());
    EXPECT_EQ(layout->transform().childCount(), 0);
    EXPECT_EQ(layout->GetComponent<Probe>(), nullptr);
    // The entry's own transform is applied at load, before the template has been read.
    EXPECT_EQ(layout->transform().localScale(), (engine::Vec3{2, 2, 2}));
    EXPECT_TRUE(world->templates().LoadedFiles().empty());
    EXPECT_EQ(Get<Probe>("Outside")->Target.get(), layout) << "a reference to the placeholder itself is allowed";
    // Layout 1's Probe is missing from the log because the component does not exist yet, not
    // merely because its object is off.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Outside.SetUp", "Outside.OnActivate"}));

    // Turned on: built first, then every part set up and activated in tree order.
    const engine::Handle handle = layout->handle();
    layout->SetActive(true);
    // Each object gets SetUp and OnActivate before the next one's turn. Bars is built too but has
    // no component, so it leaves no trace here.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Layout 1.SetUp", "Layout 1.OnActivate", "Cell.SetUp", "Cell.OnActivate", "Extra.SetUp",
                                                   "Extra.OnActivate"}));
    EXPECT_FALSE(layout->deferred());
    EXPECT_EQ(layout->handle(), handle) << "built in place: the same object";
    EXPECT_EQ(Get<Probe>("Outside")->Target.get(), layout);
    // The four objects from the load plus Cell, Bars and Extra. Layout 2 is still unbuilt and
    // counts as one.
    EXPECT_EQ(Objects(), 7);
    // The template's children come before the children the entry adds, so Extra follows Cell and
    // Bars.
    EXPECT_EQ(Order(), (std::vector<std::string>{"Manage", "Manage/Layout 1", "Manage/Layout 1/Cell", "Manage/Layout 1/Cell/Bars",
                                                 "Manage/Layout 1/Extra", "Manage/Layout 2", "Outside"}))
        << "the built objects take the placeholder's place in the visiting order";
    // Layout 2 and Outside existed before Cell, Bars and Extra were built, yet must carry higher
    // numbers than these. is_sorted lets equal neighbours pass, so adjacent_find is needed as well
    // to rule out a number used twice.
    std::vector<std::uint64_t> numbers;
    world->ForEachObject(true, [&](GameObject& o) { numbers.push_back(o.order()); });
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end())) << "and their creation numbers follow it";
    EXPECT_EQ(std::adjacent_find(numbers.begin(), numbers.end()), numbers.end());
    // The template's root where the entry is silent, the entry where it speaks.
    EXPECT_EQ(layout->tag, "Level");
    // The entry gives no position, so the template's (0, 0, 5) holds, while the entry's scale of 2
    // stays as it was before the build.
    EXPECT_EQ(layout->transform().localPosition(), (engine::Vec3{0, 0, 5}));
    EXPECT_EQ(layout->transform().localScale(), (engine::Vec3{2, 2, 2}));
    Probe* root = layout->GetComponent<Probe>();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(layout->GetComponents<Probe>().size(), 1u) << "the entry's component edits the template's";
    EXPECT_EQ(root->Counter, 4);
    // Target and Peer both say "Cell" in the template. The first resolves to the object and the
    // second to the Probe on it, according to the type of the field.
    EXPECT_EQ(root->Target.get(), At("Manage/Layout 1/Cell"));
    EXPECT_EQ(root->Peer.get(), Get<Probe>("Manage/Layout 1/Cell"));
    EXPECT_EQ(Get<Probe>("Manage/Layout 1/Cell")->Target.get(), layout) << "the template's \".\" is the placeholder";
    EXPECT_EQ(Get<Probe>("Manage/Layout 1/Cell")->Label, "open");
    EXPECT_EQ(Get<Probe>("Manage/Layout 1/Extra")->Target.get(), At("Outside"));

    Step();
    // The log is read here without emptying it, and TakeLog then discards it, so the counts
    // further down cover just the second activation.
    EXPECT_EQ(std::count(HookLog().begin(), HookLog().end(), "Cell.Start"), 1);
    TakeLog();
    // Off and on again: the same objects, no second build, no second set-up or start.
    layout->SetActive(false);
    layout->SetActive(true);
    Step();
    EXPECT_EQ(Objects(), 7);
    const auto log = TakeLog();
    // A single OnActivate with no SetUp or Start shows that a second activation takes the ordinary
    // path for objects that already exist.
    EXPECT_EQ(std::count(log.begin(), log.end(), "Cell.OnActivate"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Cell.SetUp"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Cell.Start"), 0);

    // A copy of a placeholder not built yet is one too.
    GameObject* copy = world->Instantiate(*At("Manage/Layout 2"), {}, {});
    EXPECT_TRUE(copy->deferred());
    copy->SetActive(true);
    EXPECT_EQ(copy->transform().childCount(), 1);
    EXPECT_TRUE(At("Manage/Layout 2")->deferred());
}

// One faulty scene and the exact text it must produce. The text is compared whole, so rewording a
// message in the engine means changing it here too.
struct MisuseCase {
    const char* name;
    std::string objects;   ///< the scene's object list
    std::string nest;      ///< templates/Nest.json, when not empty
    std::string expected;  ///< the first error
};

// GoogleTest finds this overload through the namespace of MisuseCase and prints the short name in
// failure messages instead of the raw bytes of the struct.
void PrintTo(const MisuseCase& c, std::ostream* os) { *os << c.name; }

class DeferredMisuseTest : public DeferredInstanceTest, public ::testing::WithParamInterface<MisuseCase> {};

// Each fault must be caught at load, before anything is activated. Just the first error is
// compared, so errors that follow from it do not matter, and a failed load must leave the world
// without roots.
TEST_P(DeferredMisuseTest, IsReportedWithFileObjectAndField) {
    const MisuseCase& c = GetParam();
    Template("Yard", kYard);
    // Nest is written just for the case that supplies it, where the fault sits in a template and
    // must be reported against that template's file, not the scene's.
    if (!c.nest.empty()) Template("Nest", c.nest);
    Scene("Main", c.objects);
    Open({"Main"});
    auto r = Load("Main");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.errors.front().Format(), c.expected);
    EXPECT_TRUE(world->Roots().empty());
}

// The name function turns each case's name into part of the test name, so names must be unique and
// made of letters, digits or underscores. In the reference case the message names the object
// holding the field, O, while in the override case it names the path aimed at, M/L/Cell.
INSTANTIATE_TEST_SUITE_P(
    Entries, DeferredMisuseTest,
    ::testing::Values(
        MisuseCase{"Active", R"([{"template": "Yard", "deferred": true}])", "",
                   "scenes/Main.json: Yard: deferred: a deferred instance starts inactive (\"active\": false): it is built when first "
                   "activated, and one active at load would be built at once"},
        MisuseCase{"NoTemplate", R"([{"name": "L", "active": false, "deferred": true}])", "",
                   "scenes/Main.json: L: deferred: only a template instance can be deferred: this entry has no \"template\""},
        MisuseCase{"NotABool", R"([{"name": "L", "template": "Yard", "active": false, "deferred": 1}])", "",
                   "scenes/Main.json: L: deferred: expected a bool"},
        MisuseCase{"UnknownTemplate", R"([{"name": "L", "template": "Nowhere", "active": false, "deferred": true}])", "",
                   "scenes/Main.json: L: template: unknown template \"Nowhere\""},
        MisuseCase{"InATemplate", R"([{"template": "Nest"}])",
                   R"({"name": "Nest", "children": [{"name": "L", "template": "Yard", "active": false, "deferred": true}]})",
                   "templates/Nest.json: Nest/L: deferred: only a scene file defers an instance: a template is always copied whole"},
        MisuseCase{"ReferenceIntoIt",
                   R"([{"name": "L", "template": "Yard", "active": false, "deferred": true},
                       {"name": "O", "components": [{"type": "Probe", "Target": "L/Cell/Bars"}]}])",
                   "",
                   "scenes/Main.json: O: Probe.Target: \"L/Cell/Bars\" lies inside the deferred instance \"L\", which is built only when "
                   "first activated: nothing outside it may refer into it"},
        MisuseCase{"OverrideIntoIt",
                   R"([{"name": "M", "children": [{"name": "L", "template": "Yard", "active": false, "deferred": true}],
                        "overrides": [{"path": "L/Cell", "component": "Probe", "field": "Counter", "value": 1}]}])",
                   "",
                   "scenes/Main.json: M/L/Cell: overrides: \"M/L/Cell\" lies inside the deferred instance \"M/L\", which is built only "
                   "when first activated: nothing outside it may refer into it"}),
    [](const auto& info) { return std::string(info.param.name); });

// Here the load succeeds and the fault shows at activation, where no load result is at hand to
// carry it. The report goes to the world's error list instead.
TEST_F(DeferredInstanceTest, BrokenContentFoundWhenTurnedOnLeavesAnEmptyPlaceholderAndAReport) {
    Template("Yard", kYard);
    // The fault sits in a child, so building has something to undo: the child Part must not remain
    // under the placeholder.
    Template("Bad", R"({"name": "Bad", "children": [{"name": "Part", "components": [{"type": "Nope"}]}]})");
    // Yard itself is sound, but it has no object called Gate. The error therefore names the scene
    // file, which holds the override, and not the template.
    Scene("Main", R"([{"name": "A", "template": "Bad", "active": false, "deferred": true},
                      {"name": "B", "template": "Yard", "active": false, "deferred": true,
                       "overrides": [{"path": "Gate", "component": "Probe", "field": "Counter", "value": 1}]}])");
    Open({"Main"});
    ASSERT_TRUE(Load("Main").ok()) << "the content is read only when it is built";

    struct Case {
        const char* path;
        std::string error;
    };
    for (const Case& c : {Case{"A", "templates/Bad.json: Bad/Part: Nope: unknown component \"Nope\""},
                          Case{"B", "scenes/Main.json: B/Gate: overrides: no such object below this instance"}}) {
        SCOPED_TRACE(c.path);
        GameObject* o = At(c.path);
        // Clearing first makes the size check below count this case's errors alone. Otherwise B
        // would also see the report left by A.
        world->errors().clear();
        o->SetActive(true);
        // The failed build does not cancel the activation: the object is on, but empty.
        EXPECT_TRUE(o->activeSelf());
        EXPECT_FALSE(o->deferred()) << "tried once";
        EXPECT_EQ(o->transform().childCount(), 0) << "nothing half-built is left";
        // Case B gives this check its weight, since Yard has a Probe on its root and Bad has none.
        EXPECT_EQ(o->GetComponent<Probe>(), nullptr);
        ASSERT_EQ(world->errors().size(), 1u);
        EXPECT_EQ(world->errors().front(), c.error);
    }
    Step();
    EXPECT_EQ(TakeLog(), std::vector<std::string>{});
}

// Builds placeholders without turning them on, as a content check needs: faults come back in the
// result and no game code runs. The scene is read and built by hand here instead of through Load.
TEST_F(DeferredInstanceTest, ACheckBuildsEveryDeferredInstanceNestedOnesTooWithoutHooks) {
    Template("Yard", kYard);
    Scene("Main", R"([{"name": "Outer", "template": "Yard", "active": false, "deferred": true,
                       "children": [{"name": "Inner", "template": "Yard", "active": false, "deferred": true}]}])");
    Open({"Main"});
    nlohmann::json doc;
    auto r = engine::ReadJsonFile(dir / "scenes/Main.json", "scenes/Main.json", doc);
    std::vector<GameObject*> roots;
    // The scene is built only if the file was read, and both steps share one result, so the
    // assertion below reports whichever failed.
    if (r.ok()) r = engine::BuildScene(*world, "scenes/Main.json", doc, roots);
    ASSERT_TRUE(r.ok()) << r.Format();
    ASSERT_EQ(roots.size(), 1u);
    // Inner is a child listed in Outer's entry, so it first appears when Outer is built and must
    // then be built in its turn. A list of placeholders made beforehand would miss it.
    engine::BuildDeferredInstances(*roots[0], r);
    EXPECT_TRUE(r.ok()) << r.Format();
    EXPECT_NE(world->FindPath("Outer/Cell/Bars"), nullptr);
    EXPECT_NE(world->FindPath("Outer/Inner/Cell/Bars"), nullptr);
    EXPECT_FALSE(world->FindPath("Outer/Inner")->deferred());
    // Outer, Cell and Bars, then Inner with a Cell and Bars of its own.
    EXPECT_EQ(Objects(), 6);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{});
}

}  // namespace
}  // namespace test
