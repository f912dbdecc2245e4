#pragma once
// Starts the social network's SDK once, when its object (in the boot scene) starts: an SDK
// already running only reports the app launch; otherwise it is initialised, and reports the
// launch once it has started, or writes the one log line "Failed to Initialize the Facebook
// SDK" when it could not.
//
// While the SDK covers the game with a screen of its own the game stands still (time scale
// 0); when it gives the game back, the time scale it had before is restored, so a game
// paused underneath stays paused. The desktop SDK never covers the game.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

class FacebookSdk : public engine::Component {
public:
    void Start() override;

    static void Describe(engine::TypeInfo<FacebookSdk>& t);
};
