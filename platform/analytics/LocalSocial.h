#pragma once
// The desktop social SDK: app events become entries in the sink; the app launch is the
// entry named "AppActivated". It starts at the first frame after Init. It never covers
// the game with a screen of its own, so the hidden-or-shown callback is kept and never
// called. A start that fails (`failInit`, for tests) leaves it uninitialised and still
// calls the initialised callback, as a failing SDK does.
#include <deque>

#include "platform/analytics/EventSink.h"
#include "platform/analytics/SocialService.h"

namespace platform {

class LocalSocial final : public SocialService {
public:
    struct Settings {
        bool failInit = false;
    };
    explicit LocalSocial(EventSink& sink);
    LocalSocial(EventSink& sink, Settings s) : sink_(sink), s_(s) {}

    bool IsInitialized() const override { return initialised_; }
    void Init(InitializedCallback onInitialized, HiddenOrShownCallback onHiddenOrShown) override;
    void ActivateApp() override;
    void LogAppEvent(std::string_view name, const AppEventParams& params = {}) override;
    void Pump() override;

    void SetFailInit(bool fail) { s_.failInit = fail; }
    /// A new launch of the game: not started, nothing pending.
    void NewLaunch();
    std::size_t pendingCallbacks() const { return pending_.size(); }

private:
    EventSink& sink_;
    Settings s_;
    bool initialised_ = false;
    std::deque<InitializedCallback> pending_;
    HiddenOrShownCallback onHiddenOrShown_;  ///< kept for the SDK's life; the desktop never hides the game
};

}  // namespace platform
