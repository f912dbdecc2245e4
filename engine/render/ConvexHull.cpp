/*
 * Builds the hull step by step: a starting tetrahedron is taken from extreme points, then each
 * remaining point outside the current hull removes the faces it can see and is joined to the rim
 * of the hole they leave. Faces refer to points by index, and removed ones stay in the list,
 * flagged dead, until the survivors are written out as triangles. Unusable input returns early
 * with an error and an empty mesh.
 */
#include "engine/render/ConvexHull.h"

#include <array>
#include <set>
#include <utility>

namespace engine {
namespace {

// The corners in v are wound so that Cross(v1 - v0, v2 - v0) points along normal; the horizon step
// relies on that direction.
struct Face {
    std::array<int, 3> v;
    Vec3 normal;  // outward, unit
    float offset;  // Dot(normal, p) for points on the face
    bool alive = true;
};

// Takes the winding as given: a, b, c must run so that the cross product points outwards, or the
// caller flips the result as addFace does.
Face MakeFace(const std::vector<Vec3>& p, int a, int b, int c) {
    Face f{{a, b, c}, Cross(p[b] - p[a], p[c] - p[a]).normalized(), 0};
    f.offset = Dot(f.normal, p[a]);
    return f;
}

}  // namespace

ConvexHullResult MakeConvexHull(const std::vector<Vec3>& input) {
    ConvexHullResult out;
    if (input.size() < 4) {
        out.error = "a convex mesh needs at least 4 points, got " + std::to_string(input.size());
        return out;
    }
    Vec3 lo = input[0], hi = input[0];
    for (std::size_t i = 0; i < input.size(); ++i) {
        Vec3 q = input[i];
        if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z)) {
            out.error = "convex mesh point " + std::to_string(i) + " is not a finite number";
            return out;
        }
        lo = {std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z)};
        hi = {std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z)};
    }
    // Tolerance relative to the size of the cloud, so millimetre props and 100 m walls
    // behave alike.
    const float eps = std::max((hi - lo).length(), 1e-6f) * 1e-5f;
    const std::vector<Vec3>& p = input;

    // Initial tetrahedron: two far-apart points, the point farthest from their line, the
    // point farthest from their plane.
    int i0 = 0, i1 = -1, i2 = -1, i3 = -1;
    float best = 0;
    for (int i = 1; i < static_cast<int>(p.size()); ++i)
        if (float d = (p[i] - p[i0]).lengthSquared(); d > best) { best = d; i1 = i; }
    // best is a squared length here and in the line test, hence eps squared; the plane test
    // compares a plain distance.
    if (i1 < 0 || best <= eps * eps) {
        out.error = "convex mesh points all coincide";
        return out;
    }
    best = 0;
    Vec3 axis = (p[i1] - p[i0]).normalized();
    // With a unit axis the cross product's length is the distance from the line: offset (3, 4, 0)
    // and axis (1, 0, 0) give 4, so best becomes 16.
    for (int i = 0; i < static_cast<int>(p.size()); ++i)
        if (float d = Cross(p[i] - p[i0], axis).lengthSquared(); d > best) { best = d; i2 = i; }
    if (i2 < 0 || best <= eps * eps) {
        out.error = "convex mesh points all lie on one line";
        return out;
    }
    Vec3 n = Cross(p[i1] - p[i0], p[i2] - p[i0]).normalized();
    best = 0;
    for (int i = 0; i < static_cast<int>(p.size()); ++i)
        if (float d = std::fabs(Dot(p[i] - p[i0], n)); d > best) { best = d; i3 = i; }
    if (i3 < 0 || best <= eps) {
        out.error = "convex mesh points all lie in one plane";
        return out;
    }

    std::vector<Face> faces;
    // The mean of the four corners lies inside the tetrahedron, so it tells which side of each
    // first face is inward.
    Vec3 centre = (p[i0] + p[i1] + p[i2] + p[i3]) * 0.25f;
    auto addFace = [&](int a, int b, int c) {
        Face f = MakeFace(p, a, b, c);
        if (Dot(f.normal, centre) > f.offset) {  // centre in front: turn it round
            std::swap(f.v[1], f.v[2]);
            f.normal = -f.normal;
            f.offset = -f.offset;
        }
        faces.push_back(f);
    };
    addFace(i0, i1, i2);
    addFace(i0, i1, i3);
    addFace(i0, i2, i3);
    addFace(i1, i2, i3);

    for (int i = 0; i < static_cast<int>(p.size()); ++i) {
        if (i == i0 || i == i1 || i == i2 || i == i3) continue;
        std::vector<int> visible;
        for (int f = 0; f < static_cast<int>(faces.size()); ++f)
            if (faces[f].alive && Dot(faces[f].normal, p[i]) - faces[f].offset > eps)
                visible.push_back(f);
        if (visible.empty()) continue;  // inside or on the hull
        // Horizon: directed edges of visible faces whose reverse is not in a visible face.
        std::set<std::pair<int, int>> edges;
        for (int f : visible) {
            const auto& v = faces[f].v;
            for (int k = 0; k < 3; ++k) edges.insert({v[k], v[(k + 1) % 3]});
            faces[f].alive = false;
        }
        // An edge between two visible faces occurs in both directions and is dropped; a rim edge
        // occurs in one. Keeping that direction winds the new face outwards, since the surviving
        // neighbour holds the reverse.
        for (auto [a, b] : edges)
            if (!edges.count({b, a})) {
                Face f = MakeFace(p, a, b, i);
                faces.push_back(f);
            }
    }

    for (const Face& f : faces) {
        if (!f.alive) continue;
        // Corners are not shared, because each face needs its own normal: a plain tetrahedron
        // gives 12 positions and 12 indices.
        auto base = static_cast<std::uint32_t>(out.mesh.positions.size());
        for (int k = 0; k < 3; ++k) {
            out.mesh.positions.push_back(p[f.v[k]]);
            out.mesh.normals.push_back(f.normal);
        }
        out.mesh.indices.insert(out.mesh.indices.end(), {base, base + 1, base + 2});
    }
    return out;
}

}  // namespace engine
