#pragma once
// Recorded events as short lines, so expected sequences in tests read like a log.
#include <string>

#include <nlohmann/json.hpp>

namespace test {

/// One event as a short line: "Clicked:Restart" or "Session:3:Started=60" for design
/// events, "start Level3" for progressions, "app LevelStart {"LevelID":3}" for app events.
inline std::string BriefEvent(const nlohmann::json& e) {
    if (e.value("service", "") == "social") {
        std::string s = "app " + e.at("name").get<std::string>();
        if (!e.at("params").empty()) s += " " + e.at("params").dump();
        return s;
    }
    if (e.value("kind", "") == "progression") return e.at("status").get<std::string>() + " " + e.at("name").get<std::string>();
    std::string s = e.at("name").get<std::string>();
    if (e.contains("value")) s += "=" + e.at("value").dump();
    return s;
}

}  // namespace test
