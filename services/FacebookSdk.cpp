#include "services/FacebookSdk.h"

#include <memory>

#include <spdlog/spdlog.h>

#include "engine/core/World.h"
#include "platform/analytics/AnalyticsSubsystem.h"

void FacebookSdk::Start() {
    platform::SocialService& sdk = platform::Social();
    if (sdk.IsInitialized()) {
        sdk.ActivateApp();
        return;
    }
    // The callbacks may come after this scene is gone, so they hold the service (which
    // outlives the world) and reach the world that is current when they run, never this
    // component.
    platform::SocialService* service = &sdk;
    auto onInitialized = [service] {
        if (service->IsInitialized()) service->ActivateApp();
        else spdlog::warn("Failed to Initialize the Facebook SDK");
    };
    // The time scale the game had when the SDK covered it: a game paused underneath (time
    // scale 0 from a pause screen) must not be set running when it is given back.
    auto scaleBeforeHidden = std::make_shared<float>(1.0f);
    auto hidden = std::make_shared<bool>(false);
    auto onHiddenOrShown = [scaleBeforeHidden, hidden](bool shown) {
        engine::World* w = engine::World::Current();
        if (!w) return;
        float& scale = w->time().timeScale;
        if (!shown) {
            if (!*hidden) *scaleBeforeHidden = scale;
            *hidden = true;
            scale = 0;
        } else {
            scale = *hidden ? *scaleBeforeHidden : 1.0f;
            *hidden = false;
        }
    };
    sdk.Init(onInitialized, onHiddenOrShown);
}

void FacebookSdk::Describe(engine::TypeInfo<FacebookSdk>&) {}
