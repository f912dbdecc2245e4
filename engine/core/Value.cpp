/*
 * Compares two dynamically typed values and gives each kind a wording for messages. The kind
 * decides which member counts, so whatever the other members hold has no effect.
 */
#include "engine/core/Value.h"

namespace engine {

// No widening happens here: Int 1 and Float 1.0 are unequal because their kinds differ.
bool Value::operator==(const Value& o) const {
    if (kind != o.kind) return false;
    switch (kind) {
        case Kind::None: return true;
        case Kind::Bool: return b == o.b;
        case Kind::Int: return i == o.i;
        case Kind::Float: return f == o.f;
        case Kind::String: return s == o.s;
        // Value::Vector2 stores 0 in z, so comparing the whole vector is right for a 2-vector too.
        case Kind::Vec2:
        case Kind::Vec3: return v == o.v;
        case Kind::Color: return c == o.c;
        case Kind::Object:
        case Kind::Component: return ref == o.ref;
        // Compares lengths, then elements through this same operator, to any depth.
        case Kind::List: return list == o.list;
    }
    return false;
}

const char* KindName(Value::Kind k) {
    switch (k) {
        case Value::Kind::None: return "nothing";
        case Value::Kind::Bool: return "a bool";
        case Value::Kind::Int: return "an integer";
        case Value::Kind::Float: return "a number";
        case Value::Kind::String: return "a string";
        case Value::Kind::Vec2: return "a 2-vector";
        case Value::Kind::Vec3: return "a 3-vector";
        case Value::Kind::Color: return "a colour";
        case Value::Kind::Object: return "an object reference";
        case Value::Kind::Component: return "a component reference";
        case Value::Kind::List: return "a list";
    }
    return "?";
}

}  // namespace engine
