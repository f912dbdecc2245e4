#pragma once
// A prisoner: held in a prison (navigation agent off, outlined) until the prison opens, then
// runs to the escape vehicle on its agent, climbs the stairs, takes the first free seat and
// sits there as a child of the vehicle. The player boards by the same sequence and constants.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/render/Animator.h"

namespace opponents {

class Prisonnier final : public engine::Component {
public:
    static constexpr float kClimbSpeed = 5;      ///< m/s up the stairs
    static constexpr float kStairsReached = 0.1f; ///< m from the top of the stairs
    /// m from the boarding point that counts as reaching the stairs. The stairs' trigger is
    /// what a runner normally meets, but the path can end short of it (the bus's carved
    /// obstacle, officers crowding its side): a runner stopped there would wait for ever.
    static constexpr float kStairsArrival = 0.5f;
    static constexpr float kSeatSpeed = 8;       ///< m/s from the stairs to the seat
    static constexpr float kSeatReached = 0.025f; ///< m from the seat

    engine::ObjectRef Vehicle;           ///< the escape vehicle (tag "Vehicle")
    engine::Vec3 PointSetting;           ///< world position of the seat taken
    engine::Vec3 AnglePointSitting;      ///< world rotation angles of that seat, degrees
    engine::Vec3 PointVehicle;           ///< boarding point at own height
    bool RunningToVehicle = false;       ///< boarding phases: at most one is set
    bool ClimbStairs = false;
    bool GoToSitting = false;
    bool OutOfPrison = false;            ///< the prison has opened
    engine::Ref<engine::Animator> AM;
    engine::Ref<engine::NavMeshAgent> NMA;  ///< off in the scene while held
    engine::Ref<engine::Component> MG;      ///< the level controller (class MainGame)

    void Start() override;
    void Update() override;
    void OnTriggerEnter(engine::Collider& other) override;
    /// Starts boarding toward `Point`, the vehicle's boarding point.
    void GoToVehicle(engine::Vec3 Point);

    static void Describe(engine::TypeInfo<Prisonnier>& t);

private:
    void SetAnimation(const char* name, bool on);
    void Face(engine::Vec3 target);
    /// From running to climbing: the agent off, facing the top of the stairs.
    void ReachStairs();
    engine::Vec3 requested_;      // last destination asked of the agent
    bool hasRequested_ = false;
};

}  // namespace opponents
