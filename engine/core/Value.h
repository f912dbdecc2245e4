#pragma once
// A dynamically typed value: what the registry reads from and writes into fields,
// passes to operations, and what the scene loader and the driver convert JSON into.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine {

struct Value {
    enum class Kind : std::uint8_t { None, Bool, Int, Float, String, Vec2, Vec3, Color, Object, Component, List };

    Kind kind = Kind::None;
    bool b = false;
    std::int64_t i = 0;  ///< Int, and enums by number
    double f = 0;        ///< Float (kept wide so a JSON number round-trips before narrowing)
    std::string s;       ///< String, and assets by name
    Vec3 v;              ///< Vec2 uses x and y
    Color c;
    Handle ref;          ///< Object or Component
    std::vector<Value> list;

    static Value None() { return {}; }
    static Value Bool(bool x) { Value r; r.kind = Kind::Bool; r.b = x; return r; }
    static Value Int(std::int64_t x) { Value r; r.kind = Kind::Int; r.i = x; return r; }
    static Value Float(double x) { Value r; r.kind = Kind::Float; r.f = x; return r; }
    static Value String(std::string x) { Value r; r.kind = Kind::String; r.s = std::move(x); return r; }
    static Value Vector2(Vec2 x) { Value r; r.kind = Kind::Vec2; r.v = {x.x, x.y, 0}; return r; }
    static Value Vector3(Vec3 x) { Value r; r.kind = Kind::Vec3; r.v = x; return r; }
    static Value Colour(Color x) { Value r; r.kind = Kind::Color; r.c = x; return r; }
    static Value Object(Handle h) { Value r; r.kind = Kind::Object; r.ref = h; return r; }
    static Value ComponentRef(Handle h) { Value r; r.kind = Kind::Component; r.ref = h; return r; }
    static Value List(std::vector<Value> x) { Value r; r.kind = Kind::List; r.list = std::move(x); return r; }

    bool operator==(const Value& o) const;
};

const char* KindName(Value::Kind k);

}  // namespace engine
