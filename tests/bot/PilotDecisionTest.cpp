// The pilot's decisions from hand-made snapshots: what it does before play, during the
// escape and after the end, which target it takes, and that its stick never drives the
// player into an officer's reach, into a solid or out of the play area.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bot/Pilot.h"

namespace test {
namespace {

using bot::Rect;
using bot::Snapshot;
using bot::Steering;
using bot::Vec2;

/// A level in play: player at the spawn, ball behind him, one closed prison up the screen
/// with a breakable wall on each side and bars in front.
Snapshot InPlay() {
    Snapshot s;
    s.time = 1;
    s.started = true;
    s.player = {0, -2};
    s.hasBall = true;
    s.ball = {0, -4.6f};
    bot::Prison p;
    p.path = "#prison";
    p.centre = {0, 10};
    const Rect left{{-1.6f, 10}, {0, -1}, {1, 0.15f}}, right{{1.6f, 10}, {0, -1}, {1, 0.15f}}, back{{0, 11.15f}, {1, 0}, {1, 0.15f}};
    const Rect bars{{0, 8.8f}, {1, 0}, {1.5f, 0.1f}};
    p.walls = {{"#left", left}, {"#right", right}, {"#back", back}};
    p.solids = {left, right, back, bars};
    p.footprint = {{0, 10}, {1, 0}, {1.75f, 1.3f}};
    s.prisons.push_back(p);
    return s;
}

bot::Officer OfficerAt(Vec2 at, bool chasing = false, bool down = false, bool still = false) {
    bot::Officer o;
    o.path = "#officer";
    o.position = at;
    o.chasing = chasing;
    o.down = down;
    o.still = still;
    return o;
}

struct KindCase {
    const char* name;
    Snapshot snapshot;
    Steering::Kind expected;
};

class PilotKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(PilotKinds, AnswerTheStateOfTheLevel) {
    bot::Pilot pilot;
    EXPECT_EQ(int(pilot.Decide(GetParam().snapshot).kind), int(GetParam().expected)) << pilot.intent();
}

Snapshot With(Snapshot s, void (*edit)(Snapshot&)) {
    edit(s);
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Table, PilotKinds,
    ::testing::Values(
        KindCase{"TheTutorialWaitsForATap", With(InPlay(), [](Snapshot& s) { s.started = false; s.tapToStart = true; }),
                 Steering::Kind::Tap},
        KindCase{"AWorldLevelStartsOnTheStick", With(InPlay(), [](Snapshot& s) { s.started = false; }), Steering::Kind::Stick},
        KindCase{"ThePlayerRunsToTheVehicleByHimself", With(InPlay(), [](Snapshot& s) { s.escaping = true; }),
                 Steering::Kind::Release},
        KindCase{"AWonLevelLetsTheStickGo", With(InPlay(), [](Snapshot& s) { s.won = true; }), Steering::Kind::Release},
        KindCase{"ALostLevelLetsTheStickGo", With(InPlay(), [](Snapshot& s) { s.lost = true; }), Steering::Kind::Release},
        KindCase{"NothingLeftToBreakOrKnockDown",
                 With(InPlay(), [](Snapshot& s) { s.prisons[0].open = true; s.officers = {OfficerAt({3, 3}, false, true)}; }),
                 Steering::Kind::Release},
        KindCase{"AClosedPrisonIsWorkedOn", InPlay(), Steering::Kind::Stick}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PilotTargets, AStillOfficerIsKnockedDownFirstAPatrollingOneIsNot) {
    bot::Pilot pilot;
    Snapshot s = InPlay();
    s.officers = {OfficerAt({4, 2}, false, false, true)};
    pilot.Decide(s);
    EXPECT_NE(pilot.intent().find("strike officer"), std::string::npos) << pilot.intent();
    s.officers[0].down = true;
    pilot.Decide(s);
    EXPECT_NE(pilot.intent().find("round prison"), std::string::npos) << "a downed officer is left alone: " << pilot.intent();
    s.officers[0].down = false;
    s.officers[0].still = false;
    pilot.Decide(s);
    EXPECT_NE(pilot.intent().find("round prison"), std::string::npos) << "a walking officer is gone round: " << pilot.intent();
}

TEST(PilotTargets, TheNearestClosedPrisonIsTakenAndAnOpenOneIsNot) {
    bot::Pilot pilot;
    Snapshot s = InPlay();
    bot::Prison near = s.prisons[0];
    near.path = "#near";
    near.centre = {0, 4};
    near.open = true;
    s.prisons.push_back(near);
    pilot.Decide(s);
    EXPECT_NE(pilot.intent().find("#prison"), std::string::npos) << pilot.intent();
    s.prisons[1].open = false;
    pilot.Decide(s);
    EXPECT_NE(pilot.intent().find("#near"), std::string::npos) << pilot.intent();
}

// ---- the stick keeps the player safe ----------------------------------------------------------

struct SafetyCase {
    const char* name;
    Vec2 player;
    Vec2 ball;
    Vec2 officer;
    bool chasing;
};

class PilotSafety : public ::testing::TestWithParam<SafetyCase> {};

TEST_P(PilotSafety, TheStickNeverLeadsIntoAnOfficersReach) {
    const SafetyCase& c = GetParam();
    Snapshot s = InPlay();
    s.player = c.player;
    s.ball = c.ball;
    s.officers = {OfficerAt(c.officer, c.chasing)};
    bot::Pilot pilot;
    const Steering st = pilot.Decide(s);
    ASSERT_EQ(int(st.kind), int(Steering::Kind::Stick));
    // Full stick is 8 m/s: the next half second along the stick stays outside 1.5 m.
    for (float t = 0; t <= 4.0f; t += 0.25f)
        EXPECT_GT(bot::Distance(c.player + bot::Normalized(st.stick) * t, c.officer), 1.5f)
            << pilot.intent() << " stick (" << st.stick.x << ", " << st.stick.y << ") at " << t << " m";
}

INSTANTIATE_TEST_SUITE_P(Table, PilotSafety,
                         ::testing::Values(SafetyCase{"OfficerStraightAhead", {0, -2}, {0, -4.6f}, {0, 3}, false},
                                           SafetyCase{"ChasingOfficerStraightAhead", {0, -2}, {0, -4.6f}, {0, 2}, true},
                                           SafetyCase{"BallBesideOfficerAhead", {0, 0}, {-2.5f, 0.5f}, {0.3f, 3}, true},
                                           SafetyCase{"OfficerJustOutOfReach", {0, 0}, {0, -2.6f}, {0, 2.2f}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PilotSafety, TheStickNeverPushesIntoAPrisonWallThePlayerTouches) {
    Snapshot s = InPlay();
    // Against the left wall's outer face (the wall lies to his right), the ball beyond the far end.
    s.player = {-2.1f, 10};
    s.ball = {-2.2f, 12.8f};
    bot::Pilot pilot;
    for (int i = 0; i < 40; ++i) {
        s.time = 1 + i * 0.05;
        const Steering st = pilot.Decide(s);
        ASSERT_EQ(int(st.kind), int(Steering::Kind::Stick));
        EXPECT_LE(st.stick.x, 1e-3f) << "into the wall at " << s.time << ": " << pilot.intent();
    }
}

TEST(PilotSafety, TheStickNeverPushesOutOfThePlayArea) {
    Snapshot s = InPlay();
    s.prisons[0].centre = {20, 10};  // far to the right, beyond the edge
    for (auto& w : s.prisons[0].walls) w.rect.centre = w.rect.centre + Vec2{20, 0};
    for (auto& r : s.prisons[0].solids) r.centre = r.centre + Vec2{20, 0};
    s.player = {7.0f, 10};
    s.ball = {4.4f, 10};
    bot::Pilot pilot;
    const Steering st = pilot.Decide(s);
    ASSERT_EQ(int(st.kind), int(Steering::Kind::Stick));
    EXPECT_LE(st.stick.x, 1e-3f) << pilot.intent();
}

// ---- a chasing officer: run round him so the ball sweeps into him, or away ------------------

struct ChaserCase {
    const char* name;
    Vec2 officer;       ///< the player stands at (0, 3), the ball behind him at (0, 0.4)
    float spinDistance; ///< the pilot's setting (0: never round him)
    const char* intent; ///< what the decision is about
    float awayAtLeast;  ///< the stick's dot with the unit way from the officer is at least this
    float awayAtMost;   ///< ... and at most this
};

class PilotChaser : public ::testing::TestWithParam<ChaserCase> {};

TEST_P(PilotChaser, IsRunRoundOrRunAwayFrom) {
    const ChaserCase& c = GetParam();
    Snapshot s = InPlay();
    s.player = {0, 3};
    s.ball = {0, 0.4f};
    s.officers = {OfficerAt(c.officer, true)};
    bot::PilotSettings k;
    k.spinDistance = c.spinDistance;
    bot::Pilot pilot(k);
    const Steering st = pilot.Decide(s);
    ASSERT_EQ(int(st.kind), int(Steering::Kind::Stick));
    EXPECT_NE(pilot.intent().find(c.intent), std::string::npos) << pilot.intent();
    const float away = bot::Dot(bot::Normalized(st.stick), bot::Normalized(s.player - c.officer));
    EXPECT_GE(away, c.awayAtLeast) << pilot.intent();
    EXPECT_LE(away, c.awayAtMost) << pilot.intent();
}

INSTANTIATE_TEST_SUITE_P(
    Table, PilotChaser,
    ::testing::Values(
        // Inside the circle he is run round at: round him and out a little at once.
        ChaserCase{"NearIsRunRound", {1.5f, 5}, 6, "spin", 0.2f, 0.95f},
        // Beyond the circle, within reach of the plan: round him and in toward the circle.
        ChaserCase{"FartherIsRunRoundCloserIn", {3.5f, 6.5f}, 6, "spin", -0.95f, -0.1f},
        // Too near to be run round: away.
        ChaserCase{"WithinTheLastMetresIsFled", {1.0f, 4.2f}, 6, "flee", 0.5f, 1.0f},
        // Running round him turned off: away, as soon as he comes within 4 m.
        ChaserCase{"WithoutSpinningIsFled", {1.5f, 5}, 0, "flee", 0.5f, 1.0f},
        // Far off: the prison comes first.
        ChaserCase{"FarOffIsLeftAlone", {5.5f, 10}, 6, "prison", -1.0f, 1.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PilotChaser, KeepsTurningTheSameWayRoundHimAndTurnsBackAtTheEdge) {
    Snapshot s = InPlay();
    s.player = {0, 3};
    s.ball = {0, 0.4f};
    s.officers = {OfficerAt({2.5f, 3}, true)};
    bot::Pilot pilot;
    // Moving up the screen with him to the right: clockwise round him goes on up, and it is
    // kept for every decision while he stands there.
    s.time = 1;
    pilot.Decide(s);
    s.player = {0, 3.3f};
    for (int i = 0; i < 5; ++i) {
        s.time = 1.05 + 0.05 * i;
        const Steering st = pilot.Decide(s);
        EXPECT_NE(pilot.intent().find(" cw"), std::string::npos) << pilot.intent();
        EXPECT_GT(st.stick.y, 0) << "goes on the way it went: " << pilot.intent();
    }
    // At the top edge the same way round would leave the play area: back round the other way.
    Snapshot edge = s;
    edge.player = {0, 15.4f};
    edge.officers = {OfficerAt({2.5f, 15.4f}, true)};
    const Steering st = pilot.Decide(edge);
    EXPECT_LE(st.stick.y, 1e-3f) << pilot.intent();
    EXPECT_NE(pilot.intent().find(" ccw"), std::string::npos) << pilot.intent();
}

TEST(PilotChaser, TurnsBackRoundHimAtAWallAhead) {
    // Clockwise round him goes up the screen, into a wall 1 m ahead: sliding along it would
    // stop the ball, so the circle turns back the other way.
    Snapshot s = InPlay();
    s.player = {0, 3};
    s.ball = {0, 0.4f};
    s.officers = {OfficerAt({2.5f, 3}, true)};
    s.obstacles = {Rect{{0, 4.1f}, {1, 0}, {1.5f, 0.15f}}};
    bot::Pilot pilot;
    s.time = 1;
    pilot.Decide(s);
    s.player = {0, 3.05f};
    s.time = 1.05;
    const Steering st = pilot.Decide(s);
    EXPECT_NE(pilot.intent().find(" ccw"), std::string::npos) << pilot.intent();
    EXPECT_LE(st.stick.y, 1e-3f) << pilot.intent();
}

TEST(PilotChaser, HemmedInWithTheBallStoppedRunsToOpenGroundThenTurnsOnHim) {
    // Half a metre from the yard's right edge, the ball at rest, a chaser 2.5 m off.
    Snapshot s = InPlay();
    s.player = {6.5f, 3};
    s.ball = {6.5f, 0.5f};
    s.ballVelocity = {0, 0};
    s.officers = {OfficerAt({4, 3}, true)};
    bot::PilotSettings k;
    bot::Pilot pilot(k);
    s.time = 1;
    pilot.Decide(s);
    EXPECT_EQ(pilot.intent().rfind("spin", 0), 0u) << "not yet hemmed in for long: " << pilot.intent();
    s.time = 1 + k.crampedSeconds + 0.05;
    const Steering st = pilot.Decide(s);
    EXPECT_EQ(pilot.intent(), "retreat");
    EXPECT_LT(st.stick.x, 0) << "off the edge, toward open ground";
    // Out in the open with the ball swinging again: round him once the retreat is over.
    s.player = {3, 6};
    s.ball = {3, 3.5f};
    s.ballVelocity = {8, 0};
    s.officers = {OfficerAt({3, 3.4f}, true)};
    s.time += k.retreatSeconds + 0.05;
    pilot.Decide(s);
    EXPECT_EQ(pilot.intent().rfind("spin", 0), 0u) << pilot.intent();
}

TEST(PilotSafety, TheWayGoesRoundTheFieldOfViewOfAnOfficerNotYetChasing) {
    Snapshot s = InPlay();
    // A patrolling officer up the path, facing the player: his view reaches 6 m ahead of him.
    bot::Officer o = OfficerAt({0, 6});
    o.facing = {0, -1};
    s.officers = {o};
    s.player = {0, -0.6f};
    s.ball = {0, -3.2f};
    bot::Pilot pilot;
    const Steering st = pilot.Decide(s);
    ASSERT_EQ(int(st.kind), int(Steering::Kind::Stick));
    const bot::PilotSettings k;
    const Rect view{o.position + o.facing * k.viewAhead, {1, 0}, {k.viewHalf, k.viewHalf}};
    EXPECT_GT(view.SignedDistance(s.player + bot::Normalized(st.stick) * 0.8f), 0.0f)
        << pilot.intent() << " stick (" << st.stick.x << ", " << st.stick.y << ")";
}

TEST(PilotLoop, APrisonIsRunRoundCornerByCornerOutsideItsOutline) {
    Snapshot s = InPlay();
    bot::Pilot pilot;
    // Walk the player along the stick for a few seconds of decisions: he reaches corners in
    // turn and never runs into a wall or the bars (his radius is 0.3 m).
    int corners = 0;
    std::string last;
    for (int i = 0; i < 400 && corners < 3; ++i) {
        s.time = 1 + i * 0.05;
        const Steering st = pilot.Decide(s);
        ASSERT_EQ(int(st.kind), int(Steering::Kind::Stick)) << pilot.intent();
        s.player = s.player + st.stick * 0.4f;  // 8 m/s for 0.05 s
        s.ball = s.player - bot::Normalized(st.stick) * 2.6f;
        for (const Rect& solid : s.prisons[0].solids)
            EXPECT_GT(solid.SignedDistance(s.player), 0.3f) << "into a solid at " << s.time << ": " << pilot.intent();
        const std::string corner = pilot.intent().substr(pilot.intent().find("corner"));
        if (corner != last && !last.empty()) ++corners;
        last = corner;
    }
    EXPECT_GE(corners, 3) << "the player goes on from corner to corner: " << last;
}

TEST(PilotUnstick, APlayerWhoDoesNotMoveWhileTheStickIsHeldStepsAside) {
    Snapshot s = InPlay();
    bot::Pilot pilot;
    const Steering first = pilot.Decide(s);
    Steering later;
    for (int i = 1; i <= 30; ++i) {
        s.time = 1 + i * 0.05;
        later = pilot.Decide(s);
    }
    EXPECT_NE(pilot.intent().find("detour"), std::string::npos) << pilot.intent();
    EXPECT_LT(bot::Dot(bot::Normalized(first.stick), bot::Normalized(later.stick)), 0.5f);
}

}  // namespace
}  // namespace test
