#pragma once
// The desktop game-analytics service: each event becomes one entry in the sink (the local
// file, the recording double, or both). Nothing is sent anywhere.
#include "platform/analytics/AnalyticsService.h"
#include "platform/analytics/EventSink.h"

namespace platform {

class LocalAnalytics final : public AnalyticsService {
public:
    explicit LocalAnalytics(EventSink& sink) : sink_(sink) {}
    void Initialize() override { initialised_ = true; }
    bool IsInitialized() const override { return initialised_; }
    void DesignEvent(std::string_view name) override;
    void DesignEvent(std::string_view name, double value) override;
    void ProgressionEvent(ProgressionStatus status, std::string_view name) override;
    /// A new launch of the game: not initialised again.
    void NewLaunch() { initialised_ = false; }

private:
    EventSink& sink_;
    bool initialised_ = false;
};

}  // namespace platform
