// The points a pull-through aims at on a prison: the ends of its standing walls, set in
// from each end, nearest to the ball first.
#include <gtest/gtest.h>

#include "bot/Pilot.h"

namespace test {
namespace {

TEST(WallEnds, EachWallGivesItsTwoEndsSetInNearestToTheBallFirst) {
    bot::Prison p;
    p.walls = {{"#left", {{-1.6f, 10}, {0, -1}, {1, 0.15f}}}, {"#back", {{0, 11.15f}, {1, 0}, {1, 0.15f}}}};
    const auto ends = bot::WallEnds(p, {-3, 12}, 0.35f);
    ASSERT_EQ(ends.size(), 4u);
    EXPECT_NEAR(ends[0].x, -1.6f, 1e-4f);
    EXPECT_NEAR(ends[0].y, 10.65f, 1e-4f) << "the left wall's back end";
    EXPECT_NEAR(ends[1].x, -0.65f, 1e-4f);
    EXPECT_NEAR(ends[1].y, 11.15f, 1e-4f) << "the back wall's left end";
    for (std::size_t i = 1; i < ends.size(); ++i)
        EXPECT_LE(bot::Distance(ends[i - 1], {-3, 12}), bot::Distance(ends[i], {-3, 12}));
}

TEST(WallEnds, AWallShorterThanTwiceTheInsetAimsAtItsMiddle) {
    bot::Prison p;
    p.walls = {{"#stub", {{2, 3}, {1, 0}, {0.2f, 0.15f}}}};
    const auto ends = bot::WallEnds(p, {0, 0}, 0.35f);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_NEAR(ends[0].x, 2, 1e-4f);
    EXPECT_NEAR(ends[1].x, 2, 1e-4f);
}

TEST(WallEnds, APrisonWithNoStandingWallGivesNothing) {
    EXPECT_TRUE(bot::WallEnds(bot::Prison{}, {0, 0}, 0.35f).empty());
}

}  // namespace
}  // namespace test
