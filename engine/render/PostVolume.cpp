/*
 * Registers the fields of both components by name; each list is bound to its own class's members.
 */
#include "engine/render/PostVolume.h"

namespace engine {

void PostVolume::Describe(TypeInfo<PostVolume>& t) {
    t.Field("depthOfField", &PostVolume::depthOfField)
        .Field("focusDistance", &PostVolume::focusDistance)
        .Field("aperture", &PostVolume::aperture)
        .Field("focalLength", &PostVolume::focalLength)
        .Field("maxBlur", &PostVolume::maxBlur)
        .Field("saturation", &PostVolume::saturation);
}

// Shares a field name with PostVolume but writes a separate value.
void ColorGrading::Describe(TypeInfo<ColorGrading>& t) { t.Field("saturation", &ColorGrading::saturation); }

}  // namespace engine
