#pragma once
// The camera component: a perspective view from its object's transform (looking along the
// object's +Z), the background colour and fog. The render subsystem draws through the camera
// tagged "MainCamera", else the first enabled one in visiting order (Camera::Main()).
//
// Screen points are canvas units (Canvas.h: 1080 × 1920 portrait, origin bottom-left) for
// the drawable the game draws into; headless without a display that is 1080 × 1920 pixels.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/CameraView.h"

namespace engine {

class Camera final : public Component {
public:
    float fieldOfView = 60;  ///< vertical, degrees (1..179)
    float nearClip = 0.3f;   ///< metres
    float farClip = 1000;    ///< metres
    Color backgroundColor{0.55f, 0.75f, 0.95f, 1};  ///< sky, linear
    bool fog = false;
    Color fogColor{0.7f, 0.8f, 0.9f, 1};
    float fogStart = 30, fogEnd = 120;  ///< metres from the camera; linear in between

    /// World point → (canvas x, canvas y, metres in front of the camera).
    Vec3 WorldToScreenPoint(Vec3 world) const;
    /// (canvas x, canvas y, metres in front of the camera) → world point.
    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    /// The ray from the camera through a canvas point (pointer picking).
    Ray ScreenPointToRay(Vec2 canvas) const;

    /// The view as the renderer takes it (clip planes and field of view kept sane).
    CameraView View() const;
    /// The camera the game draws through, or null when no camera is running.
    static Camera* Main();

    static void Describe(TypeInfo<Camera>& t);
};

/// The canvas mapping of the drawable the game draws into (1080 × 1920 when nothing is open).
CanvasMapping CurrentCanvasMapping();

}  // namespace engine
