#pragma once
// Parameters of a navigation world: how the mesh is baked and how many agents and
// obstacles it holds. Distances in metres, angles in degrees.
#include <cstddef>

#include "engine/core/Math.h"

namespace engine {

struct NavBuildSettings {
    float agentRadius = 0.5f;  ///< floor is kept this far from walls; obstacles are widened by it
    float agentHeight = 2.0f;  ///< minimum clearance under a ceiling; at least 3 cells
    float agentClimb = 0.4f;   ///< highest step an agent walks up
    float cellSize = 0.2f;     ///< horizontal voxel size, > 0
    float cellHeight = 0.2f;   ///< vertical voxel size, > 0
    float maxSlopeDeg = 45.0f; ///< steepest walkable face, (0, 90)
    float edgeMaxError = 1.3f; ///< how far a simplified border may stray from the voxels, in cells
    /// Tile edge in cells. The tile plus its border on both sides (agent radius in cells + 3)
    /// must fit in 255 cells; 48 cells of 0.2 m make 9.6 m tiles.
    int tileSize = 48;
    int maxAgents = 64;
    /// Carved obstacle pieces held at once, [1, 65535]. A box or cylinder larger than a tile
    /// is carved as several pieces.
    int maxObstacles = 128;
    /// Half size of the box searched for the nearest mesh point when a destination, warp or
    /// new agent lies off the mesh.
    Vec3 nearestSearchHalfExtents{10.0f, 5.0f, 10.0f};
};

/// Figures of one build, for logs and benchmarks.
struct NavBuildStats {
    double buildMs = 0;          ///< wall-clock time of the whole build
    int tilesX = 0, tilesZ = 0;  ///< tile grid
    int layers = 0;              ///< stacked floors summed over all tiles
    int polygons = 0;
    std::size_t rawLayerBytes = 0;         ///< tile cache layers before compression
    std::size_t compressedLayerBytes = 0;  ///< and after
    std::size_t scratchHighWater = 0;      ///< largest scratch memory one tile rebuild used
};

/// Steering parameters of one agent. Speeds in metres per second.
struct AgentParams {
    float radius = 0.5f;
    float height = 2.0f;
    float speed = 3.5f;
    float acceleration = 8.0f;     ///< metres per second squared
    float angularSpeed = 120.0f;   ///< degrees per second; for whoever turns the agent's transform
    float stoppingDistance = 0.0f; ///< the agent halts this far (along its path) from its destination
};

/// Outcome of a ray cast along the mesh surface.
struct NavRaycastHit {
    bool startOnMesh = false;  ///< false: nothing else is set
    bool blocked = false;      ///< the ray met a mesh edge before its end
    float fraction = 1.0f;     ///< [0, 1] of the way to the end where it stopped
    Vec3 position;             ///< where it stopped (the end when not blocked)
    Vec3 normal;               ///< of the edge it met; zero when not blocked
};

/// What Update did, for logs and tests.
struct NavUpdateStats {
    int obstacleRequests = 0;  ///< obstacle pieces added or removed in the tile cache
    int tileRebuilds = 0;      ///< tile layers rebuilt to carve or restore them
    int failures = 0;          ///< tile rebuilds or obstacle requests the tile cache refused
    int replans = 0;           ///< agents given a new path because the mesh under it changed
    int relocated = 0;         ///< agents moved out of a freshly carved hole
};

}  // namespace engine
