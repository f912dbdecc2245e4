#pragma once
// Reaching components by their registered class, field and operation names, through the
// registry: code that talks to a class another module provides never has to link it, and
// while that class is not registered (or not in the scene) the lookup finds nothing and the
// call is skipped.
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Value.h"

namespace engine {

/// The first component of the registered class `className` on `o`; null when `o` is null,
/// the class is not registered, or `o` has none.
engine::Component* FindByClass(const engine::GameObject* o, std::string_view className);
/// The first component of that class on any live object, scene and long-lived ones, in
/// visiting order (inactive objects included: singletons may sit on inactive roots).
engine::Component* FindAnyByClass(std::string_view className);

/// Calls `op` on `c`; its return value goes to `result` when given. An object argument given for a component parameter is turned into
/// that object's component of the parameter's class (a Transform parameter gets the
/// object's transform). False, nothing called, when `c` is null, has no such operation, or
/// the arguments do not fit.
bool CallOp(engine::Component* c, std::string_view op, const std::vector<engine::Value>& args = {},
            engine::Value* result = nullptr);

/// Writes a field; false when `c` is null, the field is missing or read-only, or the value does not fit.
bool SetField(engine::Component* c, std::string_view field, const engine::Value& v);

/// Field readers: `fallback` when `c` is null or the field is missing or of another kind.
bool GetBool(const engine::Component* c, std::string_view field, bool fallback = false);
int GetInt(const engine::Component* c, std::string_view field, int fallback = 0);
/// An object field (a component field gives the component's object); null when none.
engine::GameObject* GetObject(const engine::Component* c, std::string_view field);
/// A string or asset-name field; empty when none.
std::string GetName(const engine::Component* c, std::string_view field);

}  // namespace engine
