#pragma once
// JSON ↔ Value for a known field type: the one conversion that scene files, template
// overrides and the driver share.
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/TypeInfo.h"
#include "engine/core/Value.h"

namespace engine {

class GameObject;
class World;

/// Turns a reference (a path string, or {"path":..} / {"id":..}) into an object.
/// Returns false with a message when it names nothing.
using ObjectResolver = std::function<bool(const nlohmann::json& target, GameObject*& out, std::string& error)>;

bool JsonToValue(const nlohmann::json& j, const FieldType& type, Value& out, std::string& error,
                 const ObjectResolver& resolve);
nlohmann::json ValueToJson(const Value& v, const FieldType& type, const World& world);
/// Reads [x,y,z] / [x,y] / [r,g,b(,a)] arrays; false when the shape is wrong.
bool JsonToVec3(const nlohmann::json& j, Vec3& out);

}  // namespace engine
