// Two runs of the same physics scene, with the same scripted input, give the same state.
#include <cmath>

#include "engine/physics/ParticleRope.h"
#include "tests/physics/SceneFixture.h"

namespace physics_test {
namespace {

using engine::Vec3;
using nlohmann::json;

// The fixture's World is replaced on each Run, since Open builds a new one, so a single test can
// play the scene twice and compare the hashes.
class SceneDeterminism : public SceneFixture {
public:
    /// 500 steps of stacks toppled by a ball on a rope swung from a moving anchor, debris
    /// spawned at step 100, and handlers that kick what they touch; hashes at 100, 250, 500.
    std::vector<std::uint64_t> Run() {
        Template("Debris", {{"name", "Debris"},
                            {"scale", V(0.2f, 0.2f, 0.2f)},
                            {"components", {{{"type", "Rigidbody"}, {"mass", 0.01}}, {{"type", "BoxCollider"}}}}});
        json objects = json::array({Floor()});
        // Three columns, eight layers: i = 7 gives x = 0 and, by integer division, layer 2 at y =
        // 0.5 + 2.02 = 2.52. The 1.01 spacing leaves a 1 cm gap between boxes.
        for (int i = 0; i < 24; ++i)
            objects.push_back({{"name", "Box"},
                               {"position", V(float(i % 3) * 1.5f - 1.5f, 0.5f + float(i / 3) * 1.01f, 2)},
                               {"components", {{{"type", "Rigidbody"}}, {{"type", "BoxCollider"}}, {{"type", "ContactProbe"}}}}});
        objects.push_back({{"name", "Anchor"},
                           {"position", V(0, 3, -2)},
                           {"components", {{{"type", "Rigidbody"}, {"isKinematic", true}}}}});
        objects.push_back({{"name", "Ball"},
                           {"position", V(0, 1, -2)},
                           {"components", {{{"type", "Rigidbody"}, {"mass", 30}}, {{"type", "SphereCollider"}, {"radius", 0.4}}}},
                           {"children", {{{"name", "Connect"}, {"position", V(0, 0.4f, 0)}}}}});
        objects.push_back({{"name", "Rope"},
                           {"components", {{{"type", "ParticleRope"}, {"first", "Anchor"}, {"last", "Ball/Connect"}, {"restLength", 1.6}}}}});
        Open(objects);
        ContactProbe::action = [](ContactProbe& p, const Heard& h) {
            if (h.hook != "CollisionEnter" || h.other != "Ball") return;
            // The floor has a probe as well but no Rigidbody, hence the null check.
            if (auto* rb = p.gameObject().GetComponent<engine::Rigidbody>()) rb->AddForce({0, 2, 0}, engine::ForceMode::VelocityChange);
        };
        std::vector<std::uint64_t> hashes;
        for (int step = 1; step <= 500; ++step) {
            // Time comes from the step number, not a clock, so both runs move the anchor along the
            // same path.
            const float t = float(step) * 0.02f;
            At("Anchor")->transform().SetPosition({2.5f * std::sin(t * 2), 3, 2.0f * std::cos(t * 2) - 1});
            if (step == 100)
                for (int k = 0; k < 20; ++k) {
                    // k = 7 lands at x = 0.6, y = 3.3: the remainder picks the column, the integer
                    // division the row.
                    engine::GameObject* d = world->Spawn("Debris", {float(k % 5) * 0.3f, 3 + float(k / 5) * 0.3f, 0}, {});
                    d->GetComponent<engine::Rigidbody>()->AddExplosionForce(1, {0, 2, 0}, 0);
                }
            if (step == 300) Get<engine::ParticleRope>("Rope")->SetLength(2.5f);
            Step();
            // Hashed after the step, so the debris spawned at step 100 is already in the first
            // hash.
            if (step == 100 || step == 250 || step == 500) hashes.push_back(world->StateHash());
        }
        // The action is static and would otherwise outlive this run.
        ContactProbe::action = nullptr;
        return hashes;
    }
};

TEST_F(SceneDeterminism, TwoRunsGiveIdenticalStateHashesAfter500Steps) {
    const auto first = Run();
    // The log is static too and isn't cleared by Open, so it is emptied to start both runs alike.
    HeardLog().clear();
    const auto second = Run();
    // Must hold before first[0] and first[2] are read below.
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first, second);
    EXPECT_NE(first[0], first[2]) << "the scene did move";
}

}  // namespace
}  // namespace physics_test
