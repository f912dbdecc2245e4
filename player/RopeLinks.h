#pragma once
// What a rope looks like: its object's children (chain links or rope pieces, each a mesh
// along its local +Z) are laid along the simulated rope after every frame's physics, each
// between two neighbouring particles, turned to the segment and stretched to its length
// when `stretch` is set (rope) or kept at their own length (chain links, alternating a
// quarter turn about the segment so they read as interlocked).
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/physics/ParticleRope.h"

namespace player {

class RopeLinks final : public engine::Component {
public:
    engine::Ref<engine::ParticleRope> rope;  ///< none: the rope on this object
    bool stretch = false;                    ///< scale each piece's z to its segment's length
    bool alternate = true;                   ///< turn every other piece 90° about the segment

    void LateUpdate() override;

    static void Describe(engine::TypeInfo<RopeLinks>& t);
};

}  // namespace player
