/*
 * Resolves class, field and operation names through the type registry, then acts on the component
 * found. The lookups return null on a miss and the other functions accept null, so calls can be
 * nested without checks between them. Values are coerced to the declared type before they reach
 * the component.
 */
#include "level/ByName.h"

#include <string>

#include "engine/core/World.h"

namespace level {

engine::Component* FindByClass(const engine::GameObject* o, std::string_view className) {
    if (!o || !engine::Types().Find(className)) return nullptr;
    return o->FindComponent(className);
}

engine::Component* FindAnyByClass(std::string_view className) {
    if (!engine::Types().Find(className)) return nullptr;
    engine::Component* found = nullptr;
    engine::TheWorld().ForEachObject(true, [&](engine::GameObject& o) {
        // The visit goes on over the remaining objects; this test keeps the first match from being
        // replaced.
        if (!found) found = o.FindComponent(className);
    });
    return found;
}

bool CallOp(engine::Component* c, std::string_view op, const std::vector<engine::Value>& args) {
    if (!c) return false;
    const engine::OpDesc* d = c->type().FindOp(op);
    if (!d || d->params.size() != args.size()) return false;
    // Every argument is converted before the call, so a bad second argument leaves the component
    // untouched.
    std::vector<engine::Value> coerced(args.size());
    std::string error;
    for (std::size_t i = 0; i < args.size(); ++i)
        if (!engine::Coerce(d->params[i], args[i], coerced[i], error)) return false;
    d->invoke(*c, coerced);
    return true;
}

bool SetField(engine::Component* c, std::string_view field, const engine::Value& v) {
    if (!c) return false;
    const engine::FieldDesc* f = c->type().FindField(field);
    if (!f || !f->set) return false;
    engine::Value coerced;
    std::string error;
    if (!engine::Coerce(f->type, v, coerced, error)) return false;
    f->set(*c, coerced);
    return true;
}

bool GetBool(const engine::Component* c, std::string_view field, bool fallback) {
    if (!c) return fallback;
    const engine::FieldDesc* f = c->type().FindField(field);
    // The kind is checked first because only the bool member is read below.
    if (!f || f->type.kind != engine::FieldType::Kind::Bool) return fallback;
    return f->get(*c).b;
}

}  // namespace level
