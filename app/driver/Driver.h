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
#include "engine/input/InputEvents.h"

namespace engine {
class InputSystem;
}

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
    // Input goes in as events through the world's event pump: the path real input takes.
    engine::InputSystem& Input(const char* cmd);
    void InjectPointer(engine::InputSystem& in, const std::string& action, engine::Vec2 canvas);
    void InjectTouch(engine::InputSystem& in, engine::TouchPhase phase, engine::Vec2 canvas);

    GameHost& host_;
    std::uint64_t seed_;
    double frameDt_ = 1.0 / 60.0;  ///< real seconds per frame
    bool quit_ = false;
    std::map<std::string, Handler> commands_;
    std::size_t scenesReported_ = 0;
    /// The scripted finger of `joystick` (a touch id no device hands out).
    static constexpr std::int64_t kDriverFinger = 0x7D0000000001;
    bool pointerHeld_ = false;  ///< `pointer` down and not yet up
    bool stickHeld_ = false;    ///< `joystick` held
};

}  // namespace app
