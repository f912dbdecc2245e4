#pragma once
// The tutorial's guidance, beside the level controller (whose SceneGuide flag is set in the
// tutorial scene): a first hint with a pointing hand; when the guard is knocked down, a
// 1.5 s freeze of the player with a message, the blocking wall taken away, then a second
// hint whose hand points at the prison, and the prison's bricks blinking every 0.5 s until
// the prison is opened, when the second hint goes too. It runs once per scene load (a knocked-down guard stays down in the
// tutorial).
//
// The guard (Police), the prison (Prison) and the player's mover (PlayerController) belong to
// other modules and are reached by registered name. Field names keep the names the scene
// uses.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"
#include "engine/core/TypeInfo.h"

namespace level {

class MainGuide final : public engine::Component {
public:
    static constexpr float kFreeze = 1.5f;       ///< seconds the player stands still once the guard is down
    static constexpr float kSignalPeriod = 0.5f;  ///< seconds between two colours of the prison bricks

    engine::ObjectRef Prison;     ///< scene: the prison to open (its Prison component says when it is open)
    engine::ObjectRef Police;     ///< scene: the tutorial guard (its Police component says when he is down)
    engine::ObjectRef Wall;       ///< scene: the obstacle taken away once the guard is down
    engine::ObjectRef Character;  ///< the player (tag "Character"), found at start
    std::vector<engine::ObjectRef> Hand;       ///< scene: pointing hands, [0] first hint, [1] second hint
    std::vector<engine::ObjectRef> TextGuide;  ///< scene: [0] first hint, [1] second hint, [2] the message of the freeze
    std::vector<engine::ObjectRef> AllBrickPrison;  ///< scene: what blinks: every mesh on these objects and below them
    bool ChangeColors = false;        ///< scene, then state: SignalColors[1] next when set, else [0]
    bool DisabledWall = false;        ///< the guard is down and the sequence has run
    bool ActiveSignalColors = false;  ///< blinking on
    std::vector<engine::Color> SignalColors;  ///< scene: the two blink colours (multiplying the bricks' material)
    /// Scene, optional: the world object Hand[1] points at, at HandTargetOffset (metres, world)
    /// from it; the hand follows its point on screen as the camera moves. None: the hand
    /// stays where the scene put it.
    engine::ObjectRef HandTarget;
    engine::Vec3 HandTargetOffset;

    void Start() override;
    void Update() override;
    void LateUpdate() override;

    /// One blink: the next colour on every brick, and the next blink in 0.5 s, until the
    /// blinking is off or the prison is open (then for good; the bricks keep their colour).
    void Signal();

    static void Describe(engine::TypeInfo<MainGuide>& t);

private:
    void GuardDown();
    void Freeze(bool frozen);
    engine::Sequence Resume();

    bool frozen_ = false;          // the player stands still (the 1.5 s after the guard went down)
    bool secondHintDone_ = false;  // the prison opened after the second hint came: it is gone
};

}  // namespace level
