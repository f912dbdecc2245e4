#pragma once
// The base of components that draw in immediate mode: OnGui runs once for every frame the
// UI is drawn (never headless without a picture), inside the drawing, above every canvas.
// Debug displays use it (a frame-rate label), and so may game code that updates a label
// "whenever the interface is drawn".
#include "engine/core/Component.h"

namespace engine::ui {

class CanvasPainter;

class ImmediateGui : public Component {
public:
    virtual void OnGui(CanvasPainter& gui) = 0;
    void OnActivate() override;
    void OnDeactivate() override;
    static void Describe(TypeInfo<ImmediateGui>&) {}
};

/// A small frame-time display in a corner: the real frame time smoothed over about ten
/// frames, as "16.7 ms (60 fps)".
class FrameRateDisplay final : public ImmediateGui {
public:
    Vec2 position{20, 1900};  ///< top-left corner, canvas units
    float fontSize = 36;
    Color color{1, 1, 1, 1};
    /// Smoothed real frame time, seconds: each frame moves it a tenth of the way.
    float deltaTime = 0;

    void Update() override;
    void OnGui(CanvasPainter& gui) override;
    static void Describe(TypeInfo<FrameRateDisplay>& t);
};

}  // namespace engine::ui
