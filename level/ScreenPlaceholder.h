#pragma once
// A screen whose own behaviour comes with later work (shop, daily reward, daily missions,
// equipment cards, bonus shop, settings, review prompt, gift box, debug panel): it shows its
// title and a close button, so the level controller's routing can be followed on screen.
#include "engine/core/Component.h"

namespace level {

class ScreenPlaceholder final : public engine::Component {
public:
    /// Closing reloads the level scene instead of only hiding the screen: the equipment cards
    /// hand over to the level this way, which then starts at once.
    bool ReloadScene = false;

    /// The close button.
    void Close();

    static void Describe(engine::TypeInfo<ScreenPlaceholder>& t);
};

}  // namespace level
