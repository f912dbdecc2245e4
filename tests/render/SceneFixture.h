#pragma once
// Worlds built from scene JSON in a temporary content folder and drawn through the render
// subsystem, the way the game draws: components → RenderSubsystem → pixels. One offscreen
// screen is shared by every test of the binary (opening a GL context costs tens of ms).
#include <gtest/gtest.h>

#include "tests/render/PixelStats.h"

#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/World.h"
#include "engine/render/Image.h"
#include "engine/render/RenderSubsystem.h"
#include "engine/render/Screen.h"

namespace engine::test {

class SceneTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 216, kHeight = 384;  // pixels: 9:16, a fifth of the canvas

    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    /// Writes a content file (relative to the content folder).
    void Write(const std::string& relative, const std::string& text);
    /// Writes scenes/Test.json with these objects, makes the world and loads the scene.
    void Load(const nlohmann::json& objects);
    /// Runs frames of `dt` seconds without drawing.
    void Step(int frames = 1, double dt = 1.0 / 60.0);
    /// Draws the current state and reads it back (skips the test without GL).
    Image Draw();
    GameObject& At(const std::string& path);
    template <class T> T& Get(const std::string& path) {
        T* c = At(path).GetComponent<T>();
        if (!c) throw std::runtime_error(path + " has no such component");
        return *c;
    }
    /// Calls a registered operation by name, as the driver and buttons do.
    Value Call(Component& c, const std::string& op, std::vector<Value> args = {});

    /// A camera 6 m behind the origin at 1.5 m height, looking along +Z and 10° down, with a
    /// plain blue sky and no fog.
    static nlohmann::json FrontCamera();

    std::filesystem::path dir;
    std::unique_ptr<World> world;
    static Screen& screen();
    static const std::string& glError();  ///< why there is no GL context, or empty
};


}  // namespace engine::test
