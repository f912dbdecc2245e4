/*
 * Describes component types at run time and checks loosely typed values against their fields.
 * Coerce turns a Value into the form a FieldType expects or explains why it cannot, with Describe
 * supplying the wording. TypeDesc looks up fields and operations by name and walks base links for
 * IsA. The one registry behind Types() owns the descriptions by name and also finds them by C++
 * type; SetBase links a description to its base through it, so the base must be registered first.
 */
#include "engine/core/TypeInfo.h"

#include <cmath>
#include <fmt/format.h>

namespace engine {

std::string FieldType::Describe() const {
    switch (kind) {
        case Kind::Bool: return "a bool";
        case Kind::Int: return "an integer";
        case Kind::Float: return "a number";
        case Kind::String: return "a string";
        case Kind::Vec2: return "a 2-vector [x,y]";
        case Kind::Vec3: return "a 3-vector [x,y,z]";
        case Kind::Color: return "a colour [r,g,b,a]";
        case Kind::Object: return "an object reference";
        case Kind::Component: return "a component reference";
        case Kind::Enum: return "an enum name or number";
        case Kind::Asset: return fmt::format("a {} name", assetKind);
        case Kind::List: return "a list of " + (element ? element->Describe() : std::string("values"));
    }
    return "?";
}

// Returns false with `error` set when the value does not fit. `out` counts only on success: the
// integer case, for one, writes it before its range check.
bool Coerce(const FieldType& type, const Value& in, Value& out, std::string& error) {
    using K = FieldType::Kind;
    using VK = Value::Kind;
    auto fail = [&] {
        error = fmt::format("expected {}, got {}", type.Describe(), KindName(in.kind));
        return false;
    };
    switch (type.kind) {
        case K::Bool:
            if (in.kind != VK::Bool) return fail();
            out = in;
            return true;
        case K::Int:
            // A whole float is accepted: 3.0 becomes 3, while 3.5 and NaN are refused. The 9.0e15
            // bound stays below 2^53, so the cast is exact; 3e9 passes it and then fails the
            // 32-bit check.
            if (in.kind == VK::Int) { out = in; }
            else if (in.kind == VK::Float && std::floor(in.f) == in.f && std::fabs(in.f) < 9.0e15) { out = Value::Int(std::int64_t(in.f)); }
            else return fail();
            if (out.i < INT32_MIN || out.i > INT32_MAX) {
                error = fmt::format("integer {} does not fit in 32 bits", out.i);
                return false;
            }
            return true;
        case K::Float:
            if (in.kind == VK::Float) out = in;
            else if (in.kind == VK::Int) out = Value::Float(double(in.i));
            else return fail();
            return true;
        case K::String:
            if (in.kind != VK::String) return fail();
            out = in;
            return true;
        case K::Vec2:
        case K::Vec3:
            if (in.kind != VK::Vec3 && in.kind != VK::Vec2) return fail();
            out = in;
            out.kind = type.kind == K::Vec2 ? VK::Vec2 : VK::Vec3;
            if (type.kind == K::Vec2) out.v.z = 0;
            return true;
        case K::Color:
            if (in.kind != VK::Color) return fail();
            out = in;
            return true;
        case K::Object:
            // No value means an empty reference here, not an error; component references do the
            // same.
            if (in.kind == VK::None) { out = Value::Object({}); return true; }
            if (in.kind != VK::Object) return fail();
            out = in;
            return true;
        case K::Component:
            if (in.kind == VK::None) { out = Value::ComponentRef({}); return true; }
            if (in.kind != VK::Component) return fail();
            out = in;
            return true;
        case K::Enum: {
            // The conditional yields a temporary that the reference keeps alive through this case.
            // Without names, every string fails but any whole 32-bit number passes.
            const auto& names = type.enumNames ? *type.enumNames : std::vector<std::string>{};
            if (in.kind == VK::String) {
                for (std::size_t i = 0; i < names.size(); ++i)
                    if (names[i] == in.s) { out = Value::Int(std::int64_t(i)); return true; }
                std::string known;
                for (const auto& n : names) {
                    if (!known.empty()) known += ", ";
                    known += n;
                }
                error = fmt::format("unknown name \"{}\" (one of: {})", in.s, known);
                return false;
            }
            Value asInt;
            // Numbers follow the integer rules, so 2.0 works as 2, and fail() replaces the integer
            // message with the enum's own. With three names, 0 to 2 are accepted and 3 is refused.
            if (!Coerce(FieldType::Of(K::Int), in, asInt, error)) return fail();
            if (!names.empty() && (asInt.i < 0 || asInt.i >= std::int64_t(names.size()))) {
                error = fmt::format("enum value {} out of range 0..{}", asInt.i, names.size() - 1);
                return false;
            }
            out = asInt;
            return true;
        }
        case K::Asset:
            if (in.kind == VK::None) { out = Value::String(""); return true; }
            if (in.kind != VK::String) return fail();
            out = in;
            return true;
        case K::List: {
            if (in.kind != VK::List) return fail();
            std::vector<Value> items;
            items.reserve(in.list.size());
            for (std::size_t i = 0; i < in.list.size(); ++i) {
                Value e;
                std::string why;
                // The first bad element ends the conversion, and nesting adds up in the message,
                // as in "element 1: element 0: ...". `out` is set only once all elements fit.
                if (!Coerce(*type.element, in.list[i], e, why)) {
                    error = fmt::format("element {}: {}", i, why);
                    return false;
                }
                items.push_back(std::move(e));
            }
            out = Value::List(std::move(items));
            return true;
        }
    }
    return fail();
}

const FieldDesc* TypeDesc::FindField(std::string_view n) const {
    if (fields.size() < 8) {
        for (const auto& f : fields)
            if (f.name == n) return &f;
        return nullptr;
    }
    // The index is built on first use and again when the field count or storage address shows that
    // fields were added. Keeping the first of two equal names matches the plain scan used below 8
    // fields.
    if (indexedFields_ != fields.size() || indexedData_ != fields.data()) {
        fieldIndex_.clear();
        for (std::size_t i = 0; i < fields.size(); ++i) fieldIndex_.emplace(fields[i].name, i);  // the first one wins
        indexedFields_ = fields.size();
        indexedData_ = fields.data();
    }
    const auto it = fieldIndex_.find(n);
    return it == fieldIndex_.end() ? nullptr : &fields[it->second];
}

const OpDesc* TypeDesc::FindOp(std::string_view n) const {
    for (const auto& o : ops)
        if (o.name == n) return &o;
    return nullptr;
}

bool TypeDesc::IsA(std::type_index t) const {
    // The type itself counts as a match; the walk ends at a null base.
    for (const TypeDesc* d = this; d; d = d->base)
        if (d->type == t) return true;
    return false;
}

TypeDesc& TypeRegistry::Add(std::unique_ptr<TypeDesc> d) {
    // With a name already known, the new description is dropped, so callers must go on with the
    // returned one.
    if (auto it = byName_.find(d->name); it != byName_.end()) {
        // Registering the same type again (several test fixtures in one process) is harmless.
        assert(it->second->type == d->type && "two component types share one name");
        return *it->second;
    }
    TypeDesc* raw = d.get();
    byType_[raw->type] = raw;
    byName_.emplace(raw->name, std::move(d));
    return *raw;
}

const TypeDesc* TypeRegistry::Find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
}

const TypeDesc* TypeRegistry::Find(std::type_index t) const {
    auto it = byType_.find(t);
    return it == byType_.end() ? nullptr : it->second;
}

std::vector<const TypeDesc*> TypeRegistry::All() const {
    std::vector<const TypeDesc*> out;
    for (const auto& [n, d] : byName_) out.push_back(d.get());
    return out;
}

// An unregistered base gives null, and IsA then stops at this type.
void SetBase(TypeDesc& d, std::type_index base) { d.base = Types().Find(base); }

TypeRegistry& Types() {
    // Built on the first call, so registration during static initialisation finds it ready.
    static TypeRegistry registry;
    return registry;
}

}  // namespace engine
