#include "engine/render/Primitives.h"

namespace engine {
namespace {

// Adds a quad a-b-c-d (outward winding) with one flat normal.
void Quad(MeshData& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
    auto base = static_cast<std::uint32_t>(m.positions.size());
    for (Vec3 p : {a, b, c, d}) {
        m.positions.push_back(p);
        m.normals.push_back(n);
    }
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

Vec3 Ring(float angle, float radius, float y) {
    return {std::cos(angle) * radius, y, std::sin(angle) * radius};
}

// A sphere-swept shape: two hemispheres of radius r whose centres are at ±halfSpan on Y,
// joined by a straight band. halfSpan 0 gives a sphere.
MeshData Swept(float r, float halfSpan, int segments, int rings) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 1);
    MeshData m;
    // Rows from the top pole to the bottom pole; the equator row appears twice when there
    // is a band, once at each hemisphere's centre height.
    std::vector<std::pair<float, float>> rows;  // (polar angle from +Y, centre offset)
    for (int i = 0; i <= rings; ++i) rows.push_back({kPi * 0.5f * i / rings, halfSpan});
    for (int i = (halfSpan > 0 ? 0 : 1); i <= rings; ++i)
        rows.push_back({kPi * 0.5f + kPi * 0.5f * i / rings, -halfSpan});
    for (auto [theta, centre] : rows) {
        float s = std::sin(theta), c = std::cos(theta);
        for (int j = 0; j <= segments; ++j) {
            float phi = 2 * kPi * j / segments;
            Vec3 n{std::cos(phi) * s, c, std::sin(phi) * s};
            m.positions.push_back(Vec3{n.x * r, n.y * r + centre, n.z * r});
            m.normals.push_back(n);
        }
    }
    auto cols = static_cast<std::uint32_t>(segments + 1);
    for (std::uint32_t row = 0; row + 1 < rows.size(); ++row)
        for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(segments); ++j) {
            std::uint32_t a = row * cols + j, b = a + 1, c = a + cols, d = c + 1;
            // phi grows from +X toward +Z; with y falling down the rows this winding faces out.
            // The first and last rows are the poles: one triangle of each quad is empty there.
            if (row != 0) m.indices.insert(m.indices.end(), {a, b, d});
            if (row + 2 != rows.size()) m.indices.insert(m.indices.end(), {a, d, c});
        }
    return m;
}

// Disc at height y facing up (+1) or down (-1).
void Disc(MeshData& m, float y, float radius, int segments, float facing) {
    auto centre = static_cast<std::uint32_t>(m.positions.size());
    Vec3 n{0, facing, 0};
    m.positions.push_back({0, y, 0});
    m.normals.push_back(n);
    for (int j = 0; j <= segments; ++j) {
        m.positions.push_back(Ring(2 * kPi * j / segments, radius, y));
        m.normals.push_back(n);
    }
    for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(segments); ++j) {
        std::uint32_t a = centre + 1 + j, b = a + 1;
        if (facing > 0) m.indices.insert(m.indices.end(), {centre, b, a});
        else m.indices.insert(m.indices.end(), {centre, a, b});
    }
}

}  // namespace

MeshData MakeBox() {
    MeshData m;
    const float h = 0.5f;
    // Each face listed so that Cross(b - a, c - a) is its outward normal.
    Quad(m, {h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h}, {1, 0, 0});
    Quad(m, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-h, -h, -h}, {-1, 0, 0});
    Quad(m, {-h, h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h}, {0, 1, 0});
    Quad(m, {-h, -h, h}, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {0, -1, 0});
    Quad(m, {h, -h, h}, {h, h, h}, {-h, h, h}, {-h, -h, h}, {0, 0, 1});
    Quad(m, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h}, {0, 0, -1});
    return m;
}

MeshData MakeSphere(int segments, int rings) { return Swept(0.5f, 0, segments, rings); }

MeshData MakeCapsule(int segments, int rings) { return Swept(0.5f, 0.5f, segments, rings); }

MeshData MakeCylinder(int segments) {
    segments = std::max(segments, 3);
    MeshData m;
    const float r = 0.5f, h = 0.5f;
    auto base = static_cast<std::uint32_t>(m.positions.size());
    for (int j = 0; j <= segments; ++j) {
        float phi = 2 * kPi * j / segments;
        Vec3 n{std::cos(phi), 0, std::sin(phi)};
        m.positions.push_back(Ring(phi, r, h));
        m.normals.push_back(n);
        m.positions.push_back(Ring(phi, r, -h));
        m.normals.push_back(n);
    }
    for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(segments); ++j) {
        std::uint32_t a = base + 2 * j, b = a + 2, c = a + 1, d = a + 3;  // a,b top; c,d bottom
        m.indices.insert(m.indices.end(), {a, b, d, a, d, c});
    }
    Disc(m, h, r, segments, 1);
    Disc(m, -h, r, segments, -1);
    return m;
}

MeshData MakeCone(int segments) {
    segments = std::max(segments, 3);
    MeshData m;
    const float r = 0.5f, h = 0.5f;
    // Side normal tilts up by the half-angle: slope = r / height = 0.5.
    const float ny = r / 1.0f;
    for (int j = 0; j < segments; ++j) {
        float p0 = 2 * kPi * j / segments, p1 = 2 * kPi * (j + 1) / segments, pm = (p0 + p1) * 0.5f;
        auto base = static_cast<std::uint32_t>(m.positions.size());
        auto normal = [&](float phi) { return Vec3{std::cos(phi), ny, std::sin(phi)}.normalized(); };
        m.positions.push_back(Ring(p0, r, -h));
        m.normals.push_back(normal(p0));
        m.positions.push_back({0, h, 0});
        m.normals.push_back(normal(pm));
        m.positions.push_back(Ring(p1, r, -h));
        m.normals.push_back(normal(p1));
        m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
    }
    Disc(m, -h, r, segments, -1);
    return m;
}

MeshData MakePlane() {
    MeshData m;
    Quad(m, {-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, {0, 1, 0});
    return m;
}

MeshData MakePrimitive(PrimitiveShape shape) {
    switch (shape) {
        case PrimitiveShape::Box: return MakeBox();
        case PrimitiveShape::Sphere: return MakeSphere();
        case PrimitiveShape::Capsule: return MakeCapsule();
        case PrimitiveShape::Cylinder: return MakeCylinder();
        case PrimitiveShape::Cone: return MakeCone();
        case PrimitiveShape::Plane: return MakePlane();
    }
    return {};
}

MeshData MakePrimitiveShadowProxy(PrimitiveShape shape) {
    switch (shape) {
        case PrimitiveShape::Sphere: return MakeSphere(8, 3);
        case PrimitiveShape::Capsule: return MakeCapsule(8, 2);
        case PrimitiveShape::Cylinder: return MakeCylinder(8);
        case PrimitiveShape::Cone: return MakeCone(8);
        case PrimitiveShape::Box:
        case PrimitiveShape::Plane: break;
    }
    return MakePrimitive(shape);
}

}  // namespace engine
