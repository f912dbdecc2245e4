#pragma once
// The store that game code reads and writes: the launcher points it at the player's store.
// Without one (a unit test of a component) it is an in-memory store that is never written.
#include "engine/prefs/PreferencesStore.h"

namespace engine {

/// The active preferences store.
PreferencesStore& Prefs();
/// Makes `store` the active one (null: back to the in-memory fallback). Not owned.
void SetActivePreferences(PreferencesStore* store);

}  // namespace engine
