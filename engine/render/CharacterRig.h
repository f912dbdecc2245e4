#pragma once
// Characters as articulated primitives: a head with eyes, a torso, two-part legs with shoes,
// arms with hands, an optional hat and an optional baton, posed procedurally. The rig has
// no state: each frame the caller passes the pose and gets draw items back.
//
// Rig space: feet on y = 0, facing +Z, about 1.75 m tall at scale 1.
#include <vector>

#include "engine/render/Frame.h"
#include "engine/render/Renderer.h"

namespace engine {

enum class CharacterPose : std::uint8_t {
    Idle,         ///< standing, breathing
    Run,          ///< phase: one stride cycle per unit
    Caught,       ///< hands up, knees a little bent
    KnockedDown,  ///< flat on the back, limbs spread
    Sitting,      ///< on a 0.45 m seat: pelvis over the rig origin, feet forward on the floor
    Cheering,     ///< arms up in a V, hopping; phase: one hop per unit
    Climbing,     ///< facing a ladder or wall; phase: one hand-over-hand cycle per unit
};

enum class HatStyle : std::uint8_t { None, Cap, PeakedCap, Beanie, Helmet };

struct CharacterAppearance {
    Color skin{0.93f, 0.70f, 0.55f};
    Color shirt{0.95f, 0.45f, 0.08f};
    Color trousers{0.95f, 0.45f, 0.08f};
    Color shoes{0.12f, 0.12f, 0.14f};
    Color eyes{0.05f, 0.05f, 0.07f};
    HatStyle hat = HatStyle::None;
    Color hatColor{0.10f, 0.14f, 0.35f};
    Color hatBand{0.95f, 0.80f, 0.20f};  ///< badge or band on a peaked cap, brim of a cap
    bool baton = false;                  ///< held in the right hand
    Color batonColor{0.08f, 0.08f, 0.09f};
    Color belt{0.10f, 0.10f, 0.12f};
    bool showBelt = false;
};

struct CharacterPoseState {
    CharacterPose pose = CharacterPose::Idle;
    float phase = 0;    ///< cycles; only the fractional part matters
    float amount = 1;   ///< [0, 1] blend from `from` into the pose (0 = all `from`)
    /// The pose being left during a transition (idle unless an animator says otherwise).
    CharacterPose from = CharacterPose::Idle;
    float fromPhase = 0;
};

struct CharacterPlacement {
    Vec3 position;      ///< world position of the rig origin (between the feet)
    Quat rotation;
    float scale = 1;
};

/// Appends the items of one character (14 to 20 depending on props) to `out`. `outline`
/// is copied to every item so the whole body shares one silhouette line.
void BuildCharacter(const PrimitiveMeshes& meshes, const CharacterAppearance& look,
                    const CharacterPoseState& pose, const CharacterPlacement& placement,
                    std::vector<DrawItem>& out, OutlineStyle outline = {});

}  // namespace engine
