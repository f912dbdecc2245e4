#include "engine/prefs/Prefs.h"

namespace engine {

namespace {
PreferencesStore* gActive = nullptr;
}

PreferencesStore& Prefs() {
    if (gActive) return *gActive;
    static PreferencesStore fallback;  // never opened: values live in memory only
    return fallback;
}

void SetActivePreferences(PreferencesStore* store) { gActive = store; }

}  // namespace engine
