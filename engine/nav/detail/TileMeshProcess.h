#pragma once
// Last step of every tile rebuild (internal; includes Detour): gives the polygons their
// area and flags. Detour's default query filter rejects polygons whose flags are 0, so
// every floor polygon must carry kNavFlagWalk or no agent could stand on it.
#include <DetourTileCache.h>

namespace engine::nav {

inline constexpr unsigned char kNavAreaGround = 0;
inline constexpr unsigned short kNavFlagWalk = 0x01;

class TileMeshProcess final : public dtTileCacheMeshProcess {
public:
    void process(struct dtNavMeshCreateParams* params, unsigned char* polyAreas,
                 unsigned short* polyFlags) override;
};

}  // namespace engine::nav
