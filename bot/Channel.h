#pragma once
// The pilot's only way into the game: the automation driver's commands (docs/driver.md),
// one JSON object in, one JSON reply out. Reads are `find` and `get`, input is `joystick`
// and `pointer`, time is `step`; the pilot never sends `call` or `set`, so whatever it wins
// it wins as a player would.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace bot {

class Channel {
public:
    virtual ~Channel() = default;
    /// Sends one command and returns its reply ({"ok":false,"error":...} on failure).
    virtual nlohmann::json Send(const nlohmann::json& command) = 0;
};

/// A channel to a driver in the same process: each command goes as one line to the
/// driver's line handler (app::Driver::HandleLine), and every command name sent is counted,
/// so a caller can check afterwards what the pilot asked for.
class InProcessChannel final : public Channel {
public:
    using LineHandler = std::function<nlohmann::json(const std::string& line)>;
    explicit InProcessChannel(LineHandler handleLine) : handle_(std::move(handleLine)) {}

    nlohmann::json Send(const nlohmann::json& command) override;

    /// How many commands of each name ("get", "joystick", ...) were sent so far.
    const std::map<std::string, int>& sentByName() const { return sent_; }
    int sent(const std::string& name) const;
    /// Replies with "ok": false, in order (the pilot carries on after one).
    const std::vector<std::string>& failures() const { return failures_; }

private:
    LineHandler handle_;
    std::map<std::string, int> sent_;
    std::vector<std::string> failures_;
};

}  // namespace bot
