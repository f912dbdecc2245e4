/*
 * Hands over the recorded entries by swapping vectors, copying none.
 */
#include "platform/analytics/EventRecorder.h"

namespace platform {

std::vector<nlohmann::json> EventRecorder::Drain() {
    std::vector<nlohmann::json> out;
    out.swap(entries_);
    return out;
}

}  // namespace platform
