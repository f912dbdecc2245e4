/*
 * Registers the light's settings with its type description, pairing each name with a pointer to
 * the member that holds it.
 */
#include "engine/render/Light.h"

namespace engine {

void Light::Describe(TypeInfo<Light>& t) {
    t.Field("color", &Light::color)
        .Field("intensity", &Light::intensity)
        .Field("shadows", &Light::shadows)
        .Field("shadowStrength", &Light::shadowStrength)
        .Field("shadowDistance", &Light::shadowDistance)
        .Field("ambientColor", &Light::ambientColor);
}

}  // namespace engine
