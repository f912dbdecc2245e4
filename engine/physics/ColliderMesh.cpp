#include "engine/physics/ColliderMesh.h"

#include <algorithm>
#include <cmath>

#include <LinearMath/btConvexHullComputer.h>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"

namespace engine {

namespace {

constexpr int kSides = 8;  ///< around a sphere's or a capsule's axis
constexpr int kRings = 4;  ///< from a sphere's pole to its equator

/// Points in the shape's frame whose hull is the shape (curved ones circumscribed).
std::vector<Vec3> HullPoints(const ShapeDesc& d) {
    std::vector<Vec3> p;
    switch (d.type) {
        case ShapeType::Box:
            for (int i = 0; i < 8; ++i)
                p.push_back({(i & 1) ? d.halfExtents.x : -d.halfExtents.x, (i & 2) ? d.halfExtents.y : -d.halfExtents.y,
                             (i & 4) ? d.halfExtents.z : -d.halfExtents.z});
            break;
        case ShapeType::ConvexHull: p = d.points; break;
        case ShapeType::Sphere:
        case ShapeType::Capsule: {
            // Corners on the sphere would leave the faces inside it: push them out by the
            // half-angles of a face in both directions, so every face plane stays at least a
            // radius from the centre and the true shape is inside.
            const float widen = 1.0f / (std::cos(kPi / kSides) * std::cos(0.25f * kPi / kRings));
            const float half = d.type == ShapeType::Capsule ? 0.5f * d.height - d.radius : 0.0f;
            for (int ring = 0; ring <= kRings; ++ring) {
                const float a = 0.5f * kPi * float(ring) / kRings;  // 0 at the equator
                const float r = d.radius * std::cos(a) * widen, y = d.radius * std::sin(a) * widen;
                for (int s = 0; s < (ring == kRings ? 1 : kSides); ++s) {
                    const float b = 2 * kPi * float(s) / kSides;
                    const Vec3 q{r * std::cos(b), y, r * std::sin(b)};
                    p.push_back({q.x, q.y + half, q.z});
                    p.push_back({q.x, -q.y - half, q.z});
                }
            }
            break;
        }
    }
    return p;
}

}  // namespace

ColliderMesh WorldMeshOf(const Collider& c) {
    ColliderMesh out;
    const Transform& t = c.gameObject().transform();
    const Vec3 s = t.lossyScale();
    const ShapeDesc d = c.LocalShape({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    const std::vector<Vec3> local = HullPoints(d);
    if (local.size() < 4) return out;

    btConvexHullComputer hull;
    std::vector<float> coords;
    coords.reserve(local.size() * 3);
    for (const Vec3& p : local) coords.insert(coords.end(), {p.x, p.y, p.z});
    if (hull.compute(coords.data(), 3 * sizeof(float), int(local.size()), 0, 0) < 0 || hull.faces.size() == 0) return out;

    // Shape frame → world: the shape's own turn, the centre, then the object's pose.
    const Vec3 centre = t.TransformPoint(c.center);
    const Quat rot = t.rotation() * d.rotation;
    Vec3 mid;
    for (int i = 0; i < hull.vertices.size(); ++i) {
        const btVector3& v = hull.vertices[i];
        out.vertices.push_back(centre + rot * Vec3{v.x(), v.y(), v.z()});
        mid += out.vertices.back();
    }
    mid = mid / float(out.vertices.size());
    for (int f = 0; f < hull.faces.size(); ++f) {
        // Each face is a planar polygon: a fan from its first corner.
        const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
        const std::uint32_t a = std::uint32_t(first->getSourceVertex());
        for (const btConvexHullComputer::Edge* e = first->getNextEdgeOfFace(); e->getTargetVertex() != int(a);
             e = e->getNextEdgeOfFace()) {
            std::uint32_t b = std::uint32_t(e->getSourceVertex()), cc = std::uint32_t(e->getTargetVertex());
            const Vec3 n = Cross(out.vertices[b] - out.vertices[a], out.vertices[cc] - out.vertices[a]);
            if (Dot(n, out.vertices[a] - mid) < 0) std::swap(b, cc);  // face away from the middle
            out.indices.insert(out.indices.end(), {a, b, cc});
        }
    }
    return out;
}

}  // namespace engine
