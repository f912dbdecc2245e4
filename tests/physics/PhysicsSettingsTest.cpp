// The project's "physics" section: gravity and named surface materials, and how bad
// entries are reported.
#include <algorithm>
#include <cmath>

#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/SphereCollider.h"
#include "tests/physics/SceneFixture.h"

namespace physics_test {
namespace {

using engine::Vec3;
using nlohmann::json;

// The name becomes part of the test's name, so googletest needs it unique and made of letters,
// digits or underscores.
struct BadCase {
    const char* name;
    json section;
    std::vector<std::string> errors;
};

class BadPhysicsSection : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadPhysicsSection, IsReportedByKeyAndTheRestStillRead) {
    std::vector<engine::ContentError> errors;
    const auto s = engine::PhysicsSettings::Read(GetParam().section, errors);
    std::vector<std::string> got;
    for (const auto& e : errors) got.push_back(e.Format());
    // The whole list is compared, so a missing, extra, reordered or reworded error fails the case.
    EXPECT_EQ(got, GetParam().errors);
    // Each section has to contain a material called "Good", including those of new cases. Its
    // survival shows that one bad entry does not discard the rest.
    EXPECT_EQ(s.materials.count("Good"), 1u) << "the good entry is kept";
}

// The last case expects two errors from one material, so reading must go on after the first. Its
// "Good" entry has bounciness 1, the highest value allowed.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadPhysicsSection,
    ::testing::Values(
        BadCase{"GravityNotAVector",
                {{"gravity", "down"}, {"materials", {{"Good", json::object()}}}},
                {"project.json: -: physics.gravity: expected [x, y, z] in m/s² (got \"down\")"}},
        BadCase{"UnknownKey",
                {{"gravty", V(0, -1, 0)}, {"materials", {{"Good", json::object()}}}},
                {"project.json: -: physics.gravty: unknown key (gravity, materials)"}},
        BadCase{"NegativeFriction",
                {{"materials", {{"Good", {{"friction", 0.2}}}, {"Ice", {{"friction", -1}}}}}},
                {"project.json: -: physics.materials.Ice.friction: must be a number >= 0 (got -1)"}},
        BadCase{"BouncinessAboveOne",
                {{"materials", {{"Good", {{"bounciness", 1}}}, {"Rubber", {{"bounciness", 1.5}, {"grip", 1}}}}}},
                {"project.json: -: physics.materials.Rubber.bounciness: must be a number in [0, 1] (got 1.5)",
                 "project.json: -: physics.materials.Rubber.grip: unknown key (friction, bounciness)"}}),
    [](const auto& i) { return std::string(i.param.name); });

class ProjectPhysics : public SceneFixture {};

TEST_F(ProjectPhysics, GravityComesFromTheProject) {
    Open(json::array({Ball("Ball", V(0, 10, 0))}), {{"physics", {{"gravity", V(0, -2, 0)}}}});
    // 50 steps are one second, so a ball falling from rest at 2 m/s² reaches -2 m/s. It drops
    // about 1 m from y = 10 and has nothing to land on.
    Step(50);
    EXPECT_NEAR(Get<engine::Rigidbody>("Ball")->velocity().y, -2.0f, 1e-3f);
}

TEST_F(ProjectPhysics, NamedMaterialsSetBouncinessAndUnknownNamesAreReportedOnce) {
    json bouncy = Ball("Bouncy", V(0, 2.5f, 0));
    // Index 1 has to be the collider in the list that Ball() builds; the expected error names
    // SphereCollider.material.
    bouncy["components"][1]["material"] = "Rubber";
    json unknown = Ball("Plain", V(3, 2.5f, 0));
    unknown["components"][1]["material"] = "Jelly";
    Open(json::array({Floor(), bouncy, unknown}), {{"physics", {{"materials", {{"Rubber", {{"bounciness", 1}}}}}}}});
    float fastestUp[2] = {0, 0};
    // A 2 m drop takes about 0.64 s, or 32 steps, so 60 steps include the landing and the fastest
    // moment of the rebound. Starting the maximum at 0 ignores the fall.
    for (int i = 0; i < 60; ++i) {
        Step();
        fastestUp[0] = std::max(fastestUp[0], Get<engine::Rigidbody>("Bouncy")->velocity().y);
        fastestUp[1] = std::max(fastestUp[1], Get<engine::Rigidbody>("Plain")->velocity().y);
    }
    // Bounciness 1 on a floor of 0 averages to 0.5: back up at about half the impact speed.
    const float impact = std::sqrt(2 * 9.81f * 2.0f);
    EXPECT_NEAR(fastestUp[0], 0.5f * impact, 0.1f * impact);
    EXPECT_LT(fastestUp[1], 0.15f * impact) << "the default surface does not bounce (what is left is depth recovery)";
    // Counted after all 60 steps, so a warning repeated on every step would fail too.
    const auto n = std::count_if(world->errors().begin(), world->errors().end(), [](const std::string& e) {
        return e == "scenes/Test.json: Plain: SphereCollider.material: unknown physics material \"Jelly\"; using the default";
    });
    // front() on an empty vector is undefined, hence the check before the first error is used as
    // the failure text.
    EXPECT_EQ(n, 1) << (world->errors().empty() ? "" : world->errors().front());
}

}  // namespace
}  // namespace physics_test
