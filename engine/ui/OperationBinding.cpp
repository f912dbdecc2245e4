/*
 * Turns a binding made of names into a call on a live component, and reports bindings that fail.
 * CallBound resolves the target, then the component and operation, then the argument, and invokes
 * only once all of these have succeeded. Its error text can be handed to ReportBindingError, which
 * adds the owner's path and class.
 */
#include "engine/ui/OperationBinding.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "engine/core/GameObject.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/World.h"
#include "engine/ui/UiSubsystem.h"

namespace engine::ui {

bool CallBound(const OperationCall& call, std::string& error) {
    if (call.operation.empty()) {
        error = "no operation is bound";
        return false;
    }
    GameObject* target = call.target.get();
    if (!target) {
        error = fmt::format("the target of \"{}\" is missing or destroyed", call.operation);
        return false;
    }
    Component* comp = nullptr;
    const OpDesc* op = nullptr;
    if (!call.component.empty()) {
        comp = target->FindComponent(call.component);
        if (!comp) {
            error = fmt::format("{} has no {}", TheWorld().PathOf(*target), call.component);
            return false;
        }
        op = comp->type().FindOp(call.operation);
        if (!op) {
            error = fmt::format("{} has no operation \"{}\"", call.component, call.operation);
            return false;
        }
    } else {
        // The first match in component order wins. A later component with the same operation is
        // not tried, even when the first one's parameters cannot be filled.
        for (const auto& c : target->components())
            if (const OpDesc* o = c->type().FindOp(call.operation)) {
                comp = c.get();
                op = o;
                break;
            }
        if (!op) {
            error = fmt::format("no component of {} has an operation \"{}\"", TheWorld().PathOf(*target), call.operation);
            return false;
        }
    }
    std::vector<Value> args;
    if (op->params.size() == 1) {
        using K = FieldType::Kind;
        // The parameter's kind picks the source: an `argument` of 3 arrives as 3 for Int or Enum
        // and as a float for Float, while Bool takes `state` and ignores `argument`.
        switch (op->params[0].kind) {
            case K::Int:
            case K::Enum: args.push_back(Value::Int(call.argument)); break;
            case K::Float: args.push_back(Value::Float(call.argument)); break;
            case K::Bool: args.push_back(Value::Bool(call.state)); break;
            default:
                error = fmt::format("{}.{} takes {}, which a binding cannot pass", comp->type().name, op->name, op->params[0].Describe());
                return false;
        }
    } else if (op->params.size() > 1) {
        error = fmt::format("{}.{} takes {} arguments; a binding passes at most one", comp->type().name, op->name, op->params.size());
        return false;
    }
    // For an operation without parameters `args` is empty, and the binding's `argument` and
    // `state` go unused.
    op->invoke(*comp, args);
    return true;
}

void ReportBindingError(const Component& owner, const std::string& error) {
    World& w = TheWorld();
    // The full text is also the key for the once-only check, so a different error from the same
    // owner is still reported. Without a UiSubsystem every call reports.
    std::string msg = fmt::format("{}: {}.operation: {}", w.PathOf(owner.gameObject()), owner.type().name, error);
    // Once per world: a button tapped again and again does not fill the log.
    if (auto* ui = w.Get<UiSubsystem>(); ui && !ui->FirstReport(msg)) return;
    spdlog::error("{}", msg);
    w.errors().push_back(msg);
}

}  // namespace engine::ui
