#pragma once
// Everything one frame draws, as plain data. The caller fills it each frame from its scene;
// the renderer keeps nothing of it between frames.
#include <span>

#include "engine/core/Math.h"
#include "engine/render/CameraView.h"
#include "engine/render/MeshId.h"

namespace engine {

class ParticleEmitter;

enum class Shading : std::uint8_t {
    Lit,    ///< sun, shadow, ambient and fog
    Unlit,  ///< flat colour, still fogged (sky domes, UI-like markers in the world)
};

struct Material {
    Shading shading = Shading::Lit;
    Color emissive{0, 0, 0, 0};  ///< linear rgb added after lighting; alpha unused
    bool castShadows = true;
    bool receiveShadows = true;
};

/// Highlight drawn around the silhouette of the items that carry it. Items drawn with the same
/// highlight next to each other share one outer line (no lines between a head and a torso).
struct OutlineStyle {
    Color color{1, 1, 1, 1};
    float width = 0;  ///< canvas units (Canvas.h); 0 = no outline
    constexpr bool Enabled() const { return width > 0; }
};

struct DrawItem {
    MeshId mesh;
    Mat4 model;      ///< object to world; translation, rotation and positive scale only
    Color color;     ///< linear; alpha < 1 draws blended after every opaque item
    Material material;
    OutlineStyle outline;
};

struct DirectionalLight {
    Vec3 direction{0.35f, -1.0f, 0.45f};  ///< the way the light travels; need not be unit
    Color color{1, 0.97f, 0.92f};
    float intensity = 1.0f;
    bool shadows = true;
    float shadowStrength = 0.75f;  ///< [0, 1]: 1 = no sunlight at all in shadow
    float shadowDistance = 45.0f;  ///< metres from the camera that the shadow map covers
};

struct Fog {
    bool enabled = false;
    Color color{0.7f, 0.8f, 0.9f};
    float start = 30, end = 120;  ///< metres from the camera; linear in between
};

struct DepthOfField {
    bool enabled = false;
    float focusDistance = 10;   ///< metres; sharpest there
    float aperture = 5.6f;      ///< f-number: smaller blurs more
    float focalLength = 50;     ///< millimetres, on a 24 mm tall frame
    float maxBlur = 24;         ///< largest blur radius, canvas units
};

struct PostSettings {
    DepthOfField depthOfField;
    float saturation = 0;  ///< -1 grey … 0 unchanged … +1 doubled chroma
    bool antialias = true; ///< smooth stair-stepped edges in the final pass
};

struct FrameDesc {
    CameraView camera;
    std::span<const DrawItem> items;
    std::span<const ParticleEmitter* const> particles;
    DirectionalLight sun;
    Color ambient{0.42f, 0.45f, 0.52f};  ///< linear light added everywhere on lit items
    Color sky{0.55f, 0.75f, 0.95f};      ///< background, linear
    Fog fog;
    PostSettings post;
    /// (0.25, 1]: the 3D pass runs at this fraction of the drawable's width and height and
    /// is scaled up by the final pass. Below 1 trades sharpness for fill rate.
    float renderScale = 1;
};

}  // namespace engine
