/*
 * Simulates one full-screen video at a time plus a banner, and reports what happens through a
 * queue instead of calling listeners directly. Shows, taps, closes and setting changes alter the
 * state at once and append any events they cause; Pump runs the countdown, then delivers the
 * events in order. Init queues the opening availability reports, but queries and shows work
 * without it. For a flaky kind, a query remembers its answer and the next show spends it.
 */
#include "platform/ads/AdsSimulator.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// The flaky answers come from their own stream, so asking for ads never shifts the game's
// random numbers; the salt keeps it from repeating the game's stream for the same seed.
constexpr std::uint64_t kStreamSalt = 0x6164732d73696dULL;

constexpr double kDefaultVideoSeconds = 5;

AdCallback ShowFailed(AdKind k) { return k == AdKind::Rewarded ? AdCallback::RewardedShowFailed : AdCallback::InterstitialShowFailed; }

}  // namespace

AdsSimulator::AdsSimulator() : AdsSimulator(Settings{}) {}

AdsSimulator::AdsSimulator(Settings s) : s_(s) {
    // The negated test also catches NaN; with the finite check, 0, −3, NaN and infinity all become
    // 5 seconds.
    if (!(s_.videoSeconds > 0) || !std::isfinite(s_.videoSeconds)) s_.videoSeconds = kDefaultVideoSeconds;
    stream_.Seed(s_.seed ^ kStreamSalt);
}

// The draw hook and every setting but the seed survive, while listeners must be added again and
// Init called again for its reports.
void AdsSimulator::NewLaunch(std::uint64_t seed) {
    video_.reset();
    queue_.clear();
    RemoveAllListeners();
    shown_ = {0, 0};
    bannerLoaded_ = bannerVisible_ = false;
    initialised_ = false;
    lastAnswer_ = {};
    s_.seed = seed;
    stream_.Seed(seed ^ kStreamSalt);
}

void AdsSimulator::Init() {
    if (initialised_) return;
    initialised_ = true;
    // The service loads one video of each kind as it starts, and says how that went.
    QueueReload(AdKind::Rewarded);
    QueueReload(AdKind::Interstitial);
}

bool AdsSimulator::Answer(AdKind kind, bool fresh) {
    auto& last = lastAnswer_[std::size_t(kind)];
    if (fresh || !last) last = (stream_.NextU32() >> 31) != 0;  // the top bit: PCG's best
    return *last;
}

bool AdsSimulator::Query(AdKind kind) {
    // Leaves before a flaky answer is drawn, so asking during a video neither advances the stream
    // nor replaces the remembered answer.
    if (video_) return false;
    switch (availability(kind)) {
        case AdAvailability::Ready: return true;
        case AdAvailability::None: return false;
        case AdAvailability::Flaky: return Answer(kind, true);
    }
    return false;
}

void AdsSimulator::Show(AdKind kind, const std::string& placement) {
    if (video_) {
        Queue(ShowFailed(kind), placement, false, "another video is on screen");
        return;
    }
    bool available = false;
    switch (availability(kind)) {
        case AdAvailability::Ready: available = true; break;
        case AdAvailability::None: available = false; break;
        case AdAvailability::Flaky:
            available = Answer(kind, false);
            // After a query says yes, the first show plays; a second show with no query in between
            // draws its own answer and may fail.
            lastAnswer_[std::size_t(kind)].reset();  // that answer is spent
            break;
    }
    if (!available) {
        Queue(ShowFailed(kind), placement, false, "no video available");
        return;
    }
    video_ = Video{kind, placement, s_.videoSeconds};
    ++shown_[std::size_t(kind)];
    if (kind == AdKind::Rewarded) {
        Queue(AdCallback::RewardedOpened, placement);
        Queue(AdCallback::RewardedStarted, placement);
    } else {
        Queue(AdCallback::InterstitialOpened, placement);
        Queue(AdCallback::InterstitialShowSucceeded, placement);
    }
}

bool AdsSimulator::Finish(bool watched) {
    if (!video_) return false;
    // Taken out first, so the screen is free at once, though listeners hear of the close only when
    // Pump reaches its event.
    Video v = std::move(*video_);
    video_.reset();
    if (v.kind == AdKind::Rewarded) {
        if (watched) {
            Queue(AdCallback::RewardedEnded, v.placement);
            Queue(AdCallback::RewardedRewarded, v.placement);
        }
        Queue(AdCallback::RewardedClosed, v.placement);
    } else {
        Queue(AdCallback::InterstitialClosed, v.placement);
    }
    QueueReload(v.kind);
    return true;
}

void AdsSimulator::QueueReload(AdKind kind) {
    // A flaky kind counts as loaded, so listeners may be told true and the next query still answer
    // no.
    bool loaded = availability(kind) != AdAvailability::None;
    if (kind == AdKind::Rewarded) Queue(AdCallback::RewardedAvailabilityChanged, {}, loaded);
    else if (loaded) Queue(AdCallback::InterstitialReady);
    else Queue(AdCallback::InterstitialLoadFailed, {}, false, "no fill");
}

void AdsSimulator::SetAvailability(AdKind kind, AdAvailability a) {
    AdAvailability old = availability(kind);
    (kind == AdKind::Rewarded ? s_.rewarded : s_.interstitial) = a;
    lastAnswer_[std::size_t(kind)].reset();
    // Only loaded against not loaded matters: Ready to Flaky reports nothing, while Flaky to None
    // reports a rewarded loss.
    bool was = old != AdAvailability::None, now = a != AdAvailability::None;
    // Before Init nothing has been reported yet; Init reports the state it finds.
    if (!initialised_ || was == now) return;
    if (kind == AdKind::Rewarded) Queue(AdCallback::RewardedAvailabilityChanged, {}, now);
    else if (now) Queue(AdCallback::InterstitialReady);  // a loaded interstitial has no "unloaded" callback
}

void AdsSimulator::SetBannerFill(bool fill) {
    s_.bannerFill = fill;
    // Turning the fill back on does not restore the banner; that takes LoadBanner and then
    // DisplayBanner again.
    if (!fill) bannerLoaded_ = bannerVisible_ = false;
}

void AdsSimulator::LoadBanner() {
    if (s_.bannerFill) {
        bannerLoaded_ = true;
        Queue(AdCallback::BannerLoaded);
    } else {
        Queue(AdCallback::BannerLoadFailed, {}, false, "no fill");
    }
}

void AdsSimulator::DisplayBanner() {
    if (bannerLoaded_) bannerVisible_ = true;
}

void AdsSimulator::HideBanner() { bannerVisible_ = false; }

void AdsSimulator::ClickVideo() {
    if (!video_) return;
    Queue(video_->kind == AdKind::Rewarded ? AdCallback::RewardedClicked : AdCallback::InterstitialClicked, video_->placement);
}

void AdsSimulator::ClickBanner() {
    if (bannerVisible_ && !video_) Queue(AdCallback::BannerClicked);
}

AdsHit AdsSimulator::Tap(engine::Vec2 p) {
    AdsHit hit = Screen().HitTest(p);
    switch (hit) {
        case AdsHit::CloseButton: PressClose(); break;
        case AdsHit::Video: ClickVideo(); break;
        case AdsHit::Banner: ClickBanner(); break;
        case AdsHit::Nothing: break;
    }
    return hit;
}

AdsScreen AdsSimulator::Screen() const {
    AdsScreen s;
    s.bannerVisible = bannerVisible_;
    if (video_) {
        s.videoOnScreen = true;
        s.kind = video_->kind;
        s.placement = video_->placement;
        s.secondsLeft = video_->secondsLeft;
    }
    return s;
}

void AdsSimulator::Draw() {
    if (drawHook_) drawHook_(Screen());
}

void AdsSimulator::Pump(double realSeconds) {
    if (video_) {
        // A negative or NaN frame time counts as 0, so the countdown never grows; with 0.1 left, a
        // frame of 0.25 gives 0, not −0.15.
        video_->secondsLeft = std::max(0.0, video_->secondsLeft - std::max(0.0, realSeconds));
        if (video_->secondsLeft <= kEnded) {
            video_->secondsLeft = 0;
            // Runs before the queue is counted below, so the closing events go out in this same
            // call. In driver mode the video stays at 0, and PressClose then counts it as watched.
            if (s_.finishOnCountdown) Finish(true);
        }
    }
    // Only what was queued before this point: callbacks that listeners cause now (a new
    // show from inside a close) wait for the next frame, as they would on a device.
    for (std::size_t n = queue_.size(); n > 0 && !queue_.empty(); --n) {
        // Moved out and popped before delivery, because a listener may add to the queue or clear
        // it through NewLaunch; the loop's empty test covers the second case.
        AdEvent e = std::move(queue_.front());
        queue_.pop_front();
        Deliver(e);
    }
}

void AdsSimulator::Queue(AdCallback type, std::string placement, bool available, std::string error) {
    queue_.push_back(AdEvent{type, std::move(placement), available, std::move(error)});
}

}  // namespace platform
