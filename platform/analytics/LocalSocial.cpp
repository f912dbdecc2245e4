#include "platform/analytics/LocalSocial.h"

namespace platform {

LocalSocial::LocalSocial(EventSink& sink) : LocalSocial(sink, Settings{}) {}

void LocalSocial::Init(InitializedCallback onInitialized, HiddenOrShownCallback onHiddenOrShown) {
    onHiddenOrShown_ = std::move(onHiddenOrShown);
    pending_.push_back(std::move(onInitialized));
}

void LocalSocial::ActivateApp() { sink_.Write(SocialEntry("AppActivated")); }

void LocalSocial::LogAppEvent(std::string_view name, const AppEventParams& params) { sink_.Write(SocialEntry(name, params)); }

void LocalSocial::Pump() {
    // Only the starts asked for before this frame; one asked for from inside a callback
    // completes at the next frame.
    for (std::size_t n = pending_.size(); n > 0 && !pending_.empty(); --n) {
        InitializedCallback done = std::move(pending_.front());
        pending_.pop_front();
        if (!s_.failInit) initialised_ = true;
        if (done) done();
    }
}

void LocalSocial::NewLaunch() {
    initialised_ = false;
    pending_.clear();
    onHiddenOrShown_ = nullptr;
}

}  // namespace platform
