#pragma once
// The loading screen, the first scene the app opens: a bar that fills in about 2.5 s with a
// percentage and a cycling "加载中" caption, then the boot bookkeeping (launch counters,
// first-launch defaults) and the choice of the first scene: the tutorial until it has been
// won, afterwards the world the player has reached.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine::ui {
class Text;
class Image;
}  // namespace engine::ui

namespace level {

class MainMenu final : public engine::Component {
public:
    int LengthLoadingText = 0;  ///< dots the caption shows next, 0..3
    float LengthProgress = 0;   ///< bar progress, 0..1
    bool Loading = false;       ///< the bar is filling
    bool Test = false;          ///< developer test mode: rich start (off in the shipped scene)
    engine::Ref<engine::ui::Text> Pourcentage;   ///< "42%"
    engine::Ref<engine::ui::Text> Text_Loading;  ///< "加载中..."
    engine::Ref<engine::ui::Image> Progress;     ///< the bar; fill amount 0..1

    /// Bar speed: full in 2.5 s of frame time.
    static constexpr float kFillPerSecond = 0.4f;
    /// Seconds between caption changes.
    static constexpr float kCaptionPeriod = 0.5f;

    void Start() override;
    void Update() override;

    /// Shows the caption for LengthLoadingText dots, advances it and runs again 0.5 s later.
    void LoadingText();
    /// The boot bookkeeping and the scene request, once the bar is full.
    void Routing();

    static void Describe(engine::TypeInfo<MainMenu>& t);
};

}  // namespace level
