#pragma once
// What the game asks of an ads mediation service: rewarded videos, interstitials and a
// bottom banner, and the callbacks that report what happened to them.
//
// Everything here is called on the main thread. Calls never deliver callbacks themselves:
// what they cause is queued and reaches the listeners in stage 1 of the next frame
// (`Pump`, called by AdsSubsystem), in the order AdEvent.h lists.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/AdEvent.h"

namespace platform {

using AdsListener = std::function<void(const AdEvent&)>;

class AdsService {
public:
    using ListenerId = std::uint32_t;

    virtual ~AdsService() = default;

    /// Starts the service; the first availability reports follow at the next frame.
    /// Calling it again does nothing.
    virtual void Init() = 0;
    virtual bool IsRewardedVideoAvailable() = 0;
    /// Shows a rewarded video for `placement`; RewardedShowFailed when there is none.
    virtual void ShowRewardedVideo(const std::string& placement) = 0;
    virtual bool IsInterstitialReady() = 0;
    virtual void ShowInterstitial(const std::string& placement) = 0;
    /// Loads a banner of the standard size (320 × 50 points) at the bottom of the screen.
    virtual void LoadBanner() = 0;
    /// Shows the loaded banner (nothing when none is loaded) / takes it off the screen.
    virtual void DisplayBanner() = 0;
    virtual void HideBanner() = 0;

    /// True while a full-screen video covers the game: game input must not reach it.
    virtual bool BlocksInput() const = 0;
    /// Stage 1 of every frame: `realSeconds` is the frame's real time (videos run on real
    /// time, whatever the game's time scale); then the callbacks queued before this call
    /// are delivered.
    virtual void Pump(double realSeconds) = 0;
    /// Stage 10, when the frame is drawn: services that draw inside the game's window do it here.
    virtual void Draw() {}

    /// Listeners get every callback, in the order they were added. Removing one (even
    /// from inside a callback) takes effect at once.
    ListenerId AddListener(AdsListener listener);
    void RemoveListener(ListenerId id);
    std::size_t listenerCount() const { return listeners_.size(); }

protected:
    /// Calls every listener registered now; listeners added meanwhile wait for the next event.
    void Deliver(const AdEvent& e);
    void RemoveAllListeners() { listeners_.clear(); }

private:
    struct Entry {
        ListenerId id;
        std::shared_ptr<AdsListener> call;
    };
    std::vector<Entry> listeners_;
    ListenerId nextId_ = 1;
};

}  // namespace platform
