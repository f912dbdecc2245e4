// Scenes and templates from JSON: every kind of field, references, template copies with
// overrides, nesting and generated grids, and the errors broken files produce.
#include "tests/core/WorldFixture.h"

namespace test {
namespace {

using engine::GameObject;

using ContentTest = WorldFixture;

TEST_F(ContentTest, FieldsOfEveryKindLoadAndReferencesResolve) {
    // Object A refers to B and B/C, which come later in the file, so references can be resolved
    // only once all the objects exist. Paths start at the scene's roots and use slashes for
    // children.
    Scene("Main", R"([
      {"name": "A", "tag": "Hero", "layer": 5, "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
       "components": [{"type": "Probe", "Counter": 7, "Speed": 1.5, "Flag": true, "Label": "金币 x", "Offset": [1, 0, -1],
                       "Tint": [1, 0.5, 0], "Target": "B/C", "Peer": "B", "Targets": ["B", "B/C"], "Spawnable": "Thing"}]},
      {"name": "B", "components": [{"type": "Probe"}], "children": [{"name": "C"}]}])");
    Open({"Main"});
    auto r = Load("Main");
    ASSERT_TRUE(r.ok()) << r.Format();
    GameObject* a = At("A");
    Probe* p = a->GetComponent<Probe>();
    EXPECT_EQ(a->tag, "Hero");
    EXPECT_EQ(a->layer(), 5);
    EXPECT_EQ(a->transform().position(), (engine::Vec3{1, 2, 3}));
    EXPECT_NEAR(a->transform().eulerAngles().y, 90, 1e-3);
    EXPECT_EQ(p->Counter, 7);
    EXPECT_FLOAT_EQ(p->Speed, 1.5f);
    EXPECT_TRUE(p->Flag);
    EXPECT_EQ(p->Label, "金币 x");
    EXPECT_EQ(p->Tint, (engine::Color{1, 0.5f, 0, 1})) << "alpha defaults to 1";
    // Object references are compared by address: the field must point at the live object itself,
    // not at one that looks the same.
    EXPECT_EQ(p->Target.get(), At("B/C"));
    // Peer is written as an object path but refers to a component, so it resolves to the Probe on
    // that object.
    EXPECT_EQ(p->Peer.get(), Get<Probe>("B"));
    ASSERT_EQ(p->Targets.size(), 2u);
    EXPECT_EQ(p->Targets[1].get(), At("B/C"));
    // The field keeps the template's name. This test writes no template called Thing, and the load
    // still succeeds.
    EXPECT_EQ(p->Spawnable.name, "Thing");
}

TEST_F(ContentTest, TemplateCopiesRemapInsideReferencesAndKeepOutsideOnes) {
    // Paths in a template start at the template's root, so "Hand" is the root's child, and "." is
    // the root itself, even when the child uses it.
    Template("Officer", R"({"name": "Officer", "tag": "Police", "components": [{"type": "Probe", "Target": "Hand", "Peer": "."}],
                           "children": [{"name": "Hand", "components": [{"type": "Probe", "Target": "."}]}]})");
    // Officer 2 lists a Probe again to change its Counter, and an override redirects the Hand's
    // Target. The override's path is relative to the copy, while its value "Player" lies outside
    // it and is found in the scene.
    Scene("Main", R"([{"name": "Player"},
      {"template": "Officer", "name": "Officer 1", "position": [5, 0, 0]},
      {"template": "Officer", "name": "Officer 2", "components": [{"type": "Probe", "Counter": 3}],
       "overrides": [{"path": "Hand", "component": "Probe", "field": "Target", "value": "Player"}]}])");
    Open({"Main"});
    auto r = Load("Main");
    ASSERT_TRUE(r.ok()) << r.Format();
    Probe* o1 = Get<Probe>("Officer 1");
    Probe* o2 = Get<Probe>("Officer 2");
    EXPECT_EQ(o1->Target.get(), At("Officer 1/Hand")) << "a reference inside the copy points into the copy";
    // For a component reference, "." gives the component of that type on the template's root, here
    // the officer's own Probe.
    EXPECT_EQ(o1->Peer.get(), o1);
    EXPECT_EQ(At("Officer 1")->transform().position().x, 5);
    EXPECT_EQ(At("Officer 1")->tag, "Police");
    EXPECT_EQ(o2->Counter, 3);
    // The Target from the template is still there beside the new Counter, so the scene's entry is
    // merged into the existing Probe and does not replace it.
    EXPECT_EQ(o2->Target.get(), At("Officer 2/Hand"));
    EXPECT_EQ(Get<Probe>("Officer 2/Hand")->Target.get(), At("Player")) << "the override reaches outside";

    // A copy of a live object keeps references that point outside it.
    GameObject* copy = world->Instantiate(*At("Officer 2"), {0, 0, 9}, {});
    EXPECT_EQ(copy->transform().Find("Hand")->gameObject().GetComponent<Probe>()->Target.get(), At("Player"));
    // The reference to the Hand pointed inside the original, so in the copy it has to point at the
    // copy's own Hand.
    EXPECT_EQ(copy->GetComponent<Probe>()->Target.get(), &copy->transform().Find("Hand")->gameObject());
}

TEST_F(ContentTest, NestedTemplatesAndGeneratedGrids) {
    Template("Brick", R"({"name": "Brick", "tag": "Bricks", "scale": [0.5, 0.25, 0.25]})");
    // A grid of 4 × 3 × 1 makes 12 bricks, numbered from 0 along x first. Brick[5] is thus the
    // second brick of row 1: x is 1 × 0.5 for its column plus 0.5 × 0.5 for the stagger, 0.75 in
    // all.
    Template("Wall", R"({"name": "Wall", "grid": {"template": "Brick", "count": [4, 3, 1], "spacing": [0.5, 0.25, 0.25],
                                                 "stagger": 0.5}})");
    Template("Prison", R"({"name": "Prison", "children": [{"template": "Wall", "name": "Front"}, {"template": "Wall", "name": "Back",
                                                          "position": [0, 0, 4]}]})");
    // The entry gives no name, so the object takes the template's, and the paths below start with
    // "Prison".
    Scene("Main", R"([{"template": "Prison"}])");
    Open({"Main"});
    auto r = Load("Main");
    ASSERT_TRUE(r.ok()) << r.Format();
    // Two walls of 12 bricks each; the tag comes from the innermost template, through two levels
    // of nesting.
    EXPECT_EQ(world->FindAllWithTag("Bricks").size(), 24u);
    EXPECT_EQ(At("Prison/Front")->transform().childCount(), 12);
    // Row 1 is shifted by half a brick; bricks are named after their template.
    EXPECT_FLOAT_EQ(At("Prison/Back/Brick[5]")->transform().localPosition().x, 0.5f + 0.25f);
    // This position is in world space: the back wall's own offset of 4 plus 0 for the grid's
    // single layer in z.
    EXPECT_FLOAT_EQ(At("Prison/Back/Brick[5]")->transform().position().z, 4.0f);
}

struct BrokenCase {
    const char* name;
    std::string sceneText;     ///< the whole scene file
    std::string templateText;  ///< templates/T.json, when not empty
    std::string expected;      ///< the first error
};

// Names the case in GoogleTest's output in place of its raw bytes.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class BrokenContentTest : public WorldFixture, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenContentTest, IsReportedWithFileObjectAndField) {
    const BrokenCase& c = GetParam();
    // The text is written as it stands, because some cases break the outer object or the JSON
    // syntax itself, which the Scene helper's list of objects could not express.
    Write("scenes/Main.json", c.sceneText);
    if (!c.templateText.empty()) Template("T", c.templateText);
    Open({"Main"});
    auto r = Load("Main");
    // Fatal, because front() on an empty list of errors is undefined.
    ASSERT_FALSE(r.ok());
    // The whole text is compared, so the wording is part of what is tested. Its order is file,
    // object path, field and message, with "-" where there is no object or field to name.
    EXPECT_EQ(r.errors.front().Format(), c.expected);
    // Loading is all or nothing: valid objects beside the broken one must not stay in the world
    // either.
    EXPECT_TRUE(world->Roots().empty()) << "nothing of a broken scene is left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Files, BrokenContentTest,
    ::testing::Values(
        BrokenCase{"SyntaxError", "{\"objects\": [\n{\"name\": \"A\",,}]}", "",
                   "scenes/Main.json: -: -: JSON syntax error at line 2, column 14: syntax error while parsing object key - "
                   "unexpected ','; expected string literal"},
        BrokenCase{"NotAScene", "[1, 2]", "", "scenes/Main.json: -: objects: a scene is {\"objects\": [ ...object entries... ]}"},
        BrokenCase{"UnknownComponent", R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Nope"}]}]}]})", "",
                   "scenes/Main.json: A/B: Nope: unknown component \"Nope\""},
        BrokenCase{"UnknownField", R"({"objects": [{"name": "A", "components": [{"type": "Probe", "Countr": 1}]}]})", "",
                   "scenes/Main.json: A: Probe.Countr: unknown field of Probe"},
        BrokenCase{"WrongType", R"({"objects": [{"name": "A", "components": [{"type": "Probe", "Counter": "seven"}]}]})", "",
                   "scenes/Main.json: A: Probe.Counter: expected an integer, got \"seven\""},
        BrokenCase{"FractionForInteger", R"({"objects": [{"name": "A", "components": [{"type": "Probe", "Counter": 1.5}]}]})", "",
                   "scenes/Main.json: A: Probe.Counter: expected an integer, got 1.5"},
        BrokenCase{"DanglingReference", R"({"objects": [{"name": "A", "components": [{"type": "Probe", "Target": "Ghost"}]}]})", "",
                   "scenes/Main.json: A: Probe.Target: dangling reference: no object at \"Ghost\""},
        BrokenCase{"ComponentReferenceToObjectWithout", R"({"objects": [{"name": "A", "components": [{"type": "Probe", "Peer": "B"}]}, {"name": "B"}]})", "",
                   "scenes/Main.json: A: Probe.Peer: \"B\" has no such component"},
        BrokenCase{"UnknownKey", R"({"objects": [{"name": "A", "postion": [0, 0, 0]}]})", "",
                   "scenes/Main.json: A: postion: unknown key"},
        BrokenCase{"LayerOutOfRange", R"({"objects": [{"name": "A", "layer": 40}]})", "",
                   "scenes/Main.json: A: layer: expected a layer 0..31 or a layer name, got 40"},
        BrokenCase{"UnknownTemplate", R"({"objects": [{"template": "Nowhere"}]})", "",
                   "scenes/Main.json: Nowhere: template: unknown template \"Nowhere\""},
        BrokenCase{"BrokenTemplate", R"({"objects": [{"template": "T"}]})", R"({"name": "T", "components": [{"type": "Probe", "Flag": 1}]})",
                   "templates/T.json: T: Probe.Flag: expected a bool, got 1"},
        BrokenCase{"TemplateContainingItself", R"({"objects": [{"template": "T"}]})", R"({"name": "T", "children": [{"template": "T"}]})",
                   "templates/T.json: -: template: template \"T\" contains itself"}),
    [](const auto& info) { return std::string(info.param.name); });

// Loading does not stop at the first error: the empty scene list and the layer number above 31 are
// both reported, in that order.
TEST_F(ContentTest, ProjectFileErrorsNameTheKey) {
    Write("project.json", R"({"scenes": [], "layers": {"40": "Far"}})");
    engine::Project p;
    auto r = engine::Project::Load(dir, p);
    // Fatal, since the next lines index the list.
    ASSERT_EQ(r.errors.size(), 2u);
    EXPECT_EQ(r.errors[0].Format(), "project.json: -: scenes: expected a non-empty list of scene names");
    EXPECT_EQ(r.errors[1].Format(), "project.json: -: layers.40: expected a layer 0..31 with a name");
}

TEST_F(ContentTest, StateHashSeesEveryFieldAndIsStable) {
    Scene("Main", R"([{"name": "A", "components": [{"type": "Probe"}]}])");
    Open({"Main"});
    ASSERT_TRUE(Load("Main").ok());
    std::uint64_t h0 = world->StateHash();
    // A second call with nothing changed must agree, so taking the hash may not alter the state.
    EXPECT_EQ(world->StateHash(), h0);
    // The field is written directly, with no setter to announce the change, so the hash has to
    // read the component's current values.
    Get<Probe>("A")->Speed = 2;
    std::uint64_t h1 = world->StateHash();
    EXPECT_NE(h1, h0);
    At("A")->transform().SetPosition({0, 1, 0});
    // Compared with h1, not h0, so the move alone must change the hash, after the change of Speed
    // has already done so.
    EXPECT_NE(world->StateHash(), h1);
}

}  // namespace
}  // namespace test
