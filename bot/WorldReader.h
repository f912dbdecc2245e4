#pragma once
// Reads a Snapshot of the level through the driver: `find` for the objects by tag or
// component, `get` for positions and flags. Level geometry (prison walls and bars, other
// walls and towers) is read once and kept; what moves or changes is read on every call.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bot/Channel.h"
#include "bot/Snapshot.h"

namespace bot {

class WorldReader {
public:
    explicit WorldReader(Channel& channel) : ch_(channel) {}

    /// The level as it is now. The first call (and every `rediscoverEvery`-th) finds the
    /// objects again; an object gone since reads as gone, never as an error.
    Snapshot Read(double time);

    int rediscoverEvery = 30;

private:
    void Discover();
    nlohmann::json Get(const std::string& path, const char* component, const char* field);
    bool Flag(const std::string& path, const char* component, const char* field);
    bool Position(const std::string& path, Vec2& out);
    /// An object as `find` names it: "#id" for `get`, its scene path for `find`.
    struct Found {
        std::string id, path;
    };
    std::vector<std::string> Find(const nlohmann::json& query);
    std::vector<Found> FindAll(const nlohmann::json& query);
    /// The object exists and has a running box collider.
    bool HasBox(const Found& object);
    /// The ground-plane box of the object's box collider, when it has a running one; `bottom`
    /// is the height of the box's underside.
    bool BoxOf(const Found& object, Rect& out, float& bottom);

    Channel& ch_;
    int reads_ = 0;
    bool discovered_ = false;
    std::string mainGame_, player_, ball_;
    bool tapToStart_ = false;
    std::vector<std::string> officers_;
    std::vector<Prison> prisons_;  ///< geometry read once; `open` kept once seen
    std::vector<std::pair<Found, Rect>> obstacles_;
};

}  // namespace bot
