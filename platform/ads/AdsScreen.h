#pragma once
// What the desktop ads simulator puts on the screen, for the UI layer to draw and the input
// layer to hit-test: a full-screen video with a countdown and a close button, and a banner
// along the bottom edge. Positions are canvas units: the 1080 × 1920 portrait reference
// canvas with its origin at the bottom left, whatever the window size.
#include <string>

#include "engine/core/Math.h"
#include "platform/ads/AdAvailability.h"

namespace platform {

struct CanvasRect {
    float x = 0, y = 0, width = 0, height = 0;  ///< bottom-left corner and size
    bool Contains(engine::Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
};

enum class AdsHit { Nothing, CloseButton, Video, Banner };

struct AdsScreen {
    static constexpr float kCanvasWidth = 1080, kCanvasHeight = 1920;
    /// The standard 320 × 50 point banner scaled to the canvas width.
    static constexpr CanvasRect kBanner{0, 0, kCanvasWidth, kCanvasWidth * 50.0f / 320.0f};
    /// The video covers the whole canvas (and the banner); its close button sits top right.
    static constexpr CanvasRect kVideo{0, 0, kCanvasWidth, kCanvasHeight};
    static constexpr CanvasRect kCloseButton{kCanvasWidth - 40 - 120, kCanvasHeight - 40 - 120, 120, 120};

    bool videoOnScreen = false;
    AdKind kind = AdKind::Rewarded;
    std::string placement;
    double secondsLeft = 0;  ///< real seconds until the video has played to its end; 0 once it has
    bool bannerVisible = false;

    /// The whole seconds the countdown shows (5, 4, ... 1, then 0 once the video has ended).
    int CountdownLabel() const;
    /// What a tap at `p` lands on: a video on screen takes every tap.
    AdsHit HitTest(engine::Vec2 p) const;
};

}  // namespace platform
