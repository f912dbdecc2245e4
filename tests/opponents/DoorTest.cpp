// A door opens once, at once for a prisoner or the player, and for an officer only when he
// has come within 3 m of it; anyone else walking in leaves it shut.
#include "engine/physics/BoxCollider.h"
#include "opponents/Door.h"
#include "tests/opponents/PrisonFixture.h"

namespace opponents_test {
namespace {

struct DoorCase {
    const char* name;
    const char* tag;     ///< of the object walking into the trigger volume
    float distance;      ///< m from the door where it stands
    bool openAtContact;  ///< open the frame it enters
    bool openLater;      ///< open after it walks to 2 m from the door
};

class Doors : public PrisonFixture, public ::testing::WithParamInterface<DoorCase> {};

TEST_P(Doors, OpenForPrisonersAndThePlayerOnContactAndForOfficersWithinThreeMetres) {
    const DoorCase& c = GetParam();
    json door = {{"name", "Door"}, {"position", V(0, 0, 0)},
                 {"components",
                  {{{"type", "BoxCollider"}, {"size", V(2, 2, 0.2f)}},
                   {{"type", "BoxCollider"}, {"isTrigger", true}, {"size", V(2, 2, 10)}},
                   {{"type", "AudioSource"}},
                   {{"type", "Door"}, {"ClipDoor", "door"}}}}};
    json walker = {{"name", "Walker"}, {"tag", c.tag}, {"position", V(0, 0, -c.distance)},
                   {"components", {{{"type", "BoxCollider"}, {"isTrigger", true}}}}};
    Open({Ground(), door, walker});
    Step();
    auto* d = Get<opponents::Door>("Door");
    d->OnTriggerEnter(*Get<engine::BoxCollider>("Walker"));
    Step();
    EXPECT_EQ(d->Open, c.openAtContact);
    At("Walker")->transform().SetPosition({0, 0, -2});
    Step();
    EXPECT_EQ(d->Open, c.openAtContact || c.openLater);
    int solid = 0;
    for (auto* box : At("Door")->GetComponents<engine::BoxCollider>()) solid += !box->isTrigger;
    EXPECT_EQ(solid, d->Open ? 0 : 1) << "an open door no longer blocks";
}

INSTANTIATE_TEST_SUITE_P(, Doors,
                         ::testing::Values(DoorCase{"Prisoner", "Prisonnier", 4, true, true},
                                           DoorCase{"Player", "Character", 4, true, true},
                                           DoorCase{"OfficerFar", "Police", 4, false, true},
                                           DoorCase{"OfficerAtThreeMetres", "Police", 3, true, true},
                                           DoorCase{"Other", "Untagged", 1, false, false}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace opponents_test
