/*
 * Draws the simulated ad and routes taps to it through a layer of three callbacks. Each callback
 * takes a fresh look at the simulator, so drawing, tap routing and modality follow its current
 * state; the layer itself stores nothing but the reference.
 */
#include "app/AdsOverlay.h"

#include <fmt/format.h>

#include "engine/ui/UiSubsystem.h"
#include "platform/ads/AdsSimulator.h"

namespace app {

namespace {
// Every string here is in content/ui/fonts.json's extraText, so the atlas has its glyphs.
constexpr const char* kRewarded = "奖励视频";
constexpr const char* kInterstitial = "插页广告";
constexpr const char* kBanner = "广告横幅";
}  // namespace

engine::ui::UiLayer AdsOverlay(platform::AdsSimulator& ads) {
    using engine::Color;
    using engine::Vec2;
    engine::ui::UiLayer layer;
    layer.draw = [&ads](engine::ui::CanvasPainter& p) {
        platform::AdsScreen s = ads.Screen();
        // A video replaces the banner: with both wanted, just the video is painted.
        if (s.bannerVisible && !s.videoOnScreen) {
            const auto& b = platform::AdsScreen::kBanner;
            p.Rect({b.x, b.y}, {b.width, b.height}, {0.12f, 0.13f, 0.17f, 0.96f});
            p.Label({b.x, b.y}, {b.width, b.height}, kBanner, b.height * 0.45f, {0.85f, 0.88f, 0.95f, 1});
        }
        if (!s.videoOnScreen) return;
        const auto& v = platform::AdsScreen::kVideo;
        p.Rect({v.x, v.y}, {v.width, v.height}, {0.03f, 0.04f, 0.07f, 1});
        bool rewarded = s.kind == platform::AdKind::Rewarded;
        p.Label({0, v.height * 0.55f}, {v.width, 140}, rewarded ? kRewarded : kInterstitial, 96, {1, 1, 1, 1});
        p.Label({0, v.height * 0.55f - 130}, {v.width, 60}, s.placement, 44, {0.7f, 0.74f, 0.82f, 1});
        int left = s.CountdownLabel();
        if (left > 0) p.Label({0, v.height * 0.35f}, {v.width, 220}, fmt::format("{}", left), 200, {1, 0.85f, 0.3f, 1});
        const auto& c = platform::AdsScreen::kCloseButton;
        // The close button is dimmed while a rewarded video still counts down: 3 left gives
        // opacity 0.55 for a rewarded video and 1.0 for an interstitial.
        p.Sprite("Close", {c.x, c.y}, {c.width, c.height}, Color{1, 1, 1, left > 0 && rewarded ? 0.55f : 1.0f});
    };
    layer.press = [&ads](Vec2 p) {
        platform::AdsScreen s = ads.Screen();
        bool onBanner = s.bannerVisible && platform::AdsScreen::kBanner.Contains(p);
        // During a video a tap anywhere goes to the simulator; otherwise one outside a visible
        // banner is refused with false.
        if (!s.videoOnScreen && !onBanner) return false;
        ads.Tap(p);
        return true;
    };
    layer.modal = [&ads] { return ads.BlocksInput(); };
    return layer;
}

}  // namespace app
