#pragma once
// The escape vehicle. Prisoners and the player climb its stairs and take its seats in the
// order of PointSitting; each seated passenger calls GoEscape. When every prisoner of the
// level and the player sit, the level is won (before the car moves) and the car drives to
// the scene's "Point Vehicle Escape" with its passengers as children.
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipRef.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace opponents {

class Vehicle final : public engine::Component {
public:
    static constexpr float kDriveSpeed = 25;        ///< m/s toward the escape point
    static constexpr float kArrived = 0.00001f;     ///< m

    engine::ObjectRef Stairs;                            ///< scene, optional: its animator folds them on leaving
    std::vector<engine::ObjectRef> AllPrisonnier;        ///< every "Prisonnier" at start-up
    engine::Ref<engine::Transform> PointVehicleEscape;   ///< replaced at start-up by "Point Vehicle Escape"
    engine::Ref<engine::Transform> PointVehicle;         ///< boarding point at the foot of the stairs
    engine::Ref<engine::Transform> PointStairs;          ///< top of the stairs
    std::vector<engine::Ref<engine::Transform>> PointSitting;  ///< seats in hand-out order; cleared when taken
    engine::Vec3 OriginalPosition;                       ///< where the loadout places the car
    engine::Vec3 OriginalRotation;                       ///< how the loadout turns it, degrees
    int LengthOfPrisonnier = 0;                          ///< passengers seated, the player included
    bool Go = false;                                     ///< driving away
    engine::Ref<engine::AudioSource> AS;
    engine::ClipRef ClipCar, ClipHappyPrisonnier;
    engine::Ref<engine::Component> MG;                   ///< the level controller (class MainGame)

    void Start() override;
    void Update() override;
    /// Counts one seated passenger; the one that completes the count starts the escape.
    void GoEscape();
    /// The first free seat in hand-out order, now taken; null when every seat is taken.
    engine::Transform* TakeSeat();
    /// The same for callers that reach the vehicle by name: the seat's object, or none.
    engine::ObjectRef TakeSeatObject();

    static void Describe(engine::TypeInfo<Vehicle>& t);

private:
    bool won_ = false;  // YouWin has been called: once per level, even after Go clears on arrival
};

}  // namespace opponents
