// The overlay hook the UI draws through: after post-processing, before read-back.
#include <gtest/gtest.h>
#include <epoxy/gl.h>

#include "tests/render/RenderFixture.h"

namespace engine::test {
namespace {

class Overlay : public RenderTest {
protected:
    void TearDown() override {
        if (renderer()) renderer()->SetOverlay({});
    }
};

TEST_F(Overlay, DrawsOverTheGradedFrameAndShowsInTheReadBack) {
    PixelSize seen{};
    renderer()->SetOverlay([&](PixelSize drawable) {
        seen = drawable;
        // A red 10×10 square in the bottom-left corner of the back buffer.
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 10, 10);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    });
    std::vector<DrawItem> none;
    FrameDesc f = PlainFrame(none);
    f.post.saturation = -1;  // the overlay comes after grading: its red must stay red
    Image img = RenderImage(f, {120, 80});
    EXPECT_EQ(seen, (PixelSize{120, 80}));
    Rgba8 corner = img.At(2, img.height - 3);
    EXPECT_EQ(corner.r, 255);
    EXPECT_EQ(corner.g, 0);
    Rgba8 middle = img.At(60, 40);
    EXPECT_EQ(middle.r, middle.b) << "the rest of the frame is grey";

    // The next frame sets its own state again despite the overlay's changes.
    renderer()->SetOverlay({});
    f.post.saturation = 0;
    Image plain = RenderImage(f, {120, 80});
    EXPECT_NEAR(plain.At(2, plain.height - 3).b, SrgbByte(0.8f), 1);
}

}  // namespace
}  // namespace engine::test
