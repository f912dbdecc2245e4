/*
 * Registers the outline's colour and width by name, nothing more.
 */
#include "engine/render/Outline.h"

namespace engine {

void Outline::Describe(TypeInfo<Outline>& t) { t.Field("color", &Outline::color).Field("width", &Outline::width); }

}  // namespace engine
