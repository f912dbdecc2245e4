#pragma once
// What a button, toggle or action binding calls: a registered operation by name on a
// component of a target object, through the one registry (TypeInfo's OpDesc). Handlers take
// no argument, or one: a button's integer `argument` (the game's handlers take the button's
// index this way), or a toggle's new state for a bool parameter.
#include <string>

#include "engine/core/Ref.h"

namespace engine::ui {

struct OperationCall {
    ObjectRef target;
    std::string component;  ///< class name; empty: the first component that has `operation`
    std::string operation;
    int argument = 0;
    bool state = false;     ///< passed to a bool parameter (toggles)
};

/// Calls it. False with `error` naming what is wrong (no target, no such component or
/// operation, a parameter list a binding cannot fill); nothing is called then.
bool CallBound(const OperationCall& call, std::string& error);

/// Reports a failed call once per owner and message: the log and the world's error list,
/// as "path: Class.field: message".
void ReportBindingError(const Component& owner, const std::string& error);

}  // namespace engine::ui
