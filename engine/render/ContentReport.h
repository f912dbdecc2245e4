#pragma once
// Content problems found while the game runs (a look or a controller that is missing or
// broken): logged once and kept in World::errors(), where the driver and tests see them.
#include "engine/core/ContentError.h"

namespace engine {

class Component;

/// Reports every error of `r`, naming the object of `c`.
void ReportContentErrors(const LoadResult& r, const Component& c);

}  // namespace engine
