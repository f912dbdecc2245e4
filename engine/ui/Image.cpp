/*
 * Registers the image's fields on top of those of Graphic, so `color` and `raycastTarget` can be
 * set on an image as well.
 */
#include "engine/ui/Image.h"

#include "engine/core/GameObject.h"

namespace engine::ui {

void Image::Describe(TypeInfo<Image>& t) {
    t.Base<Graphic>()
        .Field("sprite", &Image::sprite)
        .Field("fillMethod", &Image::fillMethod)
        .Field("fillAmount", &Image::fillAmount)
        .Field("fillOrigin", &Image::fillOrigin)
        .Field("fillClockwise", &Image::fillClockwise)
        .Field("preserveAspect", &Image::preserveAspect);
}

}  // namespace engine::ui
