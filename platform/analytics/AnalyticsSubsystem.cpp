#include "platform/analytics/AnalyticsSubsystem.h"

#include <spdlog/spdlog.h>

#include "engine/core/World.h"

namespace platform {

namespace {

AnalyticsSubsystem* Installed() {
    engine::World* w = engine::World::Current();
    return w ? w->Get<AnalyticsSubsystem>() : nullptr;
}

// The caller owns `told`, one flag per service, so the message about one service does not silence
// the other.
void TellOnce(bool& told, const char* what) {
    if (told) return;
    told = true;
    spdlog::debug("analytics: no {} service in this world; its events are dropped", what);
}

class NoAnalytics final : public AnalyticsService {
public:
    void Initialize() override {}
    bool IsInitialized() const override { return false; }
    void DesignEvent(std::string_view) override {}
    void DesignEvent(std::string_view, double) override {}
    void ProgressionEvent(ProgressionStatus, std::string_view) override {}
};

class NoSocial final : public SocialService {
public:
    bool IsInitialized() const override { return false; }
    // Both callbacks are dropped uncalled, so a caller must not wait here for the initialised
    // callback.
    void Init(InitializedCallback, HiddenOrShownCallback) override {}
    void ActivateApp() override {}
    void LogAppEvent(std::string_view, const AppEventParams&) override {}
    void Pump() override {}
};

}  // namespace

AnalyticsService& Analytics() {
    if (AnalyticsSubsystem* s = Installed()) return s->analytics();
    static NoAnalytics none;
    static bool told = false;
    TellOnce(told, "game-analytics");
    return none;
}

SocialService& Social() {
    if (AnalyticsSubsystem* s = Installed()) return s->social();
    static NoSocial none;
    static bool told = false;
    TellOnce(told, "social");
    return none;
}

}  // namespace platform
