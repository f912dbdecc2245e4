#include "engine/nav/detail/ObstacleShapes.h"

#include <algorithm>
#include <cmath>

namespace engine::nav {

namespace {

// The tile cache bounds an oriented box by a square of half size 1.41 * max(hx, hz).
constexpr float kOrientedBoundsScale = 1.41f;

ObstaclePiece AabbPiece(Vec3 bmin, Vec3 bmax) {
    ObstaclePiece p;
    p.kind = ObstaclePiece::Kind::Box;
    p.pos = bmin;
    p.size = bmax;
    p.boundsMin = bmin;
    p.boundsMax = bmax;
    return p;
}

// Cuts an axis-aligned box into pieces no wider than a tile along x and z.
void SplitAabb(Vec3 bmin, Vec3 bmax, float tile, std::vector<ObstaclePiece>& out) {
    const int nx = std::max(1, int(std::ceil((bmax.x - bmin.x) / tile)));
    const int nz = std::max(1, int(std::ceil((bmax.z - bmin.z) / tile)));
    const float sx = (bmax.x - bmin.x) / float(nx), sz = (bmax.z - bmin.z) / float(nz);
    for (int iz = 0; iz < nz; ++iz) {
        for (int ix = 0; ix < nx; ++ix) {
            const float x0 = bmin.x + sx * float(ix), z0 = bmin.z + sz * float(iz);
            // The last piece ends exactly on the box so rounding leaves no gap.
            const float x1 = ix + 1 == nx ? bmax.x : x0 + sx;
            const float z1 = iz + 1 == nz ? bmax.z : z0 + sz;
            out.push_back(AabbPiece({x0, bmin.y, z0}, {x1, bmax.y, z1}));
        }
    }
}

bool IsQuarterTurn(float deg, int* quarter) {
    const float q = deg / 90.0f;
    const float r = std::round(q);
    if (std::fabs(q - r) > 1e-4f) return false;
    *quarter = ((int(r) % 4) + 4) % 4;
    return true;
}

}  // namespace

std::vector<ObstaclePiece> CylinderPieces(Vec3 base, float radius, float height,
                                          const ObstacleWidening& w) {
    const float r = std::max(0.0f, radius) + w.radius;
    const float y0 = base.y - w.drop;
    const float y1 = base.y + std::max(0.0f, height);
    std::vector<ObstaclePiece> out;
    if (2 * r <= w.tileWorldSize) {
        ObstaclePiece p;
        p.kind = ObstaclePiece::Kind::Cylinder;
        p.pos = {base.x, y0, base.z};
        p.size = {r, y1 - y0, 0};
        p.boundsMin = {base.x - r, y0, base.z - r};
        p.boundsMax = {base.x + r, y1, base.z + r};
        out.push_back(p);
        return out;
    }
    // Wider than a tile: cover the disc with strips along x, each as wide as the disc is at
    // the strip's edge nearest the centre, so nothing inside the disc is left uncarved.
    const int strips = std::max(8, int(std::ceil(2 * r / (w.tileWorldSize * 0.5f))));
    const float sw = 2 * r / float(strips);
    for (int i = 0; i < strips; ++i) {
        const float z0 = -r + sw * float(i), z1 = i + 1 == strips ? r : z0 + sw;
        const float nearest = (z0 <= 0 && z1 >= 0) ? 0.0f : std::min(std::fabs(z0), std::fabs(z1));
        const float hx = std::sqrt(std::max(0.0f, r * r - nearest * nearest));
        SplitAabb({base.x - hx, y0, base.z + z0}, {base.x + hx, y1, base.z + z1}, w.tileWorldSize, out);
    }
    return out;
}

std::vector<ObstaclePiece> BoxPieces(Vec3 centre, Vec3 halfExtents, float yRotationDeg,
                                     const ObstacleWidening& w) {
    Vec3 h{std::max(0.0f, halfExtents.x) + w.radius, std::max(0.0f, halfExtents.y) + w.drop * 0.5f,
           std::max(0.0f, halfExtents.z) + w.radius};
    Vec3 c{centre.x, centre.y - w.drop * 0.5f, centre.z};
    std::vector<ObstaclePiece> out;
    int quarter = 0;
    if (IsQuarterTurn(yRotationDeg, &quarter)) {
        // Axis-aligned after all: carve the exact box, whose bounds are tight.
        if (quarter % 2 == 1) std::swap(h.x, h.z);
        SplitAabb(c - h, c + h, w.tileWorldSize, out);
        return out;
    }
    const Quat rot = Quat::AngleAxis(yRotationDeg, Vec3::up());
    const float maxHalf = w.tileWorldSize * 0.5f / kOrientedBoundsScale;
    const int nx = std::max(1, int(std::ceil(h.x / maxHalf)));
    const int nz = std::max(1, int(std::ceil(h.z / maxHalf)));
    const Vec3 ph{h.x / float(nx), h.y, h.z / float(nz)};
    for (int iz = 0; iz < nz; ++iz) {
        for (int ix = 0; ix < nx; ++ix) {
            const Vec3 local{-h.x + ph.x * float(2 * ix + 1), 0, -h.z + ph.z * float(2 * iz + 1)};
            ObstaclePiece p;
            p.kind = ObstaclePiece::Kind::OrientedBox;
            p.pos = c + rot * local;
            p.size = ph;
            p.yRadians = yRotationDeg * kDegToRad;
            const float br = kOrientedBoundsScale * std::max(ph.x, ph.z);
            p.boundsMin = {p.pos.x - br, p.pos.y - ph.y, p.pos.z - br};
            p.boundsMax = {p.pos.x + br, p.pos.y + ph.y, p.pos.z + br};
            out.push_back(p);
        }
    }
    return out;
}

}  // namespace engine::nav
