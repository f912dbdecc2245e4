#pragma once
// What the game asks of its game-analytics service: design events (a colon-separated name,
// optionally with a number) and progression events (a level started, completed or failed).
// The service never reports anything back. Main thread only.
#include <string_view>

#include "platform/analytics/EventEntry.h"

namespace platform {

class AnalyticsService {
public:
    virtual ~AnalyticsService() = default;
    /// Called once at boot; events sent before it are kept all the same.
    virtual void Initialize() = 0;
    virtual bool IsInitialized() const = 0;
    virtual void DesignEvent(std::string_view name) = 0;
    virtual void DesignEvent(std::string_view name, double value) = 0;
    /// `name` is the level, e.g. "Level12" or "Tutorial Level".
    virtual void ProgressionEvent(ProgressionStatus status, std::string_view name) = 0;
    /// Stage 1 of every frame (the desktop service has nothing to deliver).
    virtual void Pump() {}
};

}  // namespace platform
