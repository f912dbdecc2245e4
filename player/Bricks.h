#pragma once
// The debris behaviour every weapon adds to a piece it breaks off a wall, a tower or a
// prison part. The piece flies on its own body for the level controller's BrickTimer
// seconds, then, the first frame it is slow (0.1 m/s or less), loses its body and its box
// collider and sinks straight down at 0.25 m/s; at a height of -2 m it is destroyed. So a
// long level never piles up bodies: each piece costs physics only while it flies.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/physics/Rigidbody.h"

namespace player {

class Bricks final : public engine::Component {
public:
    static constexpr float kRestSpeed = 0.1f;    ///< m/s: at or below, the piece has come to rest
    static constexpr float kSinkSpeed = 0.25f;   ///< m/s, straight down
    static constexpr float kSinkTarget = -4.0f;  ///< m, world height the piece sinks toward
    static constexpr float kGoneHeight = -2.0f;  ///< m: at or below, the piece is destroyed
    /// Seconds of waiting when the scene has no level controller to give its BrickTimer.
    static constexpr float kDefaultWait = 3.0f;

    engine::Ref<engine::Rigidbody> RB;  ///< fetched at start; none once the piece rests
    engine::Vec3 OriginalPosition;      ///< where the piece came to rest
    bool Down = false;                  ///< the wait is over: the piece may rest and sink
    engine::Ref<engine::Component> MG;  ///< the level controller (class MainGame), for BrickTimer

    void Start() override;
    void Update() override;
    /// Ends the wait (run as a delayed call by name).
    void ReloadPhysic() { Down = true; }

    static void Describe(engine::TypeInfo<Bricks>& t);
};

}  // namespace player
