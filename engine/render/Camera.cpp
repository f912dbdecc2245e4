/*
 * Turns a camera object's transform and lens fields into a view and uses it to convert between
 * world and canvas points. Each conversion rebuilds View() and asks for the mapping again, so an
 * edit to a field shows in the next call.
 */
#include "engine/render/Camera.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/RenderSubsystem.h"

namespace engine {

void Camera::Describe(TypeInfo<Camera>& t) {
    t.Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClip", &Camera::nearClip)
        .Field("farClip", &Camera::farClip)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("fog", &Camera::fog)
        .Field("fogColor", &Camera::fogColor)
        .Field("fogStart", &Camera::fogStart)
        .Field("fogEnd", &Camera::fogEnd)
        .Op("WorldToScreenPoint", &Camera::WorldToScreenPoint)
        .Op("ScreenToWorldPoint", &Camera::ScreenToWorldPoint);
}

CanvasMapping CurrentCanvasMapping() {
    World* w = World::Current();
    if (RenderSubsystem* r = w ? w->Get<RenderSubsystem>() : nullptr) return r->Mapping();
    // Gives scale 1 and no offset, so canvas units equal pixels when there is no world or render
    // subsystem.
    return CanvasMapping::ForDrawable(kCanvasWidth, kCanvasHeight);
}

CameraView Camera::View() const {
    CameraView v;
    const Transform& t = transform();
    v.position = t.position();
    v.rotation = t.rotation();
    v.fieldOfView = std::clamp(fieldOfView, 1.0f, 179.0f);
    v.nearClip = std::max(nearClip, 1e-3f);
    // Uses the corrected near plane, so it must come second: near 5 with far 2 gives far 5.005,
    // never an empty depth range.
    v.farClip = std::max(farClip, v.nearClip * 1.001f);
    return v;
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const { return WorldToScreen(View(), CurrentCanvasMapping(), world); }
Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const { return ScreenToWorld(View(), CurrentCanvasMapping(), screen); }
Ray Camera::ScreenPointToRay(Vec2 canvas) const { return engine::ScreenPointToRay(View(), CurrentCanvasMapping(), canvas); }

Camera* Camera::Main() {
    World* w = World::Current();
    if (!w) return nullptr;
    Camera* tagged = nullptr;
    Camera* first = nullptr;
    w->ForEachObject(false, [&](GameObject& o) {
        // A return ends only this object's visit, so after a tagged camera is found the remaining
        // visits do nothing. `first` is the fallback when no enabled camera is tagged.
        if (tagged) return;
        for (Camera* c : o.GetComponents<Camera>()) {
            if (!c->enabled()) continue;
            if (!first) first = c;
            if (o.tag == "MainCamera") {
                tagged = c;
                return;
            }
        }
    });
    return tagged ? tagged : first;
}

}  // namespace engine
