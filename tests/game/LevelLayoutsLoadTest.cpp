// Every layout of every world scene loads through the game's own path: the layout "Level"
// names is built when the controller turns it on (its prisoners, officers and patrol points
// live), the other five stay unbuilt placeholders, and no content error is raised.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/LevelFixture.h"

namespace test {
namespace {

class LayoutsLoadTest : public LevelFixture, public ::testing::WithParamInterface<int> {};

TEST_P(LayoutsLoadTest, TheNamedLayoutIsBuiltAndLiveTheOthersStayPlaceholders) {
    const std::string scene = "World " + std::to_string(GetParam());
    for (int level = 0; level < 6; ++level) {
        SCOPED_TRACE(scene + ", Level " + std::to_string(level));
        SetKey(keys::Level, level);
        EnterLevel(scene);
        engine::GameObject* manage = world->FindWithTag("Manage Level");
        ASSERT_NE(manage, nullptr);
        ASSERT_EQ(manage->transform().childCount(), 6);
        for (int i = 0; i < 6; ++i) {
            engine::GameObject& layout = manage->transform().GetChild(i)->gameObject();
            EXPECT_EQ(layout.activeInHierarchy(), i == level) << layout.name;
            EXPECT_EQ(layout.deferred(), i != level) << layout.name;
            if (i != level) {
                EXPECT_EQ(layout.transform().childCount(), 0) << layout.name;
            }
        }
        const engine::Transform& live = *manage->transform().GetChild(level);
        const engine::GameObject* patrol = nullptr;
        live.gameObject().VisitTree(false, [&](const engine::GameObject& o) {
            if (o.name == "All Point Patrol") patrol = &o;
            return !patrol;
        });
        ASSERT_NE(patrol, nullptr);
        EXPECT_GT(patrol->transform().childCount(), 0);
        const auto prisoners = world->FindAllWithTag("Prisonnier");
        EXPECT_FALSE(prisoners.empty());
        for (const engine::GameObject* p : prisoners) EXPECT_TRUE(p->transform().IsChildOf(live)) << world->PathOf(*p);
        EXPECT_FALSE(world->FindAllWithTag("Police").empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Worlds, LayoutsLoadTest, ::testing::Range(1, 8), [](const auto& i) { return "World" + std::to_string(i.param); });

}  // namespace
}  // namespace test
