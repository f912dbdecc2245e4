#pragma once
// Joins an ads service to the frame loop: its callbacks are delivered in stage 1 of each
// frame, before input and every game step, and it draws (if it draws) in stage 10. Game
// code reaches the service through platform::Ads().
#include "engine/core/Subsystem.h"
#include "platform/ads/AdsService.h"

namespace platform {

class AdsSubsystem : public engine::Subsystem {
public:
    /// The service outlives the world (the launcher owns it across relaunches).
    explicit AdsSubsystem(AdsService& service) : service_(service) {}
    AdsService& service() { return service_; }

    void PumpServices(engine::World& w) override;
    void Render(engine::World&) override { service_.Draw(); }

private:
    AdsService& service_;
};

/// The current world's ads service; without one (a bare world in a test) a service that
/// never has a video, so callers take their "no ad" path.
AdsService& Ads();

}  // namespace platform
