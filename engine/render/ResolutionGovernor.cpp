/*
 * Sums frame times until a window is full, then makes one decision on the mean and starts again
 * from zero. The constructor forces the options into range first, so Update can divide by the
 * count and the scale.
 */
#include "engine/render/ResolutionGovernor.h"

#include <algorithm>
#include <cmath>

namespace engine {

ResolutionGovernor::ResolutionGovernor(const ResolutionGovernorOptions& options) : options_(options) {
    options_.maxScale = std::clamp(options_.maxScale, 0.25f, 1.0f);
    // Runs after maxScale is settled, since std::clamp needs its lower bound not above its upper.
    options_.minScale = std::clamp(options_.minScale, 0.25f, options_.maxScale);
    options_.step = std::max(options_.step, 0.01f);
    options_.window = std::max(options_.window, 1);
    options_.targetMs = std::max(options_.targetMs, 0.1f);
    scale_ = options_.maxScale;
}

float ResolutionGovernor::Update(float frameMs) {
    // Written as a negated test so that NaN, which fails every comparison, is rejected too.
    if (!(frameMs >= 0) || !std::isfinite(frameMs)) return scale_;  // a broken clock reading
    sum_ += frameMs;
    if (++count_ < options_.window) return scale_;
    const float mean = static_cast<float>(sum_ / count_);
    sum_ = 0;
    count_ = 0;
    const float target = options_.targetMs;
    if (mean > target * 1.05f) {
        // The pixel count that would fit: cost ~ scale², so scale ~ sqrt(target / mean).
        float fit = scale_ * std::sqrt(target / mean);
        // With target 16.67, step 0.05 and scale 1, a mean of 20 ms gives fit 0.913, which is
        // taken; 18 ms gives 0.962, so the full step to 0.95 wins.
        scale_ = std::max(options_.minScale, std::min(fit, scale_ - options_.step));
    } else {
        float up = std::min(options_.maxScale, scale_ + options_.step);
        float predicted = mean * (up * up) / (scale_ * scale_);
        // From 0.9 with a mean of 13 ms, 0.95 predicts 14.5 ms, under the 15 ms limit, so the
        // scale rises.
        if (up > scale_ && predicted < target * 0.9f) scale_ = up;
    }
    return scale_;
}

}  // namespace engine
