#pragma once
// Calls into components that other parts of the game provide, by their registered class,
// field and operation names. The level controller talks to officers, the player, the camera
// rig, the prison indicators and the wall clock this way: while a class is not built (or not
// in the scene), the lookup finds nothing and the call is skipped, so each of those classes
// only has to register itself to be reached.
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Value.h"

namespace level {

/// The first component of the registered class `className` on `o` (null when `o` is null,
/// the class is not registered, or `o` has none).
engine::Component* FindByClass(const engine::GameObject* o, std::string_view className);
/// The first component of that class on any live object, scene and long-lived ones, in
/// visiting order (inactive objects included: singletons may sit on inactive roots).
engine::Component* FindAnyByClass(std::string_view className);

/// Calls the operation `op` on `c`; false (nothing called) when `c` is null, its class
/// declares no such operation, or the arguments do not fit its parameters.
bool CallOp(engine::Component* c, std::string_view op, const std::vector<engine::Value>& args = {});
/// Sets a field; false when `c` is null, has no such writable field or the value does not fit.
bool SetField(engine::Component* c, std::string_view field, const engine::Value& v);
/// A bool field's value; `fallback` when `c` is null or the field is missing or not a bool.
bool GetBool(const engine::Component* c, std::string_view field, bool fallback = false);

}  // namespace level
