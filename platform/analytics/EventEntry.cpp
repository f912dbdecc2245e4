/*
 * Builds the JSON object for each kind of event and turns a finished entry into text. The builders
 * copy the names they are given, so an entry may outlive the caller's strings.
 */
#include "platform/analytics/EventEntry.h"

#include <cmath>

namespace platform {

using nlohmann::json;

const char* Name(ProgressionStatus s) {
    switch (s) {
        case ProgressionStatus::Start: return "start";
        case ProgressionStatus::Complete: return "complete";
        case ProgressionStatus::Fail: return "fail";
    }
    return "?";
}

json DesignEntry(std::string_view name, std::optional<double> value) {
    json e = {{"service", "analytics"}, {"kind", "design"}, {"name", std::string(name)}};
    if (value && std::isfinite(*value)) {
        // The size limit also keeps the cast in range: 60.0 becomes 60, 2.5 stays 2.5, and 1e300
        // is whole but stays a double.
        double v = *value;
        // Whole numbers up to 2^53 are exact in a double and read better without ".0".
        if (std::floor(v) == v && std::fabs(v) <= 9007199254740992.0) e["value"] = std::int64_t(v);
        else e["value"] = v;
    }
    return e;
}

json ProgressionEntry(ProgressionStatus status, std::string_view name) {
    return {{"service", "analytics"}, {"kind", "progression"}, {"status", Name(status)}, {"name", std::string(name)}};
}

json SocialEntry(std::string_view name, const AppEventParams& params) {
    // Starts as an object because a default json is null, which would be written instead of {}.
    json p = json::object();
    for (const auto& kv : params) std::visit([&](const auto& v) { p[kv.first] = v; }, kv.second);
    return {{"service", "social"}, {"name", std::string(name)}, {"params", p}};
}

std::string EntryLine(const json& entry) { return entry.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace platform
