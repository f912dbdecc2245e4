// The camera rig of the level scenes: the smoothed follow, the shake and its shared stop, the
// chase zoom and which request wins in one frame, the snap onto the player after the victory
// and the watch on the vehicle, and the defeat effect, which runs on real time while it slows
// game time and then steps time back to normal.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/ByName.h"
#include "engine/render/Camera.h"
#include "engine/render/PostVolume.h"
#include "engine/render/Rendering.h"
#include "level/LevelComponents.h"
#include "level/MainCamera.h"
#include "tests/core/WorldFixture.h"

namespace test {
namespace {

/// The player as the rig sees him: his position and the flag the escape sets.
struct StubPlayer : engine::Component {
    // Reached by the name "Win" on the object tagged "Character", so the registered string matters
    // as much as the member.
    bool Win = false;
    static void Describe(engine::TypeInfo<StubPlayer>& t) { t.Field("Win", &StubPlayer::Win); }
};

// Must equal the "OffSet" given to the rig in the scene below, since the follow checks add it to
// the player's position.
constexpr engine::Vec3 kOffset{0, 17, -11};

class MainCameraTest : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        engine::RegisterRenderComponents();
        level::RegisterLevelComponents();
        engine::Types().Register<StubPlayer>("Character");
        // The camera starts at rest: player (0, 0, -2) plus the offset is its own position (0, 17,
        // -13). The PostVolume starts disabled so that the defeat test can see it switched on.
        Scene("Level", R"([
            {"name": "Player", "tag": "Character", "position": [0, 0, -2], "components": [{"type": "Character"}]},
            {"name": "Bus", "tag": "Vehicle", "position": [0, 0, -7]},
            {"name": "Main Camera", "tag": "MainCamera", "position": [0, 17, -13], "rotation": [50, 0, 0], "components": [
              {"type": "Camera", "fieldOfView": 45},
              {"type": "ColorGrading"},
              {"type": "PostVolume", "enabled": false, "focusDistance": 20},
              {"type": "MainCamera", "OriginalFieldOfView": 45, "NewFieldOfView": 50, "OffSet": [0, 17, -11]}]}])");
        Open({"Level"});
        ASSERT_TRUE(Load("Level").ok());
        // One frame runs before each test body, so the rig has been through its start-up when a
        // test begins to set its fields.
        Step();
    }
    level::MainCamera& Rig() { return *Get<level::MainCamera>("Main Camera"); }
    engine::Camera& Cam() { return *Get<engine::Camera>("Main Camera"); }
    engine::Transform& CamT() { return At("Main Camera")->transform(); }
    engine::Transform& PlayerT() { return At("Player")->transform(); }
    float TimeScale() { return world->time().timeScale; }
    /// Frames of `dt` real seconds for `seconds`.
    void Run(double seconds, double dt) {
        // Stays in force after the call, so a later bare Step uses the same frame length.
        frameDt = dt;
        // Rounds up to whole frames. The small subtraction absorbs division error: 0.14 / 0.02 can
        // come out a hair above 7 and would otherwise cost an eighth frame.
        Step(int(std::ceil(seconds / dt - 1e-9)));
    }
};

// ---- following ------------------------------------------------------------------------------

TEST_F(MainCameraTest, TheCameraEasesToThePlayerPlusTheOffsetAndKeepsUp) {
    // About 21 m from the follow point, far enough that a smoothed camera still has over 5 m to go
    // after 0.2 s.
    CamT().SetPosition({10, 25, -30});
    Run(0.2, 0.02);
    const float early = engine::Distance(CamT().position(), engine::Vec3{0, 0, -2} + kOffset);
    EXPECT_GT(early, 5) << "smoothed, not snapped";
    Run(3, 0.02);
    EXPECT_LT(engine::Distance(CamT().position(), engine::Vec3{0, 0, -2} + kOffset), 1e-3f);
    PlayerT().SetPosition({4, 0, 9});
    Run(3, 0.02);
    EXPECT_LT(engine::Distance(CamT().position(), engine::Vec3{4, 0, 9} + kOffset), 1e-3f);
    // Following must leave the smoothing value at its constant.
    EXPECT_FLOAT_EQ(Rig().SmoothValue, level::MainCamera::kSmoothing);
}

TEST_F(MainCameraTest, TwoShakesAHalfSecondApartStopHalfASecondAfterTheFirst) {
    Rig().ShowShake();
    Run(0.3, 0.02);
    // The second shake comes 0.3 s after the first. If it restarted the timer, shaking would last
    // until 0.8 s and the check at 0.54 s would fail.
    Rig().ShowShake();
    Run(0.14, 0.02);  // 0.44 s after the first
    EXPECT_TRUE(Rig().ActiveShake);
    // The two axes are summed because either one alone may happen to be near zero in a given
    // frame.
    EXPECT_GT(std::abs(Rig().OffSetShake.x) + std::abs(Rig().OffSetShake.y), 0);
    EXPECT_LE(std::abs(Rig().OffSetShake.x), 0.5f);
    EXPECT_LE(std::abs(Rig().OffSetShake.y), 0.5f);
    // The shake moves the camera only in x and y.
    EXPECT_EQ(Rig().OffSetShake.z, 0);
    Run(0.1, 0.02);  // 0.54 s
    EXPECT_FALSE(Rig().ActiveShake) << "the first stop clears the flag both shakes share";
    // Unshaken, the camera settles exactly on its follow point again.
    Run(3, 0.02);
    EXPECT_LT(engine::Distance(CamT().position(), engine::Vec3{0, 0, -2} + kOffset), 1e-3f);
}

// ---- chase zoom -----------------------------------------------------------------------------

struct ZoomCase {
    const char* name;
    float startFov;
    bool zoomIn, zoomOut;
    // Lies 5 degrees from the start, which takes 0.25 s at 20 degrees per second: still moving at
    // the first check after 0.1 s, finished by the second at 0.4 s.
    float endFov;
};

class MainCameraZoomTest : public MainCameraTest, public ::testing::WithParamInterface<ZoomCase> {};

TEST_P(MainCameraZoomTest, TheViewEasesAtTwentyDegreesPerSecondAndTheRequestClears) {
    const ZoomCase& c = GetParam();
    Cam().fieldOfView = c.startFov;
    Rig().ZoomIn = c.zoomIn;
    Rig().ZoomOut = c.zoomOut;
    Run(0.1, 0.02);
    const float moved = std::abs(Cam().fieldOfView - c.startFov);
    EXPECT_NEAR(moved, 20 * 0.1f, 0.05f);
    Run(0.3, 0.02);
    // Exact equality, because the ease has to stop on the limit and not overshoot it by part of a
    // frame.
    EXPECT_FLOAT_EQ(Cam().fieldOfView, c.endFov);
    // Both flags are checked in each case. When both were requested, the losing zoom-in must be
    // cleared too, or it would narrow the view again afterwards.
    EXPECT_FALSE(Rig().ZoomIn);
    EXPECT_FALSE(Rig().ZoomOut);
}

INSTANTIATE_TEST_SUITE_P(Requests, MainCameraZoomTest, ::testing::Values(
    ZoomCase{"Out", 45, false, true, 50},
    ZoomCase{"In", 50, true, false, 45},
    ZoomCase{"BothInOneFrameWiden", 45, true, true, 50}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainCameraTest, AGameTimeZoomHoldsWhileTimeIsStopped) {
    Rig().ZoomOut = true;
    world->time().timeScale = 0;
    // Half a second of real time would be enough for the whole 5 degree zoom if it ran on the real
    // clock.
    Run(0.5, 0.02);
    EXPECT_FLOAT_EQ(Cam().fieldOfView, 45);
    // The request stays pending instead of being dropped, so the zoom can go on once time runs
    // again.
    EXPECT_TRUE(Rig().ZoomOut);
}

// ---- victory and the vehicle ----------------------------------------------------------------

TEST_F(MainCameraTest, AfterTheVictoryTheCameraSnapsOntoThePlayerEachFrameUntilHeSits) {
    At("Player")->GetComponent<StubPlayer>()->Win = true;
    Rig().ShowShake();  // a blast at the end does not shake the locked camera
    for (int i = 0; i < 10; ++i) {
        // Moves the player before each frame. A smoothed follow would trail behind him, so the
        // tight tolerance below only holds for a snap within the same frame.
        PlayerT().SetPosition({0.5f * float(i), 0, -2 - 0.3f * float(i)});
        Step();
        EXPECT_LT(engine::Distance(CamT().position(), PlayerT().position() + kOffset), 1e-5f) << "frame " << i;
    }
    // Takes precedence over Win, which is still true: from here the camera must stay where it is
    // although the player moves on.
    Rig().UnFollowCharacter = true;
    const engine::Vec3 stays = CamT().position();
    PlayerT().SetPosition({3, 1, -7});
    Run(1, 0.02);
    EXPECT_LT(engine::Distance(CamT().position(), stays), 1e-5f);
}

struct WatchCase {
    const char* name;
    engine::Vec3 vehicle;
    bool turns;
};

class MainCameraWatchTest : public MainCameraTest, public ::testing::WithParamInterface<WatchCase> {};

TEST_P(MainCameraWatchTest, TheCameraTurnsToTheVehicleOnlyWithinThirtySixMetres) {
    const WatchCase& c = GetParam();
    // Keeps the camera at (0, 17, -13), so the distance to the vehicle depends only on the case.
    Rig().UnFollowCharacter = true;
    Rig().FollowVehicle = true;
    At("Bus")->transform().SetPosition(c.vehicle);
    // Taken before the run as the reference for the case in which the camera must not turn.
    const engine::Vec3 forward = CamT().forward();
    Run(3, 0.02);
    const engine::Vec3 toVehicle = (c.vehicle - CamT().position()).normalized();
    if (c.turns) {
        // A dot product above 0.999 means the view is within about 2.6 degrees of the vehicle,
        // which leaves room for an eased turn.
        EXPECT_GT(engine::Dot(CamT().forward(), toVehicle), 0.999f);
        EXPECT_NEAR(CamT().right().y, 0, 1e-3f) << "world up stays up";
    } else {
        EXPECT_LT(engine::Distance(CamT().forward(), forward), 1e-5f);
    }
}

// From the camera at (0, 17, -13), "Near" is about 20.6 m away. The distance includes the 17 m of
// height: for "JustInside" it is the root of 30² + 17² + 6².
INSTANTIATE_TEST_SUITE_P(Distances, MainCameraWatchTest, ::testing::Values(
    WatchCase{"Near", {-10, 0, -7}, true},
    WatchCase{"JustInside", {-30, 0, -7}, true},   // 35.0 m from the camera
    WatchCase{"Beyond", {-40, 0, -7}, false}),     // 44 m
    [](const auto& info) { return std::string(info.param.name); });

// ---- defeat ---------------------------------------------------------------------------------

TEST_F(MainCameraTest, TheDefeatEffectCompletesOnRealTimeWhileTimeRunsSlow) {
    Rig().Wasted();
    // Checked before any frame has run, so the volume must be enabled by the call itself.
    EXPECT_TRUE(Get<engine::PostVolume>("Main Camera")->enabled());
    // 1 → 0.35 at 2 per real second: 0.325 s.
    Run(0.3, 1.0 / 60);
    EXPECT_GT(TimeScale(), 0.35f);
    // 0.35 s in all. Unclamped, the scale would now be 1 - 0.7 = 0.3, so 0.35 shows that it stops
    // at its floor.
    Run(0.05, 1.0 / 60);
    EXPECT_FLOAT_EQ(TimeScale(), 0.35f);
    EXPECT_FALSE(Rig().SlowMotion);
    // Tilt 50° → 60° at 5°/s and blur 20 m → 0.1 m at 5 m/s take about 2 and 4 real seconds;
    // at 0.35 game time they would take three times as long.
    Run(4.2, 1.0 / 60);
    EXPECT_FLOAT_EQ(TimeScale(), 0.35f) << "held 2 game seconds (5.7 real) before easing back";
    EXPECT_FALSE(Rig().Zoom);
    EXPECT_FLOAT_EQ(Cam().fieldOfView, 50);
    EXPECT_LT(engine::Distance(CamT().localEulerAngles(), {60, 0, 0}), 1e-2f);
    EXPECT_FALSE(Rig().Blur);
    EXPECT_FLOAT_EQ(Get<engine::PostVolume>("Main Camera")->focusDistance, 0.1f);
    EXPECT_FLOAT_EQ(Get<engine::ColorGrading>("Main Camera")->saturation, -1);
    EXPECT_TRUE(Rig().IsWated);
}

TEST_F(MainCameraTest, TimeReturnsToNormalInThirteenStepsOfFiveHundredths) {
    Rig().Wasted();
    frameDt = 1.0 / 60;
    int steps = 0;
    // The scale is 1 before the effect bites, so without this flag the loop could end on its first
    // frame.
    bool slowed = false;
    float last = TimeScale();
    // At most 40 real seconds, so an effect that never brings time back fails the checks below
    // instead of hanging the test.
    for (int frame = 0; frame < 60 * 40; ++frame) {
        Step();
        const float now = TimeScale();
        if (now < last) {
            slowed = true;
        } else if (now > last) {
            EXPECT_NEAR(now - last, 0.05f, 1e-5f);
            ++steps;
        }
        last = now;
        if (slowed && now >= 1) break;
    }
    // From 0.35 to 1 is 0.65, which is 13 steps of 0.05.
    EXPECT_EQ(steps, 13);
    EXPECT_GE(TimeScale(), 1.0f);
    // Repeated float additions may end slightly above 1, so a narrow range is allowed; a
    // fourteenth step would reach 1.05 and fail.
    EXPECT_LT(TimeScale(), 1.001f);
    Run(2, 1.0 / 60);
    EXPECT_GE(TimeScale(), 1.0f) << "no further step";
    EXPECT_LT(TimeScale(), 1.001f);
    EXPECT_FLOAT_EQ(Get<engine::ColorGrading>("Main Camera")->saturation, -1) << "grey for the rest of the level";
}

}  // namespace
}  // namespace test
