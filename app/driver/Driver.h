#pragma once
// The automation driver: one JSON command per line in, one JSON reply per line out.
// docs/driver.md is the contract; a bad line gets an error reply and the next line is read.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/GameHost.h"

namespace app {

class Driver {
public:
    Driver(GameHost& host, std::uint64_t seed);
    /// Reads lines until the end of input or `quit`; returns the exit status.
    int Run(std::istream& in, std::ostream& out);
    /// One line → one reply (never throws).
    nlohmann::json HandleLine(const std::string& line);
    bool quitting() const { return quit_; }

private:
    using Args = const nlohmann::json&;
    using Handler = std::function<nlohmann::json(Args)>;
    void Register();
    void RunFrames(std::int64_t n);
    engine::World& W() { return *host_.world(); }

    GameHost& host_;
    std::uint64_t seed_;
    double frameDt_ = 1.0 / 60.0;  ///< real seconds per frame
    bool quit_ = false;
    std::map<std::string, Handler> commands_;
    std::size_t scenesReported_ = 0;
};

}  // namespace app
