/*
 * Turns each call into one entry and passes it straight to the sink, without looking at whether
 * the service was initialised.
 */
#include "platform/analytics/LocalAnalytics.h"

namespace platform {

void LocalAnalytics::DesignEvent(std::string_view name) { sink_.Write(DesignEntry(name)); }

void LocalAnalytics::DesignEvent(std::string_view name, double value) { sink_.Write(DesignEntry(name, value)); }

void LocalAnalytics::ProgressionEvent(ProgressionStatus status, std::string_view name) {
    sink_.Write(ProgressionEntry(status, name));
}

}  // namespace platform
