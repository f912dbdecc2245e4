/*
 * Pins root canvases to the reference area, lists canvases with the UiSubsystem while they are
 * active, and finds the root canvas above an object. Place and RootCanvasOf both rely on isRoot,
 * which looks only at the direct parent.
 */
#include "engine/ui/Canvas.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSubsystem.h"

namespace engine::ui {

bool Canvas::isRoot() const {
    Transform* p = transform().parent();
    return !p || !p->gameObject().GetComponent<RectTransform>();
}

void Canvas::Place() {
    if (!isRoot()) return;
    Vec2 pivot{0.5f, 0.5f};
    if (auto* rt = gameObject().GetComponent<RectTransform>()) pivot = rt->pivot();
    // The position is that of the pivot, so the rectangle stays centred: pivot (0.5, 0.5) goes to
    // (540, 960), pivot (0, 0) to the origin.
    Vec3 want{kCanvasWidth * pivot.x, kCanvasHeight * pivot.y, 0};
    Transform& t = transform();
    if (t.position() != want) t.SetPosition(want);
    if (t.rotation() != Quat::identity()) t.SetRotation(Quat::identity());
    if (t.lossyScale() != Vec3::one()) t.SetLossyScale(Vec3::one());
}

void Canvas::OnActivate() {
    if (World* w = World::Current())
        if (auto* ui = w->Get<UiSubsystem>()) ui->AddCanvas(*this);
}

void Canvas::OnDeactivate() {
    if (World* w = World::Current())
        if (auto* ui = w->Get<UiSubsystem>()) ui->RemoveCanvas(*this);
}

Canvas* RootCanvasOf(const GameObject& o) {
    // Overwritten at each canvas on the way up, so the outermost one wins over nested ones.
    Canvas* found = nullptr;
    for (Transform* t = &o.transform(); t; t = t->parent())
        if (auto* c = t->gameObject().GetComponent<Canvas>()) found = c;
    return found && found->isRoot() ? found : nullptr;
}

void Canvas::Describe(TypeInfo<Canvas>& t) {
    t.Field("sortingOrder", &Canvas::sortingOrder).Field("targetDisplay", &Canvas::targetDisplay);
}

}  // namespace engine::ui
