#pragma once
// The "navigation" object of content/project.json:
//   "navigation": {"cellSize": 0.2, "cellHeight": 0.2, "agentRadius": 0.5, "agentHeight": 2,
//                  "agentClimb": 0.4, "maxSlope": 45, "edgeMaxError": 1.3, "tileSize": 48,
//                  "maxAgents": 64, "maxObstacles": 128, "nearestSearchHalfExtents": [10, 5, 10]}
// Every key is optional. A key that is unknown, of the wrong type or out of range is
// reported and its default kept; the others still apply.
#include <vector>

#include "engine/core/ContentError.h"
#include "engine/core/Project.h"
#include "engine/nav/NavSettings.h"

namespace engine {

NavBuildSettings ReadNavigationSettings(const Project& project, std::vector<ContentError>& errors);

}  // namespace engine
