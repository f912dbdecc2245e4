/*
 * Closing either reloads the active level scene or hides the screen's own object, and Describe
 * exposes that switch and the close operation by name.
 */
#include "level/ScreenPlaceholder.h"

#include "engine/core/World.h"

namespace level {

void ScreenPlaceholder::Close() {
    if (ReloadScene) engine::TheWorld().LoadScene(engine::TheWorld().activeSceneIndex());
    else gameObject().SetActive(false);
}

void ScreenPlaceholder::Describe(engine::TypeInfo<ScreenPlaceholder>& t) {
    t.Field("ReloadScene", &ScreenPlaceholder::ReloadScene).Op("Close", &ScreenPlaceholder::Close);
}

}  // namespace level
