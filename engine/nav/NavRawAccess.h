#pragma once
// The library objects behind a NavWorld, for benchmarks that compare against the raw
// library on the same mesh and for tests that inspect it. Game code has no use for this.
class dtNavMesh;
class dtTileCache;
class dtCrowd;

namespace engine {

class NavWorld;

struct NavWorldAccess {
    static dtNavMesh* Mesh(NavWorld& world);
    static dtTileCache* TileCache(NavWorld& world);
    static dtCrowd* Crowd(NavWorld& world);
};

}  // namespace engine
