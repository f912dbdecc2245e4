#pragma once
// Cage bars that swing open with their prison. The bars stop blocking (collider and carved
// hole off) on the call, so prisoners walk out at once while the bars are still turning.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/nav/NavMeshObstacle.h"
#include "engine/physics/BoxCollider.h"

namespace opponents {

class Cage final : public engine::Component {
public:
    static constexpr float kDegreesPerSpeed = 10;  ///< degrees per second per unit of Speed
    static constexpr float kDone = 0.00001f;       ///< degrees: this close to Angle is open

    float Speed = 1;          ///< scene: opening speed factor
    engine::Vec3 Angle;       ///< scene: the open local rotation angles, degrees
    bool Play = false;        ///< opening in progress
    engine::Ref<engine::BoxCollider> Collider;     ///< the bars' blocking collider
    engine::Ref<engine::NavMeshObstacle> NMO;      ///< carves the bars out of the mesh

    void Update() override;
    /// Starts swinging the bars open.
    void DownCage();

    static void Describe(engine::TypeInfo<Cage>& t);

private:
    // The angles being moved, kept here rather than read back from the rotation each frame:
    // a rotation read back gives angles in [0, 360), so bars opening toward -90° would jump
    // to 350° after one frame and turn the long way round.
    engine::Vec3 current_;
};

}  // namespace opponents
