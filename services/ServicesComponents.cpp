/*
 * Adds the four service components to the engine's type registry under their class names; a static
 * flag makes second and later calls do nothing.
 */
#include "services/ServicesComponents.h"

#include "engine/core/TypeInfo.h"
#include "services/FacebookEvent.h"
#include "services/FacebookSdk.h"
#include "services/GAEvent.h"
#include "services/TimerAds.h"

void RegisterServicesComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    engine::Types().Register<TimerAds>("TimerAds");
    engine::Types().Register<GAEvent>("GAEvent");
    engine::Types().Register<FacebookEvent>("FacebookEvent");
    engine::Types().Register<FacebookSdk>("FacebookSdk");
}
