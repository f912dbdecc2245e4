// World::Get finds a subsystem by the exact type it was added as; adding a second one of a
// type makes Get answer with the newer one, and the others keep their answers.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Subsystem.h"
#include "tests/core/WorldFixture.h"

namespace test {
namespace {

struct Numbered : engine::Subsystem {
    explicit Numbered(int n) : number(n) {}
    int number;
};
struct Derived : Numbered {
    Derived() : Numbered(99) {}
};
struct Other : engine::Subsystem {};

class SubsystemLookupTest : public WorldFixture {};

TEST_F(SubsystemLookupTest, FoundByTheTypeAddedAsAndTheLastOfATypeAnswers) {
    Scene("Main", "[]");
    Open({"Main"});
    EXPECT_EQ(world->Get<Numbered>(), nullptr) << "nothing added under that type yet";
    Numbered& first = world->AddSubsystem(std::make_unique<Numbered>(1));
    EXPECT_EQ(world->Get<Numbered>(), &first);
    EXPECT_EQ(world->Get<Other>(), nullptr);
    Other& other = world->AddSubsystem(std::make_unique<Other>());
    world->AddSubsystem(std::make_unique<Derived>());
    EXPECT_EQ(world->Get<Numbered>(), &first) << "a subclass is found under its own type only";
    ASSERT_NE(world->Get<Derived>(), nullptr);
    EXPECT_EQ(world->Get<Derived>()->number, 99);
    Numbered& second = world->AddSubsystem(std::make_unique<Numbered>(2));
    EXPECT_EQ(world->Get<Numbered>(), &second);
    EXPECT_EQ(world->Get<Other>(), &other);
}

}  // namespace
}  // namespace test
