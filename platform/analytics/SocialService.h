#pragma once
// What the game asks of the social network's SDK: start it, report that the app was
// launched, and log named app events with a few parameters. Main thread only.
//
// Init's callbacks come later, in stage 1 of a frame (Pump), never from inside Init.
#include <functional>
#include <string_view>

#include "platform/analytics/EventEntry.h"

namespace platform {

class SocialService {
public:
    using InitializedCallback = std::function<void()>;
    /// `shown` false when the SDK covers the game with a screen of its own, true when it
    /// gives the game back.
    using HiddenOrShownCallback = std::function<void(bool shown)>;

    virtual ~SocialService() = default;
    virtual bool IsInitialized() const = 0;
    /// Starts the SDK; `onInitialized` follows once it has started or failed to (ask
    /// IsInitialized which).
    virtual void Init(InitializedCallback onInitialized, HiddenOrShownCallback onHiddenOrShown) = 0;
    /// Reports one launch of the app.
    virtual void ActivateApp() = 0;
    virtual void LogAppEvent(std::string_view name, const AppEventParams& params = {}) = 0;
    /// Stage 1 of every frame: delivers the callbacks that are due.
    virtual void Pump() = 0;
};

}  // namespace platform
