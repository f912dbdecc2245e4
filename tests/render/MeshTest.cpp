// Built-in shapes and convex meshes (no GL needed).
#include <gtest/gtest.h>

#include "engine/render/ConvexHull.h"
#include "engine/render/Primitives.h"

namespace engine {
namespace {

// Every triangle of a closed convex shape centred on the origin faces away from it, and
// every normal has unit length and points the same way as its triangle.
void ExpectOutwardAndUnit(const MeshData& m, Vec3 centre, const char* name) {
    SCOPED_TRACE(name);
    // ASSERT leaves only this helper. The calling test carries on with its next check.
    ASSERT_FALSE(m.Empty());
    ASSERT_EQ(m.normals.size(), m.positions.size());
    int degenerate = 0;
    for (std::size_t t = 0; t < m.TriangleCount(); ++t) {
        Vec3 a = m.positions[m.indices[3 * t]], b = m.positions[m.indices[3 * t + 1]],
             c = m.positions[m.indices[3 * t + 2]];
        // The cross product follows the order of the corners, so its direction shows the winding,
        // and its length is twice the triangle's area.
        Vec3 n = Cross(b - a, c - a);
        // A triangle without area has no direction to test. Such triangles are counted, and the
        // check at the end keeps them under a quarter of the mesh.
        if (n.length() < 1e-7f) { ++degenerate; continue; }  // poles of the sphere
        Vec3 mid = (a + b + c) / 3.0f;
        // In a convex shape every face looks away from any inner point, so the sign of this
        // product is enough.
        EXPECT_GT(Dot(n, mid - centre), 0) << "triangle " << t << " faces inward";
        for (int k = 0; k < 3; ++k) {
            Vec3 vn = m.normals[m.indices[3 * t + k]];
            EXPECT_NEAR(vn.length(), 1, 1e-4f);
            EXPECT_GT(Dot(vn, n), 0) << "triangle " << t << " normal disagrees";
        }
    }
    EXPECT_LT(degenerate, static_cast<int>(m.TriangleCount()) / 4);
}

TEST(Primitives, ShapesAreClosedOutwardAndFitTheirDocumentedSize) {
    struct Case { PrimitiveShape shape; const char* name; Vec3 extent; };
    const Case cases[] = {
        {PrimitiveShape::Box, "box", {0.5f, 0.5f, 0.5f}},
        {PrimitiveShape::Sphere, "sphere", {0.5f, 0.5f, 0.5f}},
        {PrimitiveShape::Capsule, "capsule", {0.5f, 1.0f, 0.5f}},
        {PrimitiveShape::Cylinder, "cylinder", {0.5f, 0.5f, 0.5f}},
        {PrimitiveShape::Cone, "cone", {0.5f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        MeshData m = MakePrimitive(c.shape);
        // A cone's centroid lies a quarter of its height above the base: -0.5 + 0.25 = -0.25. The
        // other shapes are centred on the origin.
        ExpectOutwardAndUnit(m, {0, c.shape == PrimitiveShape::Cone ? -0.25f : 0.0f, 0}, c.name);
        Vec3 hi{};
        // Keeps the largest absolute coordinate on each axis, so an extent is half a size: 1.0 in
        // y means a capsule 2 units tall.
        for (Vec3 p : m.positions)
            hi = {std::max(hi.x, std::fabs(p.x)), std::max(hi.y, std::fabs(p.y)), std::max(hi.z, std::fabs(p.z))};
        EXPECT_NEAR(hi.x, c.extent.x, 1e-4f) << c.name;
        EXPECT_NEAR(hi.y, c.extent.y, 1e-4f) << c.name;
        EXPECT_NEAR(hi.z, c.extent.z, 1e-4f) << c.name;
    }
    MeshData plane = MakePlane();
    for (Vec3 n : plane.normals) EXPECT_EQ(n, Vec3::up());
}

TEST(ConvexHull, HullOfACubeCloudIsTheCubeAndIgnoresInnerPoints) {
    std::vector<Vec3> pts;
    // The three low bits of i choose the signs of x, y and z. For i = 3 the first two are set,
    // giving (1, 1, -1), the corner repeated below.
    for (int i = 0; i < 8; ++i) pts.push_back({i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f});
    pts.push_back({0, 0, 0});
    pts.push_back({0.5f, -0.2f, 0.3f});
    pts.push_back(pts[3]);  // duplicate
    ConvexHullResult r = MakeConvexHull(pts);
    ASSERT_TRUE(r) << r.error;
    ExpectOutwardAndUnit(r.mesh, {}, "hull");
    EXPECT_EQ(r.mesh.TriangleCount(), 12u) << "two triangles per cube face";
    // Each corner is √3, about 1.732, from the origin. The inner points, at 0 and about 0.62,
    // would fail here if they were kept.
    for (Vec3 p : r.mesh.positions) EXPECT_NEAR(p.length(), std::sqrt(3.0f), 1e-5f);
}

TEST(ConvexHull, DegenerateInputIsRefusedWithAReason) {
    struct Case { std::vector<Vec3> points; const char* says; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first four cases span too little: three points, a single spot, a line, a plane. In the
    // last the NaN sits in the third point, which the message calls "point 2" because it counts
    // from zero.
    const Case cases[] = {
        {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, "at least 4"},
        {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, "coincide"},
        {{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, "one line"},
        {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {0.5f, 0, 0.2f}}, "one plane"},
        {{{0, 0, 0}, {1, 0, 0}, {0, nan, 1}, {0, 1, 0}}, "point 2"},
    };
    for (const Case& c : cases) {
        ConvexHullResult r = MakeConvexHull(c.points);
        EXPECT_FALSE(r);
        // Only a fragment of the message is compared, so the rest of its wording may change.
        EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
    }
}

}  // namespace
}  // namespace engine
