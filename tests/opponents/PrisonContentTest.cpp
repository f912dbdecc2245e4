// The game's own prison templates (content/templates/prison): a cell, its cage and prisoners,
// and the escape bus load together, a shattered side wall opens the cell, and both prisoners
// walk out through the folded cage, climb the bus's stairs and take its first two seats.
#include <cstdlib>
#include <filesystem>

#include "opponents/Prison.h"
#include "opponents/Vehicle.h"
#include "player/PropBreaking.h"
#include "tests/opponents/PrisonFixture.h"

namespace opponents_test {
namespace {

class PrisonTemplates : public PrisonFixture {
public:
    void SetUp() override {
        PrisonFixture::SetUp();
        // ctest names the content folder; run by hand, the one beside this source tree.
        const char* env = std::getenv("CHAINBREAK_CONTENT");
        const std::filesystem::path content =
            env ? std::filesystem::path(env) : std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "content";
        std::filesystem::copy(content / "templates" / "prison", dir / "templates" / "prison",
                              std::filesystem::copy_options::recursive);
        for (const char* folder : {"looks", "animators"})
            std::filesystem::copy(content / folder, dir / folder, std::filesystem::copy_options::recursive);
        // The walls the cell is built from; the weapons' templates need the player's classes.
        std::filesystem::create_directories(dir / "templates" / "props");
        for (const char* wall : {"Wall Short.json", "Brick.json"})
            std::filesystem::copy(content / "templates" / "props" / wall, dir / "templates" / "props" / wall);
    }
};

TEST_F(PrisonTemplates, ACellOpenedThroughItsWallSeatsBothPrisonersOnTheBus) {
    Open({Level(), Player(), Ground(), {{"name", "Cell"}, {"template", "Prison"}, {"position", V(0, 0, -4)}},
          {{"name", "Bus"}, {"template", "Escape Bus"}, {"position", V(0, 0, 8)}}, EscapePoint(V(0, 0, 30)),
          {{"name", "Gate"}, {"template", "Door"}, {"position", V(6, 0, 0)}}});
    Step();
    auto* car = Get<opponents::Vehicle>("Bus");
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->AllPrisonnier.size(), 2u);
    EXPECT_GE(car->PointSitting.size(), car->AllPrisonnier.size() + 1) << "a seat for every prisoner and the player";
    player::ShatterWall(*At("Cell/Left"), {-3, 1, -4}, 1, "");
    Step();
    EXPECT_TRUE(Get<opponents::Prison>("Cell")->IsOpen);
    for (int i = 0; i < 500 && car->LengthOfPrisonnier < 2; ++i) Step();
    EXPECT_EQ(car->LengthOfPrisonnier, 2);
    EXPECT_NE(At("Bus/Prisoner 0"), nullptr);
    EXPECT_NE(At("Bus/Prisoner 1"), nullptr);
    EXPECT_FALSE(car->PointSitting[0]);
    EXPECT_FALSE(car->PointSitting[1]);
    EXPECT_TRUE(car->PointSitting[2]);
}

}  // namespace
}  // namespace opponents_test
