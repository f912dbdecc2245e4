#pragma once
// The recording double: keeps every entry in memory, oldest first, for the driver's
// `events` (which drains it) and for tests.
#include <vector>

#include "platform/analytics/EventSink.h"

namespace platform {

class EventRecorder final : public EventSink {
public:
    void Write(const nlohmann::json& entry) override { entries_.push_back(entry); }
    /// Everything recorded since the last drain, oldest first; the recorder is then empty.
    std::vector<nlohmann::json> Drain();
    const std::vector<nlohmann::json>& entries() const { return entries_; }

private:
    std::vector<nlohmann::json> entries_;
};

}  // namespace platform
