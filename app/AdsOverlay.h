#pragma once
// The ads simulator on screen: its full-screen video (countdown, close button) and its
// bottom banner drawn as the UI's topmost layer, and taps on them handed to the simulator.
namespace engine::ui {
struct UiLayer;
}
namespace platform {
class AdsSimulator;
}

namespace app {

/// `ads` must outlive the layer (the host keeps it across relaunches).
engine::ui::UiLayer AdsOverlay(platform::AdsSimulator& ads);

}  // namespace app
