#pragma once
// A loose stave of a burst barrel: it flies on its own light body and shrinks toward
// nothing at 1 unit of scale-vector length per second of game time (a 0.9-long stave is
// gone in 0.9 s); once its scale has no length left the stave, its body and its effect go.
#include "engine/core/Component.h"

namespace player {

class TNTDebris final : public engine::Component {
public:
    /// Units of local-scale vector length lost per second.
    static constexpr float kShrinkSpeed = 1.0f;
    /// Cubic metres of its box below which the stave drops its collider: the physics builds
    /// no convex hull smaller than about a cubic centimetre, and a stave that small hits nothing.
    static constexpr float kNoColliderVolume = 1e-5f;

    void Update() override;

    static void Describe(engine::TypeInfo<TNTDebris>&) {}
};

}  // namespace player
