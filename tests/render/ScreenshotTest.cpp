// Screenshots: size, orientation and failure messages.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstring>
#include <filesystem>

#include "tests/render/RenderFixture.h"

namespace engine::test {
namespace {

// Renders a scene, has the renderer save the frame as a PNG and judges the outcome from outside.
// The success case decodes the file again and checks its size, a top and a bottom pixel, then
// every byte against ReadFrame. The failure case looks for the path in the returned string, which
// is empty when the save worked. Both render before they save.
class Screenshot : public RenderTest {};

TEST_F(Screenshot, WritesAPngOfTheDrawableSizeWithTheTopRowAtTheTop) {
    // Sky above, a red floor below: the top row of the file must be sky.
    std::vector<DrawItem> items(1);
    items[0].mesh = renderer()->Primitive(PrimitiveShape::Plane);
    items[0].model = Mat4::TRS({}, {}, {500, 1, 500});
    items[0].color = {1, 0, 0};
    items[0].material.shading = Shading::Unlit;
    FrameDesc f = PlainFrame(items);
    // Width and height differ, so swapping them anywhere on the way to the file fails the size
    // checks.
    renderer()->Render(f, {200, 300});

    auto dir = std::filesystem::temp_directory_path() /
               ("render_shot_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "_" + std::to_string(reinterpret_cast<std::uintptr_t>(&f)));
    std::filesystem::create_directories(dir);
    std::string path = (dir / "frame.png").string();
    ASSERT_EQ(renderer()->Screenshot(path), "");

    int w = 0, h = 0, n = 0;
    // The 4 forces RGBA output, which `px` relies on for its four-byte step; `n` gets the file's
    // own channel count.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    ASSERT_NE(data, nullptr) << stbi_failure_reason();
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 300);
    auto px = [&](int x, int y) { return data + (static_cast<std::size_t>(y) * w + x) * 4; };
    EXPECT_NEAR(px(100, 0)[2], SrgbByte(0.8f), 1) << "top row: sky blue";
    EXPECT_EQ(px(100, h - 1)[0], 255) << "bottom row: red floor";
    EXPECT_EQ(px(100, h - 1)[2], 0);
    // The file holds exactly what ReadFrame returns.
    Image frame = renderer()->ReadFrame();
    // Must hold before the memcmp, which reads 200 × 300 × 4 = 240000 bytes from both buffers.
    ASSERT_EQ(frame.pixels.size(), static_cast<std::size_t>(w) * h * 4);
    EXPECT_EQ(0, std::memcmp(frame.pixels.data(), data, frame.pixels.size()));
    stbi_image_free(data);
    std::filesystem::remove_all(dir);
}

TEST_F(Screenshot, AnUnwritablePathIsReportedWithItsName) {
    std::vector<DrawItem> none;
    renderer()->Render(PlainFrame(none), {64, 64});
    std::string path = "/nonexistent-dir/for/shots/frame.png";
    std::string error = renderer()->Screenshot(path);
    EXPECT_NE(error.find(path), std::string::npos) << error;
}

}  // namespace
}  // namespace engine::test
