#pragma once
// The sun: a directional light shining along its object's +Z, with the ambient light of the
// scene. The first enabled light in visiting order is used.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Light final : public Component {
public:
    Color color{1, 0.97f, 0.92f, 1};     ///< linear
    float intensity = 1;
    bool shadows = true;
    float shadowStrength = 0.75f;        ///< [0, 1]: 1 = no sunlight at all in shadow
    float shadowDistance = 45;           ///< metres from the camera that shadows cover
    Color ambientColor{0.42f, 0.45f, 0.52f, 1};  ///< linear light added everywhere on lit items

    static void Describe(TypeInfo<Light>& t);
};

}  // namespace engine
