#pragma once
// A perspective camera and the projections between the world and the canvas (Canvas.h).
#include "engine/core/Math.h"
#include "engine/render/Canvas.h"

namespace engine {

struct CameraView {
    Vec3 position;
    Quat rotation;            ///< the camera looks along rotation * +Z, up is rotation * +Y
    float fieldOfView = 60;   ///< vertical, degrees, (0, 180)
    float nearClip = 0.3f;    ///< metres, > 0
    float farClip = 1000;     ///< metres, > nearClip

    Vec3 Forward() const { return rotation * Vec3::forward(); }
    Mat4 ViewMatrix() const { return Mat4::View(position, rotation); }
    /// Depth to [-1, 1]; aspect = drawable width / height.
    Mat4 ProjectionMatrix(float aspect) const;
};

/// World point → (canvas x, canvas y, depth), depth in metres along the camera's forward axis
/// (negative behind the camera, where x and y are meaningless). The picture fills the whole
/// drawable of `mapping`, so x and y may leave [0, 1080] × [0, 1920] in the bars.
Vec3 WorldToScreen(const CameraView& camera, const CanvasMapping& mapping, Vec3 world);

/// Inverse of WorldToScreen: (canvas x, canvas y, depth in metres along forward) → world point.
Vec3 ScreenToWorld(const CameraView& camera, const CanvasMapping& mapping, Vec3 screen);

struct Ray {
    Vec3 origin;
    Vec3 direction;  ///< unit length
};
/// The ray from the camera through a canvas point, starting on the near plane.
Ray ScreenPointToRay(const CameraView& camera, const CanvasMapping& mapping, Vec2 canvas);

}  // namespace engine
