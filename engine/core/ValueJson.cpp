/*
 * Converts JSON into a Value for a declared field type, and back again. The field type, not the
 * shape of the JSON, picks the rule; a mismatch returns false with a message, and lists recurse
 * element by element. References pass through the caller's resolver and are stored as handles,
 * while enums are handed to Coerce. The way back looks handles up in the World, so a reference to
 * something that is gone is written as null.
 */
#include "engine/core/ValueJson.h"

#include <cmath>
#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

using nlohmann::json;

namespace {

// `out` needs room for maxN floats. Elements the array lacks keep what the caller put there, which
// is how defaults work; on failure the first elements may already be overwritten.
bool Numbers(const json& j, std::size_t minN, std::size_t maxN, float* out) {
    if (!j.is_array() || j.size() < minN || j.size() > maxN) return false;
    for (std::size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) return false;
        double d = j[i].get<double>();
        if (!std::isfinite(d)) return false;
        out[i] = float(d);
    }
    return true;
}

// Keeps messages short: a dump of 100 bytes becomes its first 57 plus three dots, 60 in total.
std::string Shown(const json& j) {
    std::string s = j.dump();
    return s.size() > 60 ? s.substr(0, 57) + "..." : s;
}

}  // namespace

// Looser than the Vec3 case of JsonToValue, which insists on three numbers: here [1, 2] gives (1,
// 2, 0). `out` is left alone on failure.
bool JsonToVec3(const json& j, Vec3& out) {
    float v[3] = {0, 0, 0};
    if (!Numbers(j, 2, 3, v)) return false;
    out = {v[0], v[1], v[2]};
    return true;
}

bool JsonToValue(const json& j, const FieldType& type, Value& out, std::string& error, const ObjectResolver& resolve) {
    using K = FieldType::Kind;
    // Sets the message and yields false, so a case can refuse its input with one return.
    auto wrong = [&] {
        error = fmt::format("expected {}, got {}", type.Describe(), Shown(j));
        return false;
    };
    switch (type.kind) {
        case K::Bool:
            if (!j.is_boolean()) return wrong();
            out = Value::Bool(j.get<bool>());
            return true;
        case K::Int: {
            if (j.is_number_integer()) {
                // Unsigned numbers are capped before the signed cast. Without that,
                // 18446744073709551615 would turn into -1 and pass the 32-bit check below; capped,
                // it stays huge and is refused.
                auto big = j.is_number_unsigned() ? std::int64_t(std::min<std::uint64_t>(j.get<std::uint64_t>(), INT64_MAX)) : j.get<std::int64_t>();
                out = Value::Int(big);
            } else if (j.is_number_float() && std::floor(j.get<double>()) == j.get<double>() && std::fabs(j.get<double>()) < 9e15) {
                // A whole number written as a float is accepted: 3.0 becomes 3, while 3.5 is
                // refused. Below 9e15 a double still holds whole numbers exactly and the cast
                // cannot overflow.
                out = Value::Int(std::int64_t(j.get<double>()));
            } else {
                return wrong();
            }
            // FieldTraits<int>::From narrows to int without a check, so a number such as
            // 3000000000 has to be stopped here.
            if (out.i < INT32_MIN || out.i > INT32_MAX) {
                error = fmt::format("integer {} does not fit in 32 bits", out.i);
                return false;
            }
            return true;
        }
        case K::Float:
            if (!j.is_number() || !std::isfinite(j.get<double>())) return wrong();
            out = Value::Float(j.get<double>());
            return true;
        case K::String:
            if (!j.is_string()) return wrong();
            out = Value::String(j.get<std::string>());
            return true;
        case K::Vec2: {
            float v[2];
            if (!Numbers(j, 2, 2, v)) return wrong();
            out = Value::Vector2({v[0], v[1]});
            return true;
        }
        case K::Vec3: {
            float v[3];
            if (!Numbers(j, 3, 3, v)) return wrong();
            out = Value::Vector3({v[0], v[1], v[2]});
            return true;
        }
        case K::Color: {
            // Alpha starts at 1, so [1, 0, 0] gives an opaque red.
            float v[4] = {0, 0, 0, 1};
            if (!Numbers(j, 3, 4, v)) return wrong();
            out = Value::Colour({v[0], v[1], v[2], v[3]});
            return true;
        }
        case K::Object: {
            // Null is a valid empty reference and needs no resolver.
            if (j.is_null()) { out = Value::Object({}); return true; }
            GameObject* o = nullptr;
            if (!resolve || !resolve(j, o, error)) return false;
            out = Value::Object(o->handle());
            return true;
        }
        case K::Component: {
            if (j.is_null()) { out = Value::ComponentRef({}); return true; }
            GameObject* o = nullptr;
            if (!resolve || !resolve(j, o, error)) return false;
            Component* c = nullptr;
            int index = 0;
            // Picks among several matching components, counted from 0; without a usable "index"
            // the first is taken.
            if (j.is_object() && j.contains("index") && j["index"].is_number_integer()) index = j["index"].get<int>();
            if (j.is_object() && j.contains("component") && j["component"].is_string()) {
                c = o->FindComponent(j["component"].get<std::string>(), index);
                if (c && type.findComponent) {
                    // The named component must also be of the field's class.
                    bool fits = false;
                    // Walks the object's components of the field's class until the lookup returns
                    // null, and accepts the named one if it is among them. This lets a derived
                    // class be named for a field of its base.
                    for (int n = 0; Component* k = type.findComponent(*o, n); ++n) fits = fits || k == c;
                    if (!fits) {
                        error = fmt::format("{} on \"{}\" is not the kind of component this field holds", c->type().name, o->name);
                        return false;
                    }
                }
            } else if (type.findComponent) {
                c = type.findComponent(*o, index);
            }
            // Also reached when the field accepts any class and the JSON names no component, since
            // nothing then says which one is meant.
            if (!c) {
                error = fmt::format("\"{}\" has no such component", o->name);
                return false;
            }
            out = Value::ComponentRef(c->handle());
            return true;
        }
        case K::Enum: {
            Value raw;
            if (j.is_string()) raw = Value::String(j.get<std::string>());
            else if (j.is_number()) raw = j.is_number_integer() ? Value::Int(j.get<std::int64_t>()) : Value::Float(j.get<double>());
            else return wrong();
            return Coerce(type, raw, out, error);
        }
        case K::Asset:
            if (j.is_null()) { out = Value::String(""); return true; }
            if (!j.is_string()) return wrong();
            out = Value::String(j.get<std::string>());
            return true;
        case K::List: {
            if (!j.is_array()) return wrong();
            std::vector<Value> items;
            items.reserve(j.size());
            for (std::size_t i = 0; i < j.size(); ++i) {
                Value e;
                std::string why;
                // The element's own message is kept apart and prefixed, so a fault in a nested
                // list reads like "element 2: element 0: expected ...".
                if (!JsonToValue(j[i], *type.element, e, why, resolve)) {
                    error = fmt::format("element {}: {}", i, why);
                    return false;
                }
                items.push_back(std::move(e));
            }
            out = Value::List(std::move(items));
            return true;
        }
    }
    return wrong();
}

// Reads the member that `type` selects without looking at v.kind, so `v` must have been made for
// that type. Enums come out as numbers, though JsonToValue also takes their names.
json ValueToJson(const Value& v, const FieldType& type, const World& world) {
    using K = FieldType::Kind;
    switch (type.kind) {
        case K::Bool: return v.b;
        case K::Int:
        case K::Enum: return v.i;
        case K::Float: return v.f;
        case K::String:
        case K::Asset: return v.s;
        case K::Vec2: return json::array({v.v.x, v.v.y});
        case K::Vec3: return json::array({v.v.x, v.v.y, v.v.z});
        case K::Color: return json::array({v.c.r, v.c.g, v.c.b, v.c.a});
        case K::Object: {
            // A dead or empty handle gives null, which JsonToValue reads back as an empty
            // reference.
            GameObject* o = world.Resolve(v.ref);
            if (!o) return nullptr;
            return json{{"id", v.ref.Packed()}, {"path", world.PathOf(*o)}};
        }
        case K::Component: {
            Component* c = world.ResolveComponent(v.ref);
            if (!c) return nullptr;
            // The id is the owning object's handle, not the component's; the type name then tells
            // which component is meant.
            return json{{"id", c->gameObject().handle().Packed()},
                        {"path", world.PathOf(c->gameObject())},
                        {"component", c->type().name}};
        }
        case K::List: {
            json a = json::array();
            for (const auto& e : v.list) a.push_back(ValueToJson(e, *type.element, world));
            return a;
        }
    }
    return nullptr;
}

}  // namespace engine
