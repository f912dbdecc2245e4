/*
 * Keeps immediate-mode components listed with the world's UI while they are active, and implements
 * the frame-rate label. The label smooths its time in Update and only formats and draws it in
 * OnGui.
 */
#include "engine/ui/ImmediateGui.h"

#include "engine/core/GameObject.h"

#include <fmt/format.h>

#include "engine/core/World.h"
#include "engine/ui/UiSubsystem.h"

namespace engine::ui {

void ImmediateGui::OnActivate() {
    if (World* w = World::Current())
        if (auto* ui = w->Get<UiSubsystem>()) ui->AddImmediate(*this);
}

void ImmediateGui::OnDeactivate() {
    if (World* w = World::Current())
        if (auto* ui = w->Get<UiSubsystem>()) ui->RemoveImmediate(*this);
}

// Starting from 0, a first frame of 0.020 s gives 0.002, so the reading climbs over the first
// frames.
void FrameRateDisplay::Update() { deltaTime += (Time().unscaledDeltaTime - deltaTime) * 0.1f; }

void FrameRateDisplay::OnGui(CanvasPainter& gui) {
    // Nothing has been measured yet; this also keeps the division below from dividing by zero.
    if (deltaTime <= 0) return;
    std::string s = fmt::format("{:.1f} ms ({:.0f} fps)", deltaTime * 1000.0f, 1.0f / deltaTime);
    Vec2 size{fontSize * 10, fontSize * 1.4f};
    // `position` is the top edge and y points up, so the height is subtracted to get the bottom
    // corner.
    gui.Rect({position.x - 8, position.y - size.y}, {size.x, size.y}, {0, 0, 0, 0.45f});
    gui.Label({position.x, position.y - size.y}, size, s, fontSize, color, TextAnchor::MiddleLeft);
}

void FrameRateDisplay::Describe(TypeInfo<FrameRateDisplay>& t) {
    t.Field("position", &FrameRateDisplay::position)
        .Field("fontSize", &FrameRateDisplay::fontSize)
        .Field("color", &FrameRateDisplay::color)
        .Field("deltaTime", &FrameRateDisplay::deltaTime);
}

}  // namespace engine::ui
