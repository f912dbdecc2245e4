#include "platform/ads/AdsScreen.h"

#include <cmath>

namespace platform {

int AdsScreen::CountdownLabel() const {
    if (secondsLeft <= 0) return 0;
    // A hair below a whole second still shows that second: 4.9999999 reads "5".
    return int(std::ceil(secondsLeft - 1e-6));
}

AdsHit AdsScreen::HitTest(engine::Vec2 p) const {
    if (videoOnScreen) {
        if (kCloseButton.Contains(p)) return AdsHit::CloseButton;
        return AdsHit::Video;
    }
    if (bannerVisible && kBanner.Contains(p)) return AdsHit::Banner;
    return AdsHit::Nothing;
}

}  // namespace platform
