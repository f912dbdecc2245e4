#pragma once
// Turns an obstacle shape into the pieces the tile cache carves (internal).
//
// The tile cache carves an obstacle only into the first 8 tile layers its bounds touch and
// silently skips the rest, so a shape wider than a tile is cut into pieces whose bounds span
// at most 2 tiles along each axis (4 columns; 8 layers while at most two floors overlap).
// Shapes are widened by the agent radius, because carved holes are not eroded the way the
// baked walls are, and lowered by the climb height so that an obstacle standing on the floor
// reaches the floor's voxels after they were rounded up.
#include <vector>

#include "engine/core/Math.h"

namespace engine::nav {

struct ObstaclePiece {
    enum class Kind { Cylinder, Box, OrientedBox };
    Kind kind = Kind::Cylinder;
    Vec3 pos;      ///< cylinder: bottom centre; box: minimum corner; oriented box: centre
    Vec3 size;     ///< cylinder: (radius, height, -); box: maximum corner; oriented box: half extents
    float yRadians = 0;  ///< oriented box only
    Vec3 boundsMin, boundsMax;  ///< as the tile cache computes them
};

struct ObstacleWidening {
    float radius = 0;      ///< added to the footprint on every side, metres
    float drop = 0;        ///< the bottom is lowered by this, metres
    float tileWorldSize = 1;  ///< tile edge, metres
};

std::vector<ObstaclePiece> CylinderPieces(Vec3 base, float radius, float height,
                                          const ObstacleWidening& w);
std::vector<ObstaclePiece> BoxPieces(Vec3 centre, Vec3 halfExtents, float yRotationDeg,
                                     const ObstacleWidening& w);

}  // namespace engine::nav
