#include "engine/render/CameraView.h"

namespace engine {

Mat4 CameraView::ProjectionMatrix(float aspect) const {
    return Mat4::Perspective(fieldOfView, aspect, nearClip, farClip);
}

namespace {

float Aspect(const CanvasMapping& m) { return m.drawableWidth / m.drawableHeight; }

// Half extents of the view at depth 1, in view-space units.
Vec2 TanHalf(const CameraView& c, const CanvasMapping& m) {
    float ty = std::tan(c.fieldOfView * kDegToRad * 0.5f);
    return {ty * Aspect(m), ty};
}

}  // namespace

Vec3 WorldToScreen(const CameraView& camera, const CanvasMapping& mapping, Vec3 world) {
    // Done in view space rather than through the projection matrix: the depth stays exact
    // and the result is defined right up to the camera plane.
    Vec3 v = camera.rotation.conjugate() * (world - camera.position);
    Vec2 th = TanHalf(camera, mapping);
    float depth = v.z;
    float d = std::fabs(depth) > 1e-6f ? depth : 1e-6f;
    float ndcX = v.x / (d * th.x), ndcY = v.y / (d * th.y);
    Vec2 px{(ndcX + 1) * 0.5f * mapping.drawableWidth, (ndcY + 1) * 0.5f * mapping.drawableHeight};
    Vec2 c = mapping.ToCanvas(px);
    return {c.x, c.y, depth};
}

Vec3 ScreenToWorld(const CameraView& camera, const CanvasMapping& mapping, Vec3 screen) {
    Vec2 px = mapping.ToDrawable({screen.x, screen.y});
    float ndcX = px.x / mapping.drawableWidth * 2 - 1;
    float ndcY = px.y / mapping.drawableHeight * 2 - 1;
    Vec2 th = TanHalf(camera, mapping);
    Vec3 v{ndcX * th.x * screen.z, ndcY * th.y * screen.z, screen.z};
    return camera.position + camera.rotation * v;
}

Ray ScreenPointToRay(const CameraView& camera, const CanvasMapping& mapping, Vec2 canvas) {
    Vec3 nearPoint = ScreenToWorld(camera, mapping, {canvas.x, canvas.y, camera.nearClip});
    Vec3 farPoint = ScreenToWorld(camera, mapping, {canvas.x, canvas.y, camera.nearClip + 1});
    return {nearPoint, (farPoint - nearPoint).normalized()};
}

}  // namespace engine
