// The dynamic resolution scale follows the frame time: down when frames run long, up when
// there is room, steady in between and through single slow frames.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <thread>
#include <string>

#include "engine/render/ResolutionGovernor.h"
#include "engine/render/Screen.h"

namespace engine::test {
namespace {

struct Case {
    const char* name;
    float startMs;      // frame time at full scale
    float expectLo, expectHi;  // scale after 400 frames
};

// Frame time as if the cost were proportional to the pixel count, plus 2 ms of fixed work.
float FrameMs(float fullMs, float scale) { return 2 + (fullMs - 2) * scale * scale; }

class Governor : public testing::TestWithParam<Case> {};

TEST_P(Governor, SettlesWhereTheFrameFitsTheTarget) {
    const Case& c = GetParam();
    ResolutionGovernor g;  // 16.7 ms, scale 0.5-1
    float s = g.Scale();
    for (int f = 0; f < 400; ++f) s = g.Update(FrameMs(c.startMs, s));
    EXPECT_GE(s, c.expectLo);
    EXPECT_LE(s, c.expectHi);
    // Once settled, the frame fits the target (unless the floor is reached).
    if (s > 0.5f) {
        EXPECT_LE(FrameMs(c.startMs, s), 16.7f * 1.05f);
    }
}

INSTANTIATE_TEST_SUITE_P(FrameTimes, Governor,
                         testing::Values(Case{"FastStaysFull", 10, 1.0f, 1.0f},
                                         Case{"JustFitsStaysFull", 16, 1.0f, 1.0f},
                                         Case{"TwiceTooSlowDropsToAboutSeventyPercent", 33, 0.64f, 0.75f},
                                         Case{"FarTooSlowStopsAtTheFloor", 120, 0.5f, 0.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GovernorTest, OneSlowFrameChangesNothingAndHeadroomBringsTheScaleBack) {
    ResolutionGovernor g;
    for (int f = 0; f < 19; ++f) g.Update(12);
    g.Update(60);  // one hitch in twenty frames: mean 14.4 ms
    EXPECT_EQ(g.Scale(), 1.0f);
    for (int f = 0; f < 40; ++f) g.Update(40);
    float low = g.Scale();
    EXPECT_LT(low, 1.0f);
    for (int f = 0; f < 400; ++f) g.Update(FrameMs(8, g.Scale()));
    EXPECT_EQ(g.Scale(), 1.0f);
    // A broken clock reading is ignored.
    g.Update(-1);
    g.Update(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(g.Scale(), 1.0f);
}

TEST(GovernorTest, TheScreenScalesOnlyWindowedFramesAndOnlyWhenAskedTo) {
    // Slow frames: a target of 0.1 ms that no frame meets and a window of one frame make
    // every call a decision.
    ScreenOptions o;
    o.renderScale = 0.9f;
    o.dynamicResolution = true;
    o.resolution.window = 1;
    o.resolution.targetMs = 0.1f;
    o.resolution.minScale = 0.5f;
    o.display.headless = true;
    Screen headless(o);
    for (int f = 0; f < 10; ++f) EXPECT_EQ(headless.NextFrameScale(), 0.9f) << "headless pictures keep renderScale";
    o.display.headless = false;
    o.dynamicResolution = false;
    Screen fixed(o);
    for (int f = 0; f < 10; ++f) EXPECT_EQ(fixed.NextFrameScale(), 0.9f);
    o.dynamicResolution = true;
    Screen windowed(o);  // never opened: the scale needs no window
    float s = windowed.NextFrameScale();
    EXPECT_EQ(s, 0.9f) << "the first frame starts at renderScale";
    for (int f = 0; f < 40; ++f) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        s = windowed.NextFrameScale();
    }
    EXPECT_EQ(s, 0.5f) << "slow frames bring the scale down to its floor";
}

}  // namespace
}  // namespace engine::test
