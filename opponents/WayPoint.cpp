/*
 * Keeps one screen-edge arrow for each registered target that is out of view. Search collects the
 * targets, and ManageWayPoint then spawns the arrows and switches the signal on, so targets must
 * be registered before it runs. From then on LateUpdate projects each target through Place, moves
 * its arrow and decides whether it shows. AllPrison, IMG_WayPoint and Target are read by a common
 * index.
 */
#include "opponents/WayPoint.h"

#include <algorithm>

#include "engine/core/ByName.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/World.h"
#include "engine/render/Canvas.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "opponents/Prisonnier.h"

namespace opponents {

void WayPoint::SetUp() { Way_Point = engine::Ref<WayPoint>(this); }

void WayPoint::Start() {
    engine::World& w = gameObject().world();
    if (engine::GameObject* cam = w.FindWithTag("MainCamera")) {
        Cam = &cam->transform();
        camera_ = cam->GetComponent<engine::Camera>();
    }
    if (auto* canvas = w.FindObjectOfType<engine::ui::Canvas>()) Canvas_UI = &canvas->gameObject();
    MG = engine::FindByClass(w.FindWithTag("MainGame"), "MainGame");
}

// Empty references are dropped but repeats are kept, so registering an object twice yields two
// arrows. Despite the parameter's name, Prison::Start passes a prisoner here, which is what lets
// LateUpdate find the OutOfPrison flag.
void WayPoint::Search(engine::ObjectRef Prison) {
    if (Prison) AllPrison.push_back(Prison);
}

void WayPoint::ManageWayPoint() {
    engine::World& w = gameObject().world();
    // A second start of play (the equipment panel's delayed call) must not leave the first
    // set of arrows frozen on the screen.
    for (const auto& img : IMG_WayPoint)
        if (img) w.Destroy(&img->gameObject());
    IMG_WayPoint.clear();
    // Both lists are emptied before the early return below, so without a canvas or template
    // LateUpdate finds nothing to draw.
    Target.clear();
    engine::GameObject* canvas = Canvas_UI.get();
    if (!canvas || !DefaultWayPoint) return;
    for (const engine::ObjectRef& prison : AllPrison) {
        engine::GameObject* arrow = w.Spawn(DefaultWayPoint.name, &canvas->transform());
        if (!arrow) continue;
        // Under every screen: the arrows belong to the game view, never over a panel.
        arrow->transform().SetAsFirstSibling();
        // Hidden until LateUpdate has placed it, so it does not flash at its spawn position.
        arrow->SetActive(false);
        IMG_WayPoint.emplace_back(arrow->GetComponent<engine::ui::Image>());
        Target.emplace_back(prison ? &prison->transform() : nullptr);
    }
    PlaySignal = true;
}

// Tries the cached camera, then the component on Cam's object, then the engine's main camera. The
// second step covers a camera component that was absent when Start looked.
engine::Camera* WayPoint::TheCamera() {
    if (!camera_ && Cam) camera_ = Cam->gameObject().GetComponent<engine::Camera>();
    return camera_ ? camera_.get() : engine::Camera::Main();
}

WayPoint::Placement WayPoint::Place(const engine::CameraView& eye, const engine::CanvasMapping& mapping,
                                    engine::Vec3 target, engine::Vec2 size) const {
    // Depth along the viewing direction, not straight distance: for an eye at the origin looking
    // along +z, a target at (3, 0, 10) has depth 10 and one at (3, 0, -4) has depth -4.
    const float d = engine::Dot(target - eye.position, eye.rotation * engine::Vec3::forward());
    engine::Vec2 p;
    if (d <= kBehindDepth) {
        // Behind the camera (or just in front of it) the projection is meaningless: the
        // arrow sits on the bottom edge under the mirrored point.
        p = {engine::WorldToScreen(eye, mapping, engine::Vec3{target.x, target.y, -target.z} + OffSet).x,
             InsetBottom + size.y / 2};
    } else {
        const engine::Vec3 s = engine::WorldToScreen(eye, mapping, target + OffSet);
        p = {s.x, s.y};
    }
    // The bounds are inset by half the arrow's size: a width of 100 gives left = 50. At the top
    // and bottom the insets are added, so InsetBottom = 20 with a height of 100 gives bottom = 70.
    const float left = size.x / 2, right = engine::kCanvasWidth - size.x / 2;
    const float bottom = InsetBottom + size.y / 2, top = engine::kCanvasHeight - InsetTop - size.y / 2;
    p.x = std::clamp(p.x, left, right);
    p.y = std::clamp(p.y, bottom, top);
    Placement out{p};
    // Exact comparisons: only a clamped coordinate equals its bound.
    if (p.x == left) out.angle = kLeftAngle;
    else if (p.x == right) out.angle = kRightAngle;
    else if (p.y == bottom) out.angle = kBottomAngle;
    else if (p.y == top) out.angle = kTopAngle;
    else return out;
    // Reached only with a coordinate on a bound. A point strictly inside has returned above with
    // onEdge unset, which tells LateUpdate that the target is in view.
    out.onEdge = true;
    return out;
}

void WayPoint::LateUpdate() {
    if (!PlaySignal) return;
    engine::Camera* camera = TheCamera();
    if (!camera) return;
    const bool lost = engine::GetBool(MG.get(), "Lose");
    // The camera's view and the canvas are the same for every arrow of the frame.
    const engine::CameraView eye = camera->View();
    const engine::CanvasMapping mapping = engine::CurrentCanvasMapping();
    // The shortest list sets the limit, because Search can still add entries after the arrows were
    // made: three targets with two arrows give n = 2.
    const std::size_t n = std::min({AllPrison.size(), IMG_WayPoint.size(), Target.size()});
    for (std::size_t i = 0; i < n; ++i) {
        engine::ui::Image* img = IMG_WayPoint[i].get();
        if (!img) continue;
        engine::GameObject& arrow = img->gameObject();
        engine::Transform* target = Target[i].get();
        // An arrow without a live target is hidden, and the loop goes on to the others.
        if (!target) {
            arrow.SetActive(false);
            continue;
        }
        const auto* rect = arrow.GetComponent<engine::ui::RectTransform>();
        const engine::Vec2 size = rect ? rect->size() : engine::Vec2{100, 100};
        const Placement at = Place(eye, mapping, target->position(), size);
        // Pos is shared by the whole loop, so after the frame it holds the position of the last
        // arrow placed.
        Pos = at.position;
        // Only x and y come from the projection; the arrow keeps its own depth.
        const float z = arrow.transform().position().z;
        arrow.transform().SetPosition({Pos.x, Pos.y, z});
        const auto* held = AllPrison[i] ? AllPrison[i]->GetComponent<Prisonnier>() : nullptr;
        // Three cases hide the arrow: the level is lost, the prisoner is free, or the target is
        // already on screen. A target without a Prisonnier component is judged by the other two
        // alone.
        if (lost || (held && held->OutOfPrison) || !at.onEdge) {
            if (arrow.activeSelf()) arrow.SetActive(false);
            continue;
        }
        if (!arrow.activeSelf()) arrow.SetActive(true);
        const engine::Quat turn = engine::Quat::Euler({0, 0, at.angle});
        arrow.transform().SetRotation(turn);
        // Done after the arrow turns, since a child turns with its parent: resetting the world
        // rotation keeps the icon upright while the arrow points outwards. Only direct children
        // named "Icon" are affected.
        for (const engine::ObjectRef& child : arrow.transform().children())
            if (child && child->name == "Icon") child->transform().SetRotation(engine::Quat{});
    }
}

void WayPoint::Describe(engine::TypeInfo<WayPoint>& t) {
    t.Field("Canvas_UI", &WayPoint::Canvas_UI)
        .Field("AllPrison", &WayPoint::AllPrison)
        .Field("Cam", &WayPoint::Cam)
        .Field("Target", &WayPoint::Target)
        .Field("Pos", &WayPoint::Pos)
        .Field("OffSet", &WayPoint::OffSet)
        .Field("PlaySignal", &WayPoint::PlaySignal)
        .Field("DefaultWayPoint", &WayPoint::DefaultWayPoint)
        .Field("IMG_WayPoint", &WayPoint::IMG_WayPoint)
        .Field("MG", &WayPoint::MG)
        .Field("InsetTop", &WayPoint::InsetTop)
        .Field("InsetBottom", &WayPoint::InsetBottom)
        .Op("Search", &WayPoint::Search)
        .Op("ManageWayPoint", &WayPoint::ManageWayPoint);
}

}  // namespace opponents
