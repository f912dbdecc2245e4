#pragma once
// The prison indicators: one arrow on the screen edge for every prison whose prisoners are
// still locked up, pointing toward it while it is off screen. An arrow is hidden while its
// prison is in view, once the prison has opened (its prisoner is OutOfPrison) and when the
// level is lost. One WayPoint per level scene keeps the list (each prison registers one of
// its prisoners through Search at start-up) and moves the arrows after every object has
// moved in the frame; the level controller creates the arrows when play starts.
//
// Screen positions are canvas units (1080 × 1920, origin bottom-left). The arrow template
// points toward the bottom of the screen at 0°; on the left edge it is turned −90°, on the
// right 90°, at the top 180°. A child of the arrow named "Icon" is kept upright. The top
// and bottom edges may be moved in (InsetTop, InsetBottom) to keep the arrows off the HUD.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraView.h"
#include "engine/ui/Image.h"

namespace opponents {

class WayPoint final : public engine::Component {
public:
    /// m along the camera's view at or below which a target counts as behind the camera.
    static constexpr float kBehindDepth = 4.0f;
    /// Turn of the arrow about the screen axis on each edge, degrees.
    static constexpr float kLeftAngle = -90, kRightAngle = 90, kBottomAngle = 0, kTopAngle = 180;

    engine::ObjectRef Canvas_UI;               ///< start-up: the scene's first canvas
    std::vector<engine::ObjectRef> AllPrison;  ///< one prisoner per prison (scene + Search)
    engine::Ref<engine::Transform> Cam;        ///< start-up: the main camera
    std::vector<engine::Ref<engine::Transform>> Target;  ///< AllPrison's transforms, same order
    engine::Vec2 Pos;                          ///< canvas point of the arrow being placed
    engine::Vec3 OffSet;                       ///< m, added to each target before projecting
    bool PlaySignal = false;                   ///< the arrows exist and are updated
    engine::TemplateRef DefaultWayPoint;       ///< arrow template: a UI image
    std::vector<engine::Ref<engine::ui::Image>> IMG_WayPoint;  ///< one arrow per prison
    engine::Ref<engine::Component> MG;         ///< start-up: the level controller (tag "MainGame")
    /// Canvas units kept clear at the top (the HUD bar) and the bottom (the banner) of the
    /// screen: the arrows' edges lie inside them. Scene values; 0 is the screen's own edge.
    float InsetTop = 0, InsetBottom = 0;

    /// The scene's instance, set when it is created.
    static inline engine::Ref<WayPoint> Way_Point;

    void SetUp() override;
    void Start() override;
    void LateUpdate() override;

    /// A prison registers the prisoner that stands for it.
    void Search(engine::ObjectRef Prison);
    /// Creates one arrow per registered prison (replacing any made before) and starts
    /// updating them.
    void ManageWayPoint();

    /// Where arrow i goes and how it is turned, for a target at `target` seen from `eye`
    /// (the camera's view, put on the canvas by `mapping`), an arrow of `size` canvas units:
    /// the canvas point and the angle, or no angle when the target is on screen (the arrow
    /// is hidden).
    struct Placement {
        engine::Vec2 position;
        bool onEdge = false;
        float angle = 0;  ///< degrees about the screen axis
    };
    Placement Place(const engine::CameraView& eye, const engine::CanvasMapping& mapping, engine::Vec3 target,
                    engine::Vec2 size) const;

    static void Describe(engine::TypeInfo<WayPoint>& t);

private:
    engine::Camera* TheCamera();
    engine::Ref<engine::Camera> camera_;
};

}  // namespace opponents
