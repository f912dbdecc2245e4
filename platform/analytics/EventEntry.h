#pragma once
// The one shape of every analytics event, in memory, in the local file and in the driver's
// `events` reply:
//   {"service":"analytics","kind":"design","name":N}               (no value)
//   {"service":"analytics","kind":"design","name":N,"value":V}      (V a number)
//   {"service":"analytics","kind":"progression","status":"start"|"complete"|"fail","name":N}
//   {"service":"social","name":N,"params":{...}}                    ({} when none)
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace platform {

enum class ProgressionStatus { Start, Complete, Fail };
const char* Name(ProgressionStatus s);  ///< "start", "complete", "fail"

/// An app event's parameter: an integer or a string.
using AppEventValue = std::variant<std::int64_t, std::string>;
using AppEventParams = std::map<std::string, AppEventValue>;

/// A value that is a whole number is written as an integer (60, not 60.0); a value that is
/// not finite cannot be written in JSON and is left out.
nlohmann::json DesignEntry(std::string_view name, std::optional<double> value = std::nullopt);
nlohmann::json ProgressionEntry(ProgressionStatus status, std::string_view name);
nlohmann::json SocialEntry(std::string_view name, const AppEventParams& params = {});

/// An entry as one line of text (no newline). Text that is not valid UTF-8 is written with
/// U+FFFD in place of the bad bytes instead of failing.
std::string EntryLine(const nlohmann::json& entry);

}  // namespace platform
