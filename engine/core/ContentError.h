#pragma once
// Bad content is reported as "file: object path: field: what is wrong".
#include <string>
#include <vector>

namespace engine {

struct ContentError {
    std::string file;        ///< path relative to the content folder where possible
    std::string objectPath;  ///< "Canvas/Panel Win/Button Next"; "-" when not about an object
    std::string field;       ///< "Component.field", a key, or "-"
    std::string message;
    std::string Format() const { return file + ": " + objectPath + ": " + field + ": " + message; }
};

/// The outcome of loading content: nothing is half-applied when `errors` is not empty.
struct LoadResult {
    std::vector<ContentError> errors;
    bool ok() const { return errors.empty(); }
    std::string Format() const {
        std::string out;
        for (const auto& e : errors) {
            if (!out.empty()) out += '\n';
            out += e.Format();
        }
        return out;
    }
};

}  // namespace engine
