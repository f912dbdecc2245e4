#pragma once
// Dynamic resolution: picks the 3D pass's render scale (FrameDesc::renderScale) from how long
// recent frames took, lowering it when frames run long and raising it when there is headroom.
// The UI is drawn at the drawable's full size whatever the scale.
namespace engine {

struct ResolutionGovernorOptions {
    float targetMs = 1000.0f / 60.0f;  ///< frame time to keep under, wall milliseconds
    float minScale = 0.5f;             ///< never below (fraction of width and height)
    float maxScale = 1.0f;             ///< never above; (0.25, 1]
    float step = 0.05f;                ///< smallest change of scale
    int window = 20;                   ///< frames averaged before each decision
};

class ResolutionGovernor {
public:
    explicit ResolutionGovernor(const ResolutionGovernorOptions& options = {});

    /// Takes the wall time of the frame just finished (ms) and returns the scale for the next.
    /// Decides once per `window` frames on their mean, so one slow frame (a load, a hitch)
    /// changes nothing: too slow by more than 5 % lowers the scale by at least one step, toward
    /// the scale whose pixel count fits the target; fast enough that one step up still leaves
    /// 10 % to spare (cost taken as proportional to the pixel count) raises it one step.
    float Update(float frameMs);
    float Scale() const { return scale_; }

private:
    ResolutionGovernorOptions options_;
    float scale_;
    double sum_ = 0;
    int count_ = 0;
};

}  // namespace engine
