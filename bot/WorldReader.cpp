#include "bot/WorldReader.h"

#include <cmath>
#include <set>

namespace bot {

using nlohmann::json;

namespace {

std::string IdPath(const json& object) { return "#" + std::to_string(object.value("id", std::uint64_t(0))); }

bool IsVector(const json& v) { return v.is_array() && v.size() == 3 && v[0].is_number() && v[2].is_number(); }

}  // namespace

json WorldReader::Get(const std::string& path, const char* component, const char* field) {
    json reply = ch_.Send({{"cmd", "get"}, {"path", path}, {"component", component}, {"field", field}});
    return reply.value("ok", false) ? reply.value("value", json()) : json();
}

bool WorldReader::Flag(const std::string& path, const char* component, const char* field) {
    const json v = Get(path, component, field);
    return v.is_boolean() && v.get<bool>();
}

bool WorldReader::Position(const std::string& path, Vec2& out) {
    const json v = Get(path, "Transform", "position");
    if (!IsVector(v)) return false;
    out = {v[0].get<float>(), v[2].get<float>()};
    return true;
}

std::vector<std::string> WorldReader::Find(const json& query) {
    json cmd = query;
    cmd["cmd"] = "find";
    const json reply = ch_.Send(cmd);
    std::vector<std::string> out;
    if (reply.value("ok", false))
        for (const json& o : reply["objects"]) out.push_back(IdPath(o));
    return out;
}

bool WorldReader::HasBox(const std::string& path) {
    // Asked with `find`, which answers with an empty list (not an error) when there is none.
    return !Find({{"path", path}, {"component", "BoxCollider"}}).empty() && Flag(path, "BoxCollider", "enabled");
}

bool WorldReader::BoxOf(const std::string& path, Rect& out, float& bottom) {
    if (!HasBox(path)) return false;
    const json size = Get(path, "BoxCollider", "size"), centre = Get(path, "BoxCollider", "center");
    const json pos = Get(path, "Transform", "position"), rot = Get(path, "Transform", "rotation"),
               scale = Get(path, "Transform", "scale");
    if (!IsVector(size) || !IsVector(centre) || !IsVector(pos) || !IsVector(rot) || !IsVector(scale)) return false;
    // Turned about +Y only (walls and towers stand upright): local +X lies along
    // (cos θ, −sin θ) and local +Z along (sin θ, cos θ) on the ground plane.
    const float yaw = rot[1].get<float>() * engine::kDegToRad;
    const Vec2 axis{std::cos(yaw), -std::sin(yaw)};
    const float sx = scale[0].get<float>(), sy = scale[1].get<float>(), sz = scale[2].get<float>();
    out.axis = axis;
    out.centre = Vec2{pos[0].get<float>(), pos[2].get<float>()} + axis * (centre[0].get<float>() * sx) +
                 Perp(axis) * (centre[2].get<float>() * sz);
    out.half = {std::abs(size[0].get<float>() * sx) / 2, std::abs(size[2].get<float>() * sz) / 2};
    bottom = pos[1].get<float>() + (centre[1].get<float>() - size[1].get<float>() / 2) * sy;
    return true;
}

void WorldReader::Discover() {
    if (!discovered_) {
        const auto game = Find({{"tag", "MainGame"}});
        mainGame_ = game.empty() ? "MainGame" : game.front();
        tapToStart_ = Flag(mainGame_, "MainGame", "SceneGuide");
        // The player is found once: at the escape he is re-tagged like the prisoners.
        const auto player = Find({{"tag", "Character"}});
        player_ = player.empty() ? "" : player.front();

        std::set<std::string> prisonParts;
        for (const std::string& path : Find({{"component", "Prison"}})) {
            Prison parts;
            parts.path = path;
            Position(path, parts.centre);
            const json children = Get(path, "Transform", "children");
            if (children.is_array()) {
                for (const json& c : children) {
                    const std::string child = IdPath(c);
                    prisonParts.insert(child);
                    Rect r;
                    float bottom = 0;
                    // Roofs and whatever else sits above head height do not block the way.
                    if (!BoxOf(child, r, bottom) || bottom > 1.2f) continue;
                    parts.solids.push_back(r);
                    const json tag = Get(child, "GameObject", "tag");
                    if (tag.is_string() && tag.get<std::string>() == "Bricks") parts.walls.push_back({child, r});
                }
            }
            prisons_.push_back(std::move(parts));
        }
        for (const char* tag : {"Bricks", "Tower"})
            for (const std::string& path : Find({{"tag", tag}})) {
                if (prisonParts.count(path)) continue;
                Rect r;
                float bottom = 0;
                if (BoxOf(path, r, bottom) && bottom < 1.2f) obstacles_.emplace_back(path, r);
            }
        discovered_ = true;
    } else {
        // Shattered walls and toppled towers lose their collider at once.
        std::vector<std::pair<std::string, Rect>> kept;
        for (auto& [path, r] : obstacles_)
            if (HasBox(path)) kept.emplace_back(path, r);
        obstacles_.swap(kept);
    }
    const auto balls = Find({{"tag", "Bomb"}});
    ball_ = balls.empty() ? "" : balls.front();
    officers_ = Find({{"tag", "Police"}});
}

Snapshot WorldReader::Read(double time) {
    if (reads_++ % rediscoverEvery == 0) Discover();
    Snapshot s;
    s.time = time;
    s.tapToStart = tapToStart_;
    s.started = Flag(mainGame_, "MainGame", "StartGame");
    s.won = Flag(mainGame_, "MainGame", "Win");
    s.lost = Flag(mainGame_, "MainGame", "Lose");
    if (!player_.empty()) {
        Position(player_, s.player);
        s.escaping = Flag(player_, "Character", "Win");
    }
    if (!ball_.empty() && Position(ball_, s.ball)) {
        s.hasBall = true;
        const json v = Get(ball_, "Rigidbody", "velocity");
        if (IsVector(v)) s.ballVelocity = {v[0].get<float>(), v[2].get<float>()};
    }
    for (const std::string& path : officers_) {
        Officer o;
        o.path = path;
        if (!Position(path, o.position)) continue;
        o.down = Flag(path, "Police", "DeathPolice");
        o.chasing = Flag(path, "Police", "Chase") || Flag(path, "Police", "Detected");
        s.officers.push_back(o);
    }
    for (Prison& p : prisons_) {
        if (!p.open) p.open = Flag(p.path, "Prison", "IsOpen");
        s.prisons.push_back(p);
    }
    for (const auto& [path, r] : obstacles_) s.obstacles.push_back(r);
    return s;
}

}  // namespace bot
