/*
 * Gives the ads service one step per frame and lets game code reach it from anywhere. Ads() looks
 * the subsystem up in the current world on each call, so the answer follows a change of world, and
 * falls back to one shared object that does nothing.
 */
#include "platform/ads/AdsSubsystem.h"

#include <spdlog/spdlog.h>

#include "engine/core/World.h"

namespace platform {

namespace {

/// A device with no network: nothing is ever available, nothing is ever shown.
class NoAds final : public AdsService {
public:
    void Init() override {}
    bool IsRewardedVideoAvailable() override { return false; }
    void ShowRewardedVideo(const std::string&) override {}
    bool IsInterstitialReady() override { return false; }
    void ShowInterstitial(const std::string&) override {}
    void LoadBanner() override {}
    void DisplayBanner() override {}
    void HideBanner() override {}
    bool BlocksInput() const override { return false; }
    void Pump(double) override {}
};

}  // namespace

// Unscaled time keeps the service's clock independent of the game's time scale.
void AdsSubsystem::PumpServices(engine::World& w) { service_.Pump(w.time().unscaledDeltaTime); }

AdsService& Ads() {
    engine::World* w = engine::World::Current();
    if (AdsSubsystem* s = w ? w->Get<AdsSubsystem>() : nullptr) return s->service();
    static NoAds none;
    // Static, so the message appears once per process, however often Ads() is called.
    static bool told = false;
    if (!told) {
        told = true;
        spdlog::debug("ads: no ads service in this world; every video is unavailable");
    }
    return none;
}

}  // namespace platform
