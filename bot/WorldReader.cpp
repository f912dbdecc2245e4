/*
 * Builds a Snapshot by sending requests to the driver and unpacking its JSON replies. Read runs
 * Discover on the calls where it is due, which stores object ids and level geometry in member
 * fields, then asks for current positions and flags by those ids. The small helpers turn a failed
 * reply into null, false or an empty list, so their callers need only test for those. World x and
 * z become x and y of Vec2 throughout.
 */
#include "bot/WorldReader.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace bot {

using nlohmann::json;

namespace {

std::string IdPath(const json& object) { return "#" + std::to_string(object.value("id", std::uint64_t(0))); }

// The null that Get returns on failure is not an array, so this one test also covers failed
// requests.
bool IsVector(const json& v) { return v.is_array() && v.size() == 3 && v[0].is_number() && v[2].is_number(); }

/// The box round every solid, in the frame of the prison's turn about +Y.
Rect Footprint(const std::vector<Rect>& solids, const json& rotation, Vec2 centre) {
    const float yaw = IsVector(rotation) ? rotation[1].get<float>() * engine::kDegToRad : 0.0f;
    // Starts as a zero-sized box that serves as the frame of reference: corners are measured along
    // its axes from the prison's centre.
    Rect box{centre, {std::cos(yaw), -std::sin(yaw)}, {0, 0}};
    // Without solids the limits below would keep their starting values and give a negative size,
    // so the result stays a point at the centre.
    if (solids.empty()) return box;
    float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
    for (const Rect& r : solids)
        for (float a : {-1.0f, 1.0f})
            for (float b : {-1.0f, 1.0f}) {
                // Each corner goes from the solid's own frame to the ground plane, then into the
                // prison's frame, as a solid may be turned differently.
                const Vec2 local = box.Local(r.World({a * r.half.x, b * r.half.y}));
                lo[0] = std::min(lo[0], local.x), hi[0] = std::max(hi[0], local.x);
                lo[1] = std::min(lo[1], local.y), hi[1] = std::max(hi[1], local.y);
            }
    // The middle is still in the old frame, so World must run before the centre is replaced. With
    // local x from -2 to 4, the centre moves 1 along the axis and half.x becomes 3.
    box.centre = box.World({(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2});
    box.half = {(hi[0] - lo[0]) / 2, (hi[1] - lo[1]) / 2};
    return box;
}

}  // namespace

json WorldReader::Get(const std::string& path, const char* component, const char* field) {
    json reply = ch_.Send({{"cmd", "get"}, {"path", path}, {"component", component}, {"field", field}});
    // A reply without "ok" counts as failed.
    return reply.value("ok", false) ? reply.value("value", json()) : json();
}

bool WorldReader::Flag(const std::string& path, const char* component, const char* field) {
    const json v = Get(path, component, field);
    // Anything but a JSON true is false, so a flag on an object that is gone reads as not set.
    return v.is_boolean() && v.get<bool>();
}

bool WorldReader::Position(const std::string& path, Vec2& out) {
    const json v = Get(path, "Transform", "position");
    // On failure `out` keeps its value; callers that pass a fresh Vec2 get its default.
    if (!IsVector(v)) return false;
    out = {v[0].get<float>(), v[2].get<float>()};
    return true;
}

std::vector<std::string> WorldReader::Find(const json& query) {
    std::vector<std::string> out;
    for (const Found& f : FindAll(query)) out.push_back(f.id);
    return out;
}

std::vector<WorldReader::Found> WorldReader::FindAll(const json& query) {
    json cmd = query;
    cmd["cmd"] = "find";
    const json reply = ch_.Send(cmd);
    std::vector<Found> out;
    if (reply.value("ok", false))
        for (const json& o : reply["objects"]) out.push_back({IdPath(o), o.value("path", std::string())});
    return out;
}

bool WorldReader::HasBox(const Found& object) {
    // Asked with `find` (by the scene path: its `path` takes no "#id"), which answers with an
    // empty list, not an error, when there is none.
    return !FindAll({{"path", object.path}, {"component", "BoxCollider"}}).empty() && Flag(object.id, "BoxCollider", "enabled");
}

bool WorldReader::BoxOf(const Found& object, Rect& out, float& bottom) {
    if (!HasBox(object)) return false;
    const std::string& path = object.id;
    // Five requests per object, which is why HasBox is asked first. If one of the answers is
    // unusable, `out` and `bottom` stay untouched.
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
    // The collider's offset is scaled, then turned with the object. The scale keeps its sign here,
    // so a mirrored object shifts its box the other way, while the half sizes below take the
    // absolute value.
    out.centre = Vec2{pos[0].get<float>(), pos[2].get<float>()} + axis * (centre[0].get<float>() * sx) +
                 Perp(axis) * (centre[2].get<float>() * sz);
    out.half = {std::abs(size[0].get<float>() * sx) / 2, std::abs(size[2].get<float>() * sz) / 2};
    // With position 0, centre 1, size 1 and scale 2 the underside is at 0 + (1 - 0.5) * 2 = 1.
    bottom = pos[1].get<float>() + (centre[1].get<float>() - size[1].get<float>() / 2) * sy;
    return true;
}

void WorldReader::Discover() {
    // Geometry is gathered in the first run only; later runs just thin out the obstacles. The ball
    // and the officers are looked up in both cases, below.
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
                    const Found child{IdPath(c), c.value("path", std::string())};
                    // Recorded before the box test, so that roofs and children without a collider
                    // are also kept out of the general obstacles.
                    prisonParts.insert(child.id);
                    Rect r;
                    float bottom = 0;
                    // Roofs and whatever else sits above head height do not block the way.
                    if (!BoxOf(child, r, bottom) || bottom > 1.2f) continue;
                    // Bricks go into both lists: they block the way like the bars, and are also
                    // targets to shatter.
                    parts.solids.push_back(r);
                    const json tag = Get(child.id, "GameObject", "tag");
                    if (tag.is_string() && tag.get<std::string>() == "Bricks") parts.walls.push_back({child.id, r});
                }
            }
            parts.footprint = Footprint(parts.solids, Get(path, "Transform", "rotation"), parts.centre);
            prisons_.push_back(std::move(parts));
        }
        // Walls and towers by their tags, and whatever else carves the officers' way (steel
        // fences nothing breaks, doors) by its navigation obstacle.
        std::vector<Found> solid = FindAll({{"tag", "Bricks"}});
        for (const Found& f : FindAll({{"tag", "Tower"}})) solid.push_back(f);
        for (const Found& f : FindAll({{"component", "NavMeshObstacle"}})) solid.push_back(f);
        std::set<std::string> seen;
        for (const Found& f : solid) {
            // An object can match several of the three queries, for example a tagged wall with a
            // navigation obstacle; `seen` lets it through once.
            if (prisonParts.count(f.id) || !seen.insert(f.id).second) continue;
            Rect r;
            float bottom = 0;
            // The yard's own fences stand on the play area's edges, which the pilot keeps
            // inside anyway.
            if (!BoxOf(f, r, bottom) || bottom >= 1.2f) continue;
            if (std::abs(r.centre.x) > 7.2f || r.centre.y > 15.7f) continue;
            // The Found is kept beside its box because HasBox needs both the id and the scene path
            // later.
            obstacles_.emplace_back(f, r);
        }
        discovered_ = true;
    } else {
        // Shattered walls and toppled towers lose their collider at once.
        std::vector<std::pair<Found, Rect>> kept;
        for (auto& [f, r] : obstacles_)
            if (HasBox(f)) kept.emplace_back(f, r);
        // An obstacle dropped here does not come back, since the list is filled only in the first
        // run.
        obstacles_.swap(kept);
    }
    const auto balls = Find({{"tag", "Bomb"}});
    ball_ = balls.empty() ? "" : balls.front();
    officers_ = Find({{"tag", "Police"}});
}

Snapshot WorldReader::Read(double time) {
    // With the default of 30 the counter hits 0, 30 and 60, so the 1st, 31st and 61st calls
    // discover, before the stored ids are used below.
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
    // The id may be up to `rediscoverEvery` calls old; if the ball has gone since, Position fails
    // and hasBall stays false.
    if (!ball_.empty() && Position(ball_, s.ball)) {
        s.hasBall = true;
        const json v = Get(ball_, "Rigidbody", "velocity");
        if (IsVector(v)) s.ballVelocity = {v[0].get<float>(), v[2].get<float>()};
    }
    for (const std::string& path : officers_) {
        Officer o;
        o.path = path;
        // An officer whose position cannot be read is left out of the snapshot.
        if (!Position(path, o.position)) continue;
        const json rot = Get(path, "Transform", "rotation");
        if (IsVector(rot)) {
            const float yaw = rot[1].get<float>() * engine::kDegToRad;
            // Yaw 0 faces (0, 1), the same as the default, and yaw 90 degrees faces (1, 0).
            o.facing = {std::sin(yaw), std::cos(yaw)};
        }
        o.down = Flag(path, "Police", "DeathPolice");
        o.still = Flag(path, "Police", "StopSearch");
        o.chasing = Flag(path, "Police", "Chase") || Flag(path, "Police", "Detected");
        s.officers.push_back(o);
    }
    for (Prison& p : prisons_) {
        // Opening is final: once seen, the flag is stored in prisons_ and no longer requested.
        if (!p.open) p.open = Flag(p.path, "Prison", "IsOpen");
        s.prisons.push_back(p);
    }
    for (const auto& [f, r] : obstacles_) s.obstacles.push_back(r);
    return s;
}

}  // namespace bot
