#pragma once
// One offscreen display and renderer shared by every GL test of the binary: opening an EGL
// context costs tens of milliseconds, and tests must stay fast on a two-core machine.
#include <gtest/gtest.h>

#include "tests/render/PixelStats.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/render/Display.h"
#include "engine/render/Renderer.h"

namespace engine::test {

class RenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    /// Renders `frame` at `size` and reads it back.
    Image RenderImage(const FrameDesc& frame, PixelSize size = {216, 384});

    static Display* display();
    static Renderer* renderer();

    // A camera 6 m behind the origin at 1.5 m height, looking along +Z and slightly down.
    static CameraView FrontCamera();
    // A frame with no sun shadows, no fog and a plain sky: the baseline most tests start from.
    static FrameDesc PlainFrame(std::span<const DrawItem> items);

private:
    static std::unique_ptr<Display>& displayStore();
    static std::unique_ptr<Renderer>& rendererStore();
    static std::string& skipReason();
};


}  // namespace engine::test
