#include "engine/nav/detail/TileMeshProcess.h"

#include <DetourNavMeshBuilder.h>
#include <DetourTileCacheBuilder.h>

namespace engine::nav {

void TileMeshProcess::process(dtNavMeshCreateParams* params, unsigned char* polyAreas,
                              unsigned short* polyFlags) {
    // Carved and unwalkable cells never become polygons, so every polygon here is floor.
    // The layers mark floor with the builder's walkable area id; ours is kNavAreaGround.
    for (int i = 0; i < params->polyCount; ++i) {
        if (polyAreas[i] == DT_TILECACHE_WALKABLE_AREA) polyAreas[i] = kNavAreaGround;
        polyFlags[i] = polyAreas[i] == kNavAreaGround ? kNavFlagWalk : 0;
    }
}

}  // namespace engine::nav
