/*
 * Turns each load error into one line that adds the using object's path and component type, logs
 * it, then moves it into the world's error list.
 */
#include "engine/render/ContentReport.h"

#include <spdlog/spdlog.h>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

void ReportContentErrors(const LoadResult& r, const Component& c) {
    World& w = c.gameObject().world();
    for (const ContentError& e : r.errors) {
        std::string line = e.Format() + " (used by " + w.PathOf(c.gameObject()) + ", " + c.type().name + ")";
        spdlog::error("{}", line);
        w.errors().push_back(std::move(line));
    }
}

}  // namespace engine
