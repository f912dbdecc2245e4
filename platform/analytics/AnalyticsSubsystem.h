#pragma once
// Joins the game-analytics and social services to the frame loop (their callbacks are
// delivered in stage 1 of each frame). Game code reaches them through platform::Analytics()
// and platform::Social().
#include "engine/core/Subsystem.h"
#include "platform/analytics/AnalyticsService.h"
#include "platform/analytics/SocialService.h"

namespace platform {

class AnalyticsSubsystem : public engine::Subsystem {
public:
    /// Both services outlive the world (the launcher owns them across relaunches).
    AnalyticsSubsystem(AnalyticsService& analytics, SocialService& social) : analytics_(analytics), social_(social) {}
    AnalyticsService& analytics() { return analytics_; }
    SocialService& social() { return social_; }
    void PumpServices(engine::World&) override {
        analytics_.Pump();
        social_.Pump();
    }

private:
    AnalyticsService& analytics_;
    SocialService& social_;
};

/// The current world's services; without them (a bare world in a test) stand-ins that drop
/// every event (the social one never starts).
AnalyticsService& Analytics();
SocialService& Social();

}  // namespace platform
