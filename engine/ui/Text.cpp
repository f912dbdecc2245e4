/*
 * Registers the text component's editable fields by name on top of Graphic's; the members that
 * cache what was last drawn are left out.
 */
#include "engine/ui/Text.h"

#include "engine/core/GameObject.h"

namespace engine::ui {

void Text::Describe(TypeInfo<Text>& t) {
    t.Base<Graphic>()
        .Field("text", &Text::text)
        .Field("fontSize", &Text::fontSize)
        .Field("alignment", &Text::alignment)
        .Field("outlineColor", &Text::outlineColor)
        .Field("outlineWidth", &Text::outlineWidth)
        .Field("wrap", &Text::wrap)
        .Field("bestFit", &Text::bestFit)
        .Field("lineSpacing", &Text::lineSpacing);
}

}  // namespace engine::ui
