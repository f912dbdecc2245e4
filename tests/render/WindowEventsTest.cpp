// The window's events as the game feels them: inactive windows pause the engine without
// touching the game's time scale; a close request ends the run cleanly.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/input/EventPump.h"
#include "tests/render/SceneFixture.h"

namespace engine::test {
namespace {

using nlohmann::json;

/// Counts the frame steps it gets.
class Ticker : public Component {
public:
    int Updates = 0;
    void Update() override { ++Updates; }
    static void Describe(TypeInfo<Ticker>& t) { t.Field("Updates", &Ticker::Updates); }
};

class WindowEvents : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        if (!Types().Find<Ticker>()) Types().Register<Ticker>("Ticker");
        Load(json::array({{{"name", "Clock"}, {"components", {{{"type", "Ticker"}}}}}}));
        world->time().timeScale = 0.5f;  // the game's slow motion
        Step();
    }
    void Send(WindowEventKind kind) { world->Get<EventPump>()->Inject(WindowEvent{kind}); }
    int Updates() { return Get<Ticker>("Clock").Updates; }
};

// Each row: the events that leave the window inactive, then those that bring it back.
struct PauseCase {
    const char* name;
    std::vector<WindowEventKind> away, back;
};

class WindowPause : public WindowEvents, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(WindowPause, InactiveWindowPausesAndResumesWithoutTouchingTheTimeScale) {
    for (WindowEventKind k : GetParam().away) Send(k);
    Step();  // the events arrive in this frame's input stage
    ASSERT_TRUE(world->time().paused);
    const double gameTime = world->time().time, realTime = world->time().unscaledTime;
    const int updates = Updates();
    Step(30);
    EXPECT_EQ(world->time().time, gameTime) << "no game time passes while paused";
    EXPECT_EQ(Updates(), updates) << "no game code runs while paused";
    EXPECT_GT(world->time().unscaledTime, realTime) << "real time goes on";
    EXPECT_EQ(world->time().timeScale, 0.5f) << "the game's time scale is untouched";

    for (WindowEventKind k : GetParam().back) Send(k);
    Step(2);
    EXPECT_FALSE(world->time().paused);
    EXPECT_GT(world->time().time, gameTime);
    EXPECT_GT(Updates(), updates);
    EXPECT_EQ(world->time().timeScale, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(
    WindowEvents, WindowPause,
    ::testing::Values(PauseCase{"FocusLost", {WindowEventKind::FocusLost}, {WindowEventKind::FocusGained}},
                      PauseCase{"Minimised", {WindowEventKind::Minimised}, {WindowEventKind::Restored}},
                      // Minimising takes focus too; both must come back before the game runs.
                      PauseCase{"MinimisedAndUnfocused", {WindowEventKind::FocusLost, WindowEventKind::Minimised},
                                {WindowEventKind::Restored, WindowEventKind::FocusGained}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowEvents, FocusBackWhileStillMinimisedStaysPaused) {
    Send(WindowEventKind::Minimised);
    Send(WindowEventKind::FocusGained);
    Step();
    EXPECT_TRUE(world->time().paused);
}

TEST_F(WindowEvents, CloseRequestAsksTheWorldToQuit) {
    EXPECT_FALSE(world->quitRequested());
    Send(WindowEventKind::CloseRequested);
    Step();
    EXPECT_TRUE(world->quitRequested());
}

TEST_F(WindowEvents, ResizeAndF11HeadlessChangeNothing) {
    world->Get<EventPump>()->Inject(WindowEvent{WindowEventKind::Resized, 300, 500, 600, 1000});
    world->Get<EventPump>()->Inject(KeyEvent{true, "F11", false});
    Step();
    EXPECT_FALSE(world->time().paused);
    EXPECT_FALSE(world->quitRequested());
}

}  // namespace
}  // namespace engine::test
