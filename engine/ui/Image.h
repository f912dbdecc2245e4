#pragma once
// A sprite drawn into the element's rectangle, tinted by `color`. A filled image draws only
// the part `fillAmount` covers, growing from `fillOrigin`: bars (horizontal, vertical) and
// dials (radial, a sweep about the centre).
#include "engine/ui/Graphic.h"
#include "engine/ui/SpriteRef.h"

namespace engine::ui {

enum class FillMethod : std::int32_t { None, Horizontal, Vertical, Radial };

class Image final : public Graphic {
public:
    SpriteRef sprite;  ///< none: a plain rectangle of `color`
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1;  ///< [0, 1]; outside values count as the nearest end
    /// Where the fill starts. Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top.
    /// Radial: 0 bottom, 1 right, 2 top, 3 left.
    int fillOrigin = 0;
    bool fillClockwise = true;  ///< radial sweep direction
    /// Fits the sprite's own proportions inside the rectangle (centred) instead of
    /// stretching it; a sliced sprite then scales as a whole.
    bool preserveAspect = false;

    static void Describe(TypeInfo<Image>& t);
};

}  // namespace engine::ui
