#pragma once
#include <cstdint>

namespace engine {

/// The clocks as game code sees them. All times are seconds.
struct FrameTime {
    double time = 0;              ///< game time since launch: sum of deltaTime
    double unscaledTime = 0;      ///< real time since launch: sum of unscaledDeltaTime
    double fixedTime = 0;         ///< advances 0.02 per fixed step
    float deltaTime = 0;          ///< this frame's game time; reads fixedDeltaTime inside physics steps
    float unscaledDeltaTime = 0;  ///< this frame's real time, capped at maximumDeltaTime
    float fixedDeltaTime = 0.02f; ///< game seconds per fixed step
    float timeScale = 1;          ///< owned by the game (pause screens, slow motion); ≥ 0
    float maximumDeltaTime = 1.0f / 3.0f;  ///< real frame time is capped here before scaling
    int maxFixedStepsPerFrame = 8;         ///< game time beyond this many steps in a frame is dropped
    std::int64_t frameCount = 0;  ///< frames completed since launch
    bool paused = false;          ///< engine pause (window focus lost); separate from timeScale
    bool inFixedStep = false;     ///< true while physics-step hooks and the physics step run
    bool inFrame = false;         ///< true inside RunFrame; between frames frameCount names the next frame
    /// The first frame that may act on something begun now (never the frame it began in).
    std::int64_t NextFrame() const { return frameCount + (inFrame ? 1 : 0); }
};

}  // namespace engine
