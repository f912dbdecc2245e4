#pragma once
// Post-processing of the whole picture while this component runs (the first enabled one in
// visiting order counts): depth of field and colour grading. Game code may write the fields
// every frame (the defeat effect eases the focus distance in and the saturation down).
#include "engine/core/Component.h"

namespace engine {

class PostVolume final : public Component {
public:
    bool depthOfField = true;
    float focusDistance = 10;  ///< metres; sharpest there
    float aperture = 5.6f;     ///< f-number: smaller blurs more
    float focalLength = 50;    ///< millimetres, on a 24 mm tall frame
    float maxBlur = 24;        ///< largest blur radius, canvas units
    float saturation = 0;      ///< -1 grey … 0 unchanged … +1 doubled chroma

    static void Describe(TypeInfo<PostVolume>& t);
};

/// Colour grading on its own (kept apart from a PostVolume that the designer may leave
/// disabled): its saturation adds to the volume's. Every enabled one counts.
class ColorGrading final : public Component {
public:
    float saturation = 0;  ///< -1 grey … 0 unchanged … +1 doubled chroma

    static void Describe(TypeInfo<ColorGrading>& t);
};

}  // namespace engine
