#include "platform/ads/AdsService.h"

#include <algorithm>

namespace platform {

AdsService::ListenerId AdsService::AddListener(AdsListener listener) {
    ListenerId id = nextId_++;
    listeners_.push_back({id, std::make_shared<AdsListener>(std::move(listener))});
    return id;
}

void AdsService::RemoveListener(ListenerId id) {
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
}

void AdsService::Deliver(const AdEvent& e) {
    // A copy, so a listener may add or remove listeners (itself included) while it runs;
    // the shared pointers keep a listener alive until its own call returns.
    std::vector<Entry> now = listeners_;
    for (const Entry& entry : now) {
        bool stillThere = std::any_of(listeners_.begin(), listeners_.end(), [&](const Entry& x) { return x.id == entry.id; });
        if (stillThere && *entry.call) (*entry.call)(e);
    }
}

}  // namespace platform
