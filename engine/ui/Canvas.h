#pragma once
// A screen-space canvas: the root of a tree of UI elements drawn over the 3D picture, scaled
// to the window with the shorter side matched and centred (render/Canvas.h has the exact
// mapping). A root canvas holds itself at the centre of the 1080 × 1920 reference area with
// no rotation and scale 1, so the world positions of its elements are canvas units.
#include "engine/core/Component.h"

namespace engine::ui {

class Canvas final : public Component {
public:
    /// Canvases draw in increasing order (higher on top); equal orders keep visiting order.
    int sortingOrder = 0;
    /// Only display 0 is drawn and takes the pointer; moving a canvas to another display
    /// takes it off the screen without deactivating anything.
    int targetDisplay = 0;

    /// A canvas whose parent is not a UI element (nested canvases are plain elements).
    bool isRoot() const;
    /// Puts a root canvas back where the reference area is (after game code moved it).
    void Place();

    void SetUp() override { Place(); }
    void OnActivate() override;
    void OnDeactivate() override;

    static void Describe(TypeInfo<Canvas>& t);
};

/// The root canvas an object belongs to (itself included), or null.
Canvas* RootCanvasOf(const GameObject& o);

}  // namespace engine::ui
