/*
 * Looks up class, field and operation names in the type registry on each call, then reads, writes
 * or invokes through the descriptor it finds. Values go through Coerce on their way to a setter or
 * an operation, while the getters go by the field's declared kind. Failure shows only in the
 * return value; the error text from Coerce is dropped.
 */
#include "engine/core/ByName.h"

#include <string>

#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace engine {

namespace {
// A null component and an unknown field give the same null, so callers need a single test.
const engine::FieldDesc* FieldOf(const engine::Component* c, std::string_view field) {
    return c ? c->type().FindField(field) : nullptr;
}
}  // namespace

engine::Component* FindByClass(const engine::GameObject* o, std::string_view className) {
    // FindComponent finds nothing for a class that is not registered.
    return o ? o->FindComponent(className) : nullptr;
}

engine::Component* FindAnyByClass(std::string_view className) {
    if (!engine::Types().Find(className)) return nullptr;
    engine::Component* found = nullptr;
    engine::TheWorld().ForEachObject(true, [&](engine::GameObject& o) {
        // The callback cannot end the walk, so later objects are still visited; the test keeps the
        // first match from being replaced.
        if (!found) found = o.FindComponent(className);
    });
    return found;
}

// Arguments are coerced into a separate list before the call, so a misfit in the last one still
// leaves the operation uncalled. The count must match exactly; there are no default arguments.
bool CallOp(engine::Component* c, std::string_view op, const std::vector<engine::Value>& args, engine::Value* result) {
    if (!c) return false;
    const engine::OpDesc* d = c->type().FindOp(op);
    if (!d || d->params.size() != args.size()) return false;
    std::vector<engine::Value> coerced(args.size());
    std::string error;
    for (std::size_t i = 0; i < args.size(); ++i) {
        engine::Value arg = args[i];
        const engine::FieldType& want = d->params[i];
        if (want.kind == engine::FieldType::Kind::Component && arg.kind == engine::Value::Kind::Object) {
            engine::GameObject* o = engine::ResolveObject(arg.ref);
            engine::Component* found = nullptr;
            // A Transform is taken straight from the object; other classes go through the
            // parameter's own finder, index 0 being the first match.
            if (o && want.component == std::type_index(typeid(engine::Transform))) found = &o->transform();
            else if (o && want.findComponent) found = want.findComponent(*o, 0);
            // An object without the wanted component becomes a reference with a default handle,
            // and Coerce decides whether that fits.
            arg = engine::Value::ComponentRef(found ? found->handle() : engine::Handle{});
        }
        if (!engine::Coerce(want, arg, coerced[i], error)) return false;
    }
    engine::Value out = d->invoke(*c, coerced);
    if (result) *result = std::move(out);
    return true;
}

bool SetField(engine::Component* c, std::string_view field, const engine::Value& v) {
    const engine::FieldDesc* f = FieldOf(c, field);
    if (!f || !f->set) return false;
    engine::Value coerced;
    std::string error;
    // Coercion comes before the setter, so a value that does not fit leaves the field as it was.
    if (!engine::Coerce(f->type, v, coerced, error)) return false;
    f->set(*c, coerced);
    return true;
}

bool GetBool(const engine::Component* c, std::string_view field, bool fallback) {
    const engine::FieldDesc* f = FieldOf(c, field);
    // No conversion from numbers: an Int field holding 1 still gives the fallback.
    if (!f || f->type.kind != engine::FieldType::Kind::Bool) return fallback;
    return f->get(*c).b;
}

int GetInt(const engine::Component* c, std::string_view field, int fallback) {
    const engine::FieldDesc* f = FieldOf(c, field);
    if (!f) return fallback;
    if (f->type.kind == engine::FieldType::Kind::Int) return int(f->get(*c).i);
    // The cast drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
    if (f->type.kind == engine::FieldType::Kind::Float) return int(f->get(*c).f);
    return fallback;
}

engine::GameObject* GetObject(const engine::Component* c, std::string_view field) {
    const engine::FieldDesc* f = FieldOf(c, field);
    if (!f) return nullptr;
    const engine::Value v = f->get(*c);
    if (f->type.kind == engine::FieldType::Kind::Object) return engine::ResolveObject(v.ref);
    if (f->type.kind == engine::FieldType::Kind::Component) {
        // The reference is resolved at the time of the call, and one that no longer resolves gives
        // null.
        engine::Component* k = engine::ResolveComponent(v.ref);
        return k ? &k->gameObject() : nullptr;
    }
    return nullptr;
}

std::string GetName(const engine::Component* c, std::string_view field) {
    const engine::FieldDesc* f = FieldOf(c, field);
    if (!f) return {};
    if (f->type.kind != engine::FieldType::Kind::String && f->type.kind != engine::FieldType::Kind::Asset) return {};
    return f->get(*c).s;
}

}  // namespace engine
