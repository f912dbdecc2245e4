#pragma once
// The desktop stand-in for a mobile ads mediation service. It shows no real ads and sends
// nothing anywhere: it keeps an availability per kind, plays a "video" that covers the
// screen for a countdown of real time, shows a bottom banner, and reports all of it through
// the same callbacks, in the same order and on the same main thread, as a mediation service.
//
// For players a video ends by itself when its countdown runs out (watched) or when the close
// button is pressed (abandoned: no reward). In driver mode (`finishOnCountdown` false) a video
// stays on screen until Finish is called.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/Random.h"
#include "platform/ads/AdAvailability.h"
#include "platform/ads/AdsScreen.h"
#include "platform/ads/AdsService.h"

namespace platform {

class AdsSimulator : public AdsService {
public:
    struct Settings {
        AdAvailability rewarded = AdAvailability::Ready;
        AdAvailability interstitial = AdAvailability::Ready;
        bool bannerFill = true;         ///< false: every banner load fails
        double videoSeconds = 5;        ///< real seconds a video plays before it counts as watched; > 0
        bool finishOnCountdown = true;  ///< false (driver): a video stays until Finish
        std::uint64_t seed = 0;         ///< the stream that answers flaky availability queries
    };

    AdsSimulator();
    explicit AdsSimulator(Settings s);

    // ---- AdsService ----
    void Init() override;
    /// Ready: true; None: false; Flaky: a fresh answer from the seeded stream at each call.
    /// False for both kinds while a video is on screen (one full-screen ad at a time).
    bool IsRewardedVideoAvailable() override { return Query(AdKind::Rewarded); }
    bool IsInterstitialReady() override { return Query(AdKind::Interstitial); }
    /// A flaky kind shows a video when the latest query of that kind said yes (a fresh
    /// answer is drawn when it was never asked), as the caller was told.
    void ShowRewardedVideo(const std::string& placement) override { Show(AdKind::Rewarded, placement); }
    void ShowInterstitial(const std::string& placement) override { Show(AdKind::Interstitial, placement); }
    void LoadBanner() override;
    void DisplayBanner() override;
    void HideBanner() override;
    bool BlocksInput() const override { return video_.has_value(); }
    /// Runs the countdown of a video on screen by `realSeconds`, finishes it as watched when
    /// the countdown is over (unless in driver mode), then delivers the queued callbacks.
    void Pump(double realSeconds) override;
    /// Calls the draw hook with what is on screen.
    void Draw() override;

    // ---- the simulator's own controls (driver, tests, input and UI layers) ----
    /// Availability from now on. A change is reported as a mediation service would: a
    /// rewarded kind by RewardedAvailabilityChanged, an interstitial turning available by
    /// InterstitialReady.
    void SetAvailability(AdKind kind, AdAvailability a);
    AdAvailability availability(AdKind kind) const { return kind == AdKind::Rewarded ? s_.rewarded : s_.interstitial; }
    /// False: the banner on screen goes away and loads fail until it is true again.
    void SetBannerFill(bool fill);
    bool bannerFill() const { return s_.bannerFill; }
    /// Ends the video on screen: watched to the end (a rewarded one pays out) or abandoned.
    /// False when no video is on screen.
    bool Finish(bool watched);
    /// The close button: abandons a rewarded video whose countdown has not run out.
    bool PressClose() { return video_ && Finish(video_->secondsLeft <= kEnded); }
    /// A tap in canvas units, as the input layer passes it on: the close button, the video
    /// (a click on the ad) or the banner. Returns what it landed on.
    AdsHit Tap(engine::Vec2 canvasPoint);
    /// A click on the video on screen / on the visible banner.
    void ClickVideo();
    void ClickBanner();

    AdsScreen Screen() const;
    /// Called by Draw with what is on screen; the UI layer installs it.
    void SetDrawHook(std::function<void(const AdsScreen&)> hook) { drawHook_ = std::move(hook); }

    bool videoOnScreen() const { return video_.has_value(); }
    std::optional<AdKind> showing() const { return video_ ? std::optional<AdKind>(video_->kind) : std::nullopt; }
    std::string placement() const { return video_ ? video_->placement : std::string(); }
    double secondsLeft() const { return video_ ? video_->secondsLeft : 0; }
    /// Videos shown since launch, by kind (a show that failed does not count).
    int shown(AdKind kind) const { return shown_[std::size_t(kind)]; }
    bool bannerLoaded() const { return bannerLoaded_; }
    bool bannerVisible() const { return bannerVisible_; }
    std::size_t pendingCallbacks() const { return queue_.size(); }
    const Settings& settings() const { return s_; }

    /// A new launch of the game: no video, no banner, no queued callback, no listener,
    /// counts at 0, the flaky stream reseeded; availability settings stay (they stand for
    /// the network, not for the game).
    void NewLaunch(std::uint64_t seed);

private:
    static constexpr double kEnded = 1e-6;  ///< countdowns within this of 0 have run out
    struct Video {
        AdKind kind;
        std::string placement;
        double secondsLeft;
    };
    bool Query(AdKind kind);
    bool Answer(AdKind kind, bool fresh);
    void Show(AdKind kind, const std::string& placement);
    void Queue(AdCallback type, std::string placement = {}, bool available = false, std::string error = {});
    /// The report that follows a close or a change: the next video of that kind loaded or not.
    void QueueReload(AdKind kind);

    Settings s_;
    engine::Random stream_;
    std::array<std::optional<bool>, 2> lastAnswer_;  ///< flaky: the latest answer per kind
    std::optional<Video> video_;
    std::array<int, 2> shown_{0, 0};
    bool initialised_ = false;
    bool bannerLoaded_ = false, bannerVisible_ = false;
    std::deque<AdEvent> queue_;
    std::function<void(const AdsScreen&)> drawHook_;
};

}  // namespace platform
