#pragma once
// Worlds with the UI installed, built from scene JSON in a temporary content folder that also
// holds a copy of the game's content/ui (sprites, font settings), stepped headless with input
// injected through the event pump: the path real input and the driver take. Drawing goes
// through the render subsystem on one shared offscreen screen, opened only by the tests that
// draw (they skip with the reason when there is no GL context).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/EventPump.h"
#include "engine/input/InputSystem.h"
#include "engine/render/Image.h"
#include "engine/render/Screen.h"
#include "engine/ui/UiSubsystem.h"

namespace ui_test {

/// A component whose operations record how they were called: what buttons and bindings hit.
class Receiver : public engine::Component {
public:
    int Total = 0;    ///< sum of the arguments of Add
    int Last = -1;    ///< the last argument of Add
    int Calls = 0;    ///< calls of any operation
    bool State = false;

    void Add(int Length) {
        Total += Length;
        Last = Length;
        ++Calls;
    }
    void Ping() { ++Calls; }
    void SetState(bool on) {
        State = on;
        ++Calls;
    }
    void Pair(int, int) { ++Calls; }

    static void Describe(engine::TypeInfo<Receiver>& t) {
        t.Field("Total", &Receiver::Total)
            .Field("Last", &Receiver::Last)
            .Field("Calls", &Receiver::Calls)
            .Field("State", &Receiver::State)
            .Op("Add", &Receiver::Add)
            .Op("Ping", &Receiver::Ping)
            .Op("SetState", &Receiver::SetState)
            .Op("Pair", &Receiver::Pair);
    }
};

class UiTest : public ::testing::Test {
public:  // the case tables drive the fixture from outside
    /// The shared screen's drawable: the game's default window.
    static constexpr int kScreenWidth = 540, kScreenHeight = 960;

    void SetUp() override;
    void TearDown() override;

    /// Writes a content file (relative to the content folder).
    void Write(const std::string& relative, const std::string& text);
    /// A scene of these root objects, loaded into a fresh world with the UI installed.
    void Load(const nlohmann::json& objects);
    /// Loads tests/ui/fixtures/<name>.json (an {"objects": [...]} scene).
    void LoadFixture(const std::string& name);
    void Step(int frames = 1);

    /// The window the pointer's positions come from (points and drawable pixels).
    void Window(float w, float h, float drawableW = 0, float drawableH = 0);
    // Mouse input at window points (origin top-left), delivered at the next frame.
    void MouseDown(engine::Vec2 window);
    void MouseMove(engine::Vec2 window);
    void MouseUp(engine::Vec2 window);
    /// Down and up at a window point, then one frame.
    void TapWindow(engine::Vec2 window);
    /// Window point of a canvas point, by the canvas mapping written out independently of
    /// the code under test: s = min(W/1080, H/1920), centred, origin bottom-left.
    engine::Vec2 WindowPointOf(engine::Vec2 canvas) const;
    void TapCanvas(engine::Vec2 canvas) { TapWindow(WindowPointOf(canvas)); }

    engine::GameObject& At(const std::string& path);
    template <class T> T& Get(const std::string& path) {
        T* c = At(path).GetComponent<T>();
        if (!c) throw std::runtime_error(path + " has no such component");
        return *c;
    }

    engine::EventPump& pump() { return *world->Get<engine::EventPump>(); }
    engine::InputSystem& input() { return *world->Get<engine::InputSystem>(); }
    engine::ui::UiSubsystem& ui() { return *world->Get<engine::ui::UiSubsystem>(); }

    /// Draws the current state through the render subsystem and reads it back.
    engine::Image Draw();
    static engine::Screen& screen();
    /// Why there is no GL context, or empty.
    static const std::string& glError();

    std::filesystem::path dir;
    std::unique_ptr<engine::World> world;
    float windowW_ = 1080, windowH_ = 1920, drawableW_ = 1080, drawableH_ = 1920;
};

#define UI_REQUIRE_GL()                                                   \
    do {                                                                  \
        if (!glError().empty()) GTEST_SKIP() << "no GL context: " << glError(); \
    } while (0)

/// Pixels of `img` (rows from the top) within [x0, x1) × [y0, y1) whose colour is within
/// `tolerance` (per channel, 0..255) of `c`.
int CountPixels(const engine::Image& img, int x0, int y0, int x1, int y1, engine::Rgba8 c, int tolerance);

}  // namespace ui_test
