#include "bot/Channel.h"

namespace bot {

nlohmann::json InProcessChannel::Send(const nlohmann::json& command) {
    ++sent_[command.value("cmd", std::string())];
    nlohmann::json reply = handle_(command.dump());
    if (!reply.value("ok", false)) {
        // Kept short: a run that fails every tick must not grow without bound.
        if (failures_.size() < 100) failures_.push_back(command.dump() + " -> " + reply.dump());
    }
    return reply;
}

int InProcessChannel::sent(const std::string& name) const {
    auto it = sent_.find(name);
    return it == sent_.end() ? 0 : it->second;
}

}  // namespace bot
