#pragma once
// Bakes level geometry into a tile cache and the navigation mesh it feeds (internal;
// includes Detour). Each tile is voxelised with its border, filtered, eroded by the agent
// radius and split into floor layers; the layers are compressed into the tile cache, which
// then builds every polygon tile. Obstacles later rebuild single layers from the cache.
#include <DetourNavMesh.h>
#include <DetourTileCache.h>

#include <memory>
#include <string>

#include "engine/nav/NavGeometry.h"
#include "engine/nav/NavSettings.h"
#include "engine/nav/detail/TileAllocator.h"
#include "engine/nav/detail/TileCompressor.h"
#include "engine/nav/detail/TileMeshProcess.h"

namespace engine::nav {

struct TileCacheDeleter {
    void operator()(dtTileCache* p) const { dtFreeTileCache(p); }
};
struct NavMeshDeleter {
    void operator()(dtNavMesh* p) const { dtFreeNavMesh(p); }
};

/// The mesh and everything the tile cache keeps pointers to. Members are destroyed in
/// reverse order: the mesh, then the cache, then the helpers it used.
struct NavMeshData {
    std::unique_ptr<TileAllocator> allocator;
    std::unique_ptr<TileCompressor> compressor;
    std::unique_ptr<TileMeshProcess> meshProcess;
    std::unique_ptr<dtTileCache, TileCacheDeleter> tileCache;
    std::unique_ptr<dtNavMesh, NavMeshDeleter> navMesh;
    float tileWorldSize = 0;  ///< metres
};

/// Checks the settings alone; empty when they are usable.
std::string ValidateSettings(const NavBuildSettings& s);

/// Builds `out` from the geometry. Returns an empty string on success, otherwise what went
/// wrong and where (mesh name and index, triangle, setting); `out` is then unusable.
std::string BuildNavMesh(const NavGeometry& geometry, const NavBuildSettings& settings,
                         NavMeshData& out, NavBuildStats& stats);

}  // namespace engine::nav
