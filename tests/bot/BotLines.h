#pragma once
// Reads the lines `chainbreak --bot` prints, one per level, back into numbers.
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace test {

struct BotLine {
    int level = 0;
    std::string where;  ///< "Tutorial" or "World N layout M"
    bool won = false;
    double seconds = 0;
    int coins = 0;
    long objects = 0, bodies = 0, rssKib = 0;
};

/// The line parsed, or nothing when it is not a well-formed level line.
inline std::optional<BotLine> ParseBotLine(const std::string& line) {
    static const std::regex kLine(
        R"(^level (\d+)  (Tutorial|World \d+ layout [1-6])  (win|lose)  (\d+\.\d) s  coins ([+-]\d+)  objects (\d+)  bodies (\d+)  rss (\d+) KiB(  \(.+\))?$)");
    std::smatch m;
    if (!std::regex_match(line, m, kLine)) return std::nullopt;
    BotLine b;
    b.level = std::stoi(m[1]);
    b.where = m[2];
    b.won = m[3] == "win";
    b.seconds = std::stod(m[4]);
    b.coins = std::stoi(m[5]);
    b.objects = std::stol(m[6]);
    b.bodies = std::stol(m[7]);
    b.rssKib = std::stol(m[8]);
    return b;
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

}  // namespace test
