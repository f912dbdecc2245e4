#include "engine/render/ShadowBox.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {
namespace {

struct HalfSpace {
    Vec3 n;
    float d;  // inside where Dot(n, p) + d >= 0
};

// Sutherland-Hodgman: the part of a convex polygon inside one half-space.
void Clip(std::vector<Vec3>& poly, const HalfSpace& h, std::vector<Vec3>& scratch) {
    scratch.clear();
    for (std::size_t i = 0; i < poly.size(); ++i) {
        Vec3 a = poly[i], b = poly[(i + 1) % poly.size()];
        float da = Dot(h.n, a) + h.d, db = Dot(h.n, b) + h.d;
        if (da >= 0) scratch.push_back(a);
        if ((da >= 0) != (db >= 0)) scratch.push_back(a + (b - a) * (da / (da - db)));
    }
    poly.swap(scratch);
}

float RoundUp(float v, float step) { return std::ceil(v / step) * step; }
float RoundDown(float v, float step) { return std::floor(v / step) * step; }

}  // namespace

void WorldBounds::Add(Vec3 c, Vec3 h) {
    lo = {std::min(lo.x, c.x - h.x), std::min(lo.y, c.y - h.y), std::min(lo.z, c.z - h.z)};
    hi = {std::max(hi.x, c.x + h.x), std::max(hi.y, c.y + h.y), std::max(hi.z, c.z + h.z)};
}

void AddTransformedBox(WorldBounds& bounds, const Mat4& m, Vec3 lo, Vec3 hi) {
    Vec3 c = (lo + hi) * 0.5f, e = (hi - lo) * 0.5f;
    Vec3 wc = m.transformPoint(c);
    // Half extents of the rotated, scaled box: the absolute matrix times the local ones.
    Vec3 we{std::fabs(m.m[0][0]) * e.x + std::fabs(m.m[1][0]) * e.y + std::fabs(m.m[2][0]) * e.z,
            std::fabs(m.m[0][1]) * e.x + std::fabs(m.m[1][1]) * e.y + std::fabs(m.m[2][1]) * e.z,
            std::fabs(m.m[0][2]) * e.x + std::fabs(m.m[1][2]) * e.y + std::fabs(m.m[2][2]) * e.z};
    bounds.Add(wc, we);
}

ShadowBox FitShadowBox(const CameraView& cam, float aspect, float distance, Vec3 lightDir,
                       const WorldBounds& receivers, int mapSize, float behind) {
    ShadowBox box;
    const float size = static_cast<float>(std::max(mapSize, 1));
    const float z0 = cam.nearClip;
    const float z1 = std::clamp(distance, cam.nearClip + 0.1f, cam.farClip);
    const float th = std::tan(cam.fieldOfView * kDegToRad * 0.5f), tw = th * aspect;

    // Light axes: forward along the light, up as close to the camera's forward as it gets,
    // so the view's footprint lies along one axis of the map.
    Vec3 camFwd = cam.Forward(), camUp = cam.rotation * Vec3::up();
    Vec3 upHint = std::fabs(Dot(camFwd, lightDir)) < 0.95f ? camFwd : camUp;
    Quat lightRot = Quat::LookRotation(lightDir, upHint);
    Quat toLight = lightRot.conjugate();

    // The view slice's corners: near (0-3) and far (4-7), each (-x,-y) (x,-y) (x,y) (-x,y).
    Vec3 corner[8];
    for (int i = 0; i < 8; ++i) {
        float z = i < 4 ? z0 : z1;
        int k = i % 4;
        float x = (k == 1 || k == 2 ? 1.0f : -1.0f) * z * tw, y = (k >= 2 ? 1.0f : -1.0f) * z * th;
        corner[i] = cam.position + cam.rotation * Vec3{x, y, z};
    }

    // Points whose light-space bounds are the box: the slice's faces clipped to the receivers,
    // and the receivers' corners inside the slice.
    std::vector<Vec3> points;
    if (!receivers.Empty()) {
        const float eps = 0.01f;
        Vec3 lo = receivers.lo - Vec3{eps, eps, eps}, hi = receivers.hi + Vec3{eps, eps, eps};
        const HalfSpace bounds[6] = {{{1, 0, 0}, -lo.x}, {{-1, 0, 0}, hi.x}, {{0, 1, 0}, -lo.y},
                                     {{0, -1, 0}, hi.y}, {{0, 0, 1}, -lo.z}, {{0, 0, -1}, hi.z}};
        const int faces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                 {3, 2, 6, 7}, {0, 3, 7, 4}, {1, 2, 6, 5}};
        std::vector<Vec3> poly, scratch;
        for (const auto& f : faces) {
            poly.assign({corner[f[0]], corner[f[1]], corner[f[2]], corner[f[3]]});
            for (const HalfSpace& h : bounds) {
                Clip(poly, h, scratch);
                if (poly.empty()) break;
            }
            points.insert(points.end(), poly.begin(), poly.end());
        }
        Quat toCamera = cam.rotation.conjugate();
        for (int i = 0; i < 8; ++i) {
            Vec3 p{i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z};
            Vec3 c = toCamera * (p - cam.position);
            if (c.z >= z0 && c.z <= z1 && std::fabs(c.x) <= c.z * tw && std::fabs(c.y) <= c.z * th)
                points.push_back(p);
        }
    }

    float minX, maxX, minY, maxY, minZ, maxZ;
    if (!points.empty()) {
        box.fitted = true;
        minX = minY = minZ = std::numeric_limits<float>::max();
        maxX = maxY = maxZ = -std::numeric_limits<float>::max();
        for (Vec3 p : points) {
            Vec3 l = toLight * p;
            minX = std::min(minX, l.x); maxX = std::max(maxX, l.x);
            minY = std::min(minY, l.y); maxY = std::max(maxY, l.y);
            minZ = std::min(minZ, l.z); maxZ = std::max(maxZ, l.z);
        }
    } else {
        // Nothing in view takes a shadow: the bounding sphere of the slice, centre on the axis
        // through the far corners.
        float farHalfH = z1 * th, farHalfW = z1 * tw;
        float k = farHalfH * farHalfH + farHalfW * farHalfW;
        float centreZ = std::min(z1, (z1 * z1 + k) / (2 * z1));
        float radius = std::sqrt((z1 - centreZ) * (z1 - centreZ) + k);
        Vec3 c = toLight * (cam.position + camFwd * centreZ);
        minX = c.x - radius; maxX = c.x + radius;
        minY = c.y - radius; maxY = c.y + radius;
        minZ = c.z - radius; maxZ = c.z + radius;
    }

    // Half extents with room for the filter taps and the texel snap, in steps of 0.5 m so the
    // texel size stays the same from frame to frame.
    auto half = [&](float lo, float hi) {
        float h = std::max((hi - lo) * 0.5f, 0.5f);
        return RoundUp(h * (1 + 8 / size), 0.5f);
    };
    float hx = half(minX, maxX), hy = half(minY, maxY);
    float tx = 2 * hx / size, ty = 2 * hy / size;
    float cx = RoundDown((minX + maxX) * 0.5f, tx), cy = RoundDown((minY + maxY) * 0.5f, ty);
    float nearZ = RoundDown(minZ, 1.0f) - behind, farZ = RoundUp(maxZ, 1.0f) + 1;
    Mat4 lightView = Mat4::View({}, lightRot);
    Mat4 lightProj = Mat4::Orthographic(cx - hx, cx + hx, cy - hy, cy + hy, nearZ, farZ);
    box.viewProj = lightProj * lightView;
    box.texelWorld = std::max(tx, ty);
    return box;
}

}  // namespace engine
