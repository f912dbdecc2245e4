#include "bot/Pilot.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace bot {

namespace {

Steering StickAt(Vec2 v) {
    const float l = Length(v);
    return {Steering::Kind::Stick, l > 1 ? v / l : v};
}

/// Direction from `from` toward `goal` that passes a circle (centre c, radius r) on the side
/// nearer the goal, by the tangent; straight on when the circle is not in the way.
Vec2 AroundCircle(Vec2 from, Vec2 goal, Vec2 dir, Vec2 c, float r) {
    const Vec2 toC = c - from;
    const float dc = Length(toC);
    if (dc < r) {
        // Inside: out first, sideways toward the goal.
        const Vec2 out = Normalized(from - c);
        const Vec2 side = Perp(out) * (Cross(out, goal - from) >= 0 ? 1.0f : -1.0f);
        return Normalized(out * 1.5f + side);
    }
    if (SegmentDistance(c, from, goal) >= r || Dot(toC, dir) <= 0) return dir;
    if (Distance(from, goal) < dc) return dir;  // the goal is on this side of the circle
    const float a = std::asin(std::clamp(r / dc, 0.0f, 1.0f));
    const Vec2 u = Normalized(toC);
    const Vec2 left = Rotated(u, a), right = Rotated(u, -a);
    return Dot(left, dir) >= Dot(right, dir) ? left : right;
}

/// Slides `dir` along a solid it would run into within `ahead` metres.
Vec2 AlongSolid(Vec2 from, Vec2 goal, Vec2 dir, const Rect& solid, float ahead) {
    if (solid.SignedDistance(from + dir * ahead) > 0 && solid.SignedDistance(from) > 0) return dir;
    const Vec2 n = solid.OutwardNormal(from);
    const float into = Dot(dir, n);
    if (into >= 0) return dir;
    Vec2 slid = dir - n * into;
    if (Length(slid) < 0.25f) {
        // Head on: go round by the side of the goal, else by the nearer end.
        float side = Cross(n, goal - from);
        if (std::abs(side) < 1e-3f) side = Cross(n, solid.centre - from) >= 0 ? -1.0f : 1.0f;
        slid = Perp(n) * (side >= 0 ? 1.0f : -1.0f);
    }
    return Normalized(slid);
}

}  // namespace

bool Pilot::PickTarget(const Snapshot& s, Target& out) {
    // An officer who stands still (not searching yet, or the tutorial's guard) is a safe
    // target and is knocked down first; then the nearest closed prison.
    const Officer* best = nullptr;
    float nearest = std::numeric_limits<float>::max();
    for (const Officer& o : s.officers) {
        if (o.down || !o.still) continue;
        auto skip = skipUntil_.find(o.path);
        if (skip != skipUntil_.end() && s.time < skip->second) continue;
        const float d = Distance(o.position, s.player);
        if (d < nearest) {
            nearest = d;
            best = &o;
        }
    }
    if (best) {
        out = {best->path, best->position, true};
        return true;
    }
    const Prison* prison = nullptr;
    nearest = std::numeric_limits<float>::max();
    for (const Prison& p : s.prisons) {
        if (p.open || p.walls.empty()) continue;
        const float d = Distance(p.centre, s.player);
        if (d < nearest) {
            nearest = d;
            prison = &p;
        }
    }
    if (!prison) return false;
    out = {prison->path, prison->centre, false};
    return true;
}

Vec2 Pilot::Loop(const Snapshot& s, const Prison& p) {
    const Rect outline = p.footprint.Inflated(s_.hug);
    // Counter-clockwise seen from above.
    const Vec2 corners[4] = {outline.World({outline.half.x, outline.half.y}), outline.World({-outline.half.x, outline.half.y}),
                             outline.World({-outline.half.x, -outline.half.y}), outline.World({outline.half.x, -outline.half.y})};
    if (loopKey_ != p.path) {
        loopKey_ = p.path;
        cornersRun_ = 0;
        corner_ = 0;
        for (int i = 1; i < 4; ++i)
            if (Distance(corners[i], s.player) < Distance(corners[corner_], s.player)) corner_ = i;
    }
    if (Distance(s.player, corners[corner_]) < 0.9f) {
        if (++cornersRun_ % 4 == 0) turn_ = -turn_;  // a full round without a break: the other way
        corner_ = (corner_ + turn_ + 4) % 4;
    }
    intent_ += " corner " + std::to_string(corner_);
    return Route(s, corners[corner_], std::string());
}

Vec2 Pilot::Flee(const Snapshot& s) {
    Vec2 best;
    float bestScore = -std::numeric_limits<float>::max();
    for (int k = 0; k < 16; ++k) {
        const Vec2 d = Rotated({1, 0}, float(k) * engine::kPi / 8);
        const Vec2 to = s.player + d * 2.5f;
        if (to.x < s_.minX || to.x > s_.maxX || to.y < s_.minY || to.y > s_.maxY) continue;
        bool clear = true;
        for (const Prison& p : s.prisons)
            for (const Rect& r : p.solids) clear = clear && r.SignedDistance(to) > s_.playerClearance;
        for (const Rect& r : s.obstacles) clear = clear && r.SignedDistance(to) > s_.playerClearance;
        if (!clear) continue;
        float nearest = std::numeric_limits<float>::max();
        for (const Officer& o : s.officers)
            if (!o.down && o.chasing && !o.still) nearest = std::min(nearest, Distance(to, o.position));
        // Room to run on counts too: a corner of the yard is a trap.
        const float edge = std::min({to.x - s_.minX, s_.maxX - to.x, to.y - s_.minY, s_.maxY - to.y});
        const float score = nearest + 0.4f * std::min(edge, 3.0f) + 0.5f * Dot(d, fled_);
        if (score > bestScore) {
            bestScore = score;
            best = d;
        }
    }
    if (Length(best) < 0.5f) best = Normalized(Vec2{0, 6} - s.player);  // boxed in: toward the middle
    fled_ = best;
    return best;
}

float Pilot::Room(const Snapshot& s, Vec2 p) const {
    float room = std::min({p.x - s_.minX, s_.maxX - p.x, p.y - s_.minY, s_.maxY - p.y});
    for (const Prison& pr : s.prisons)
        for (const Rect& q : pr.solids) room = std::min(room, q.SignedDistance(p));
    for (const Rect& q : s.obstacles) room = std::min(room, q.SignedDistance(p));
    return room;
}

Vec2 Pilot::OpenGround(const Snapshot& s) const {
    // Of the points of a 1 m grid over the play area, the one with the most room round it
    // (up to the circle's radius), away from the chasers and not far off.
    Vec2 best = s.player;
    float bestScore = -std::numeric_limits<float>::max();
    for (float x = s_.minX + 1; x <= s_.maxX - 1; x += 1)
        for (float y = s_.minY + 1; y <= s_.maxY - 1; y += 1) {
            const Vec2 q{x, y};
            float nearest = 8;
            for (const Officer& o : s.officers)
                if (!o.down && o.chasing && !o.still) nearest = std::min(nearest, Distance(q, o.position));
            const float score = 2.0f * std::min(Room(s, q), s_.spinRadius) + 0.5f * nearest - 0.3f * Distance(q, s.player);
            if (score > bestScore) {
                bestScore = score;
                best = q;
            }
        }
    return best;
}

Vec2 Pilot::Spin(const Snapshot& s, Vec2 chaser) {
    // Round the officer himself at spinRadius: the ball, trailing on a chain longer than the
    // circle's radius, cuts inside the player's path and sweeps through the middle, where he
    // stands, at close to the player's speed.
    const Vec2 d = s.player - chaser;
    const float r = Length(d);
    if (r < 1e-3f) return {1, 0};
    const Vec2 out = d / r;
    if (!spinning_) {
        // Keep turning the way the player already moves round him.
        const Vec2 v = s.player - lastSeen_;
        spinTurn_ = Cross(out, v) >= 0 ? 1.0f : -1.0f;
        spinning_ = true;
    }
    Vec2 tangent = Perp(out) * spinTurn_;
    // Keep the circle inside the play area: at an edge, go round the other way, unless that
    // leaves it too (a corner), when the way slides along the edge below.
    // A solid ahead on the circle (a wall, a pen's steel) turns it round the same way: sliding
    // along it would stop the ball's swing, and along a narrow lane lead into a dead end.
    auto outside = [&](Vec2 p) {
        if (p.x < s_.minX || p.x > s_.maxX || p.y < s_.minY || p.y > s_.maxY) return true;
        for (const Prison& pr : s.prisons)
            for (const Rect& q : pr.solids)
                if (q.SignedDistance(p) < s_.playerClearance) return true;
        for (const Rect& q : s.obstacles)
            if (q.SignedDistance(p) < s_.playerClearance) return true;
        return false;
    };
    if (outside(s.player + tangent * s_.spinLookAhead) && !outside(s.player - tangent * s_.spinLookAhead)) {
        spinTurn_ = -spinTurn_;
        tangent = tangent * -1.0f;
    }
    const float correction = std::clamp((r - s_.spinRadius) * 2.0f, -1.0f, 1.0f);
    intent_ += spinTurn_ > 0 ? " ccw" : " cw";
    Vec2 dir = Normalized(tangent - out * correction);
    // Along whatever solid is in the way, as a route would.
    const Vec2 goal = s.player + dir * 2.0f;
    for (const Prison& pr : s.prisons)
        for (const Rect& q : pr.solids) dir = AlongSolid(s.player, goal, dir, q.Inflated(s_.playerClearance), 0.8f);
    for (const Rect& q : s.obstacles) dir = AlongSolid(s.player, goal, dir, q.Inflated(s_.playerClearance), 0.8f);
    const Vec2 p = s.player;
    if ((p.x <= s_.minX + 0.2f && dir.x < 0) || (p.x >= s_.maxX - 0.2f && dir.x > 0)) dir.x = 0;
    if ((p.y <= s_.minY + 0.2f && dir.y < 0) || (p.y >= s_.maxY - 0.2f && dir.y > 0)) dir.y = 0;
    return Normalized(dir);
}

Vec2 Pilot::Route(const Snapshot& s, Vec2 goal, const std::string& ignoreOfficer) const {
    goal = {std::clamp(goal.x, s_.minX, s_.maxX), std::clamp(goal.y, s_.minY, s_.maxY)};
    const Vec2 p = s.player;
    Vec2 dir = Normalized(goal - p);
    if (Length(goal - p) < 1e-3f) return {};
    for (const Officer& o : s.officers)
        if (!o.down && o.path != ignoreOfficer) dir = AroundCircle(p, goal, dir, o.position, s_.keepFromOfficer);
    // Round the field of view of every officer not yet after the player, unless the goal
    // itself lies in it.
    for (const Officer& o : s.officers) {
        if (o.down || o.chasing || o.still) continue;
        const Rect view{o.position + o.facing * s_.viewAhead, Perp(o.facing) * -1.0f, {s_.viewHalf, s_.viewHalf}};
        if (view.SignedDistance(goal) > 0) dir = AlongSolid(p, goal, dir, view, 1.2f);
    }
    for (const Prison& pr : s.prisons)
        for (const Rect& r : pr.solids) dir = AlongSolid(p, goal, dir, r.Inflated(s_.playerClearance), 0.8f);
    for (const Rect& r : s.obstacles) dir = AlongSolid(p, goal, dir, r.Inflated(s_.playerClearance), 0.8f);
    // The edges of the play area: never push out through them.
    if ((p.x <= s_.minX && dir.x < 0) || (p.x >= s_.maxX && dir.x > 0)) dir.x = 0;
    if ((p.y <= s_.minY && dir.y < 0) || (p.y >= s_.maxY && dir.y > 0)) dir.y = 0;
    return Normalized(dir);
}

Vec2 Pilot::Strike(const Snapshot& s, const Target& t) {
    const Vec2 T = t.point;
    // The run's line passes the officer at `passBy`, so the ball, trailing on it, brushes him.
    if (!plan_.active || plan_.key != t.key || s.time - plan_.since > s_.phaseSeconds * 2) {
        Vec2 n = Normalized(T - s.player);
        if (Length(n) < 0.5f) n = {0, 1};
        plan_.active = true;
        plan_.key = t.key;
        plan_.through = n;
        plan_.side = -plan_.side;
        plan_.phase = Plan::Phase::Pass;
        plan_.since = s.time;
    }
    const Vec2 n = plan_.through;
    const Vec2 offset = Perp(n) * (plan_.side * s_.passBy);
    const float along = Dot(s.player - T, n);
    if (plan_.phase == Plan::Phase::Pass) {
        // To the start of the run, far enough back for the ball to fall in line behind.
        const Vec2 start = T + offset - n * s_.runUp;
        if (Distance(s.player, start) < 0.7f || (along > -s_.runUp && along < -1.0f &&
                                                  std::abs(Dot(s.player - T - offset, Perp(n))) < 0.4f)) {
            plan_.phase = Plan::Phase::Pull;
            plan_.since = s.time;
        } else {
            intent_ += " run-up";
            const Vec2 dir = Route(s, start, t.key);
            return AroundCircle(s.player, start, dir, T, s_.passBy + 1.0f);
        }
    }
    if (along > s_.beyondOfficer) {
        // Past him: the next run comes back on the other side.
        plan_.active = false;
        intent_ += " past";
        return Route(s, s.player + n * 2.0f, t.key);
    }
    // Along the line, steering back onto it: aim 2 m ahead of the player's foot on the line.
    intent_ += " run";
    const Vec2 onLine = T + offset + n * (along + 2.0f);
    return Route(s, onLine, t.key);
}

Vec2 Pilot::Unstick(const Snapshot& s, Vec2 stick) {
    if (!placed_ || Distance(s.player, lastPlace_) > s_.stuckDistance) {
        placed_ = true;
        lastPlace_ = s.player;
        lastMoved_ = s.time;
    }
    if (s.time < detourUntil_) {
        intent_ += " detour";
        return detour_;
    }
    if (Length(stick) > 0.5f && s.time - lastMoved_ > s_.stuckSeconds) {
        // Held the stick and went nowhere: a step aside, alternating sides, then on again.
        detour_ = Rotated(stick, detourSide_ * 1.9f);
        detourSide_ = -detourSide_;
        detourUntil_ = s.time + s_.detourSeconds;
        lastMoved_ = s.time;
        intent_ += " detour";
        return detour_;
    }
    return stick;
}

Steering Pilot::Decide(const Snapshot& s) {
    if (s.won || s.lost) {
        intent_ = s.won ? "won" : "lost";
        return {Steering::Kind::Release, {}};
    }
    if (!s.started && s.tapToStart) {
        intent_ = "tap to start";
        return {Steering::Kind::Tap, {}};
    }
    if (s.escaping) {
        intent_ = "escape";
        return {Steering::Kind::Release, {}};
    }
    // A chasing officer close by: away first, whatever the plan, until all are well off.
    float nearestChaser = std::numeric_limits<float>::max();
    for (const Officer& o : s.officers)
        if (!o.down && o.chasing && !o.still) nearestChaser = std::min(nearestChaser, Distance(o.position, s.player));
    // An officer not yet chasing is as good as one when the player is this close: he sees
    // him next and runs in.
    for (const Officer& o : s.officers)
        if (!o.down && !o.chasing && !o.still && Distance(o.position, s.player) < s_.spinGiveUp + 0.8f)
            nearestChaser = std::min(nearestChaser, Distance(o.position, s.player));
    Vec2 chaser;
    for (const Officer& o : s.officers)
        if (!o.down && !o.still && (o.chasing || Distance(o.position, s.player) < s_.spinGiveUp + 0.8f) &&
            Distance(o.position, s.player) <= nearestChaser)
            chaser = o.position;
    const float spinUntil = spinning_ ? s_.spinDistance + 1.0f : s_.spinDistance;
    if (s_.spinDistance > 0 && nearestChaser < spinUntil && nearestChaser > s_.spinGiveUp) {
        fleeing_ = false;
        // Hemmed in (a lane between a cell and the fence, a pen's corner), the ball catches
        // on the solids round him and stops: out to open ground first, then round again.
        if (Room(s, s.player) < s_.spinRoom) crampedSince_ = std::min(crampedSince_, s.time);
        else crampedSince_ = std::numeric_limits<double>::max();
        if (s.time - crampedSince_ > s_.crampedSeconds && Length(s.ballVelocity) < s_.slowBall) retreatUntil_ = s.time + s_.retreatSeconds;
        if (s.time < retreatUntil_) {
            intent_ = "retreat";
            spinning_ = false;
            lastSeen_ = s.player;
            return StickAt(Unstick(s, Route(s, OpenGround(s), std::string())));
        }
        intent_ = "spin";
        const Vec2 stick = Spin(s, chaser);
        lastSeen_ = s.player;
        return StickAt(stick);
    }
    lastSeen_ = s.player;
    spinning_ = false;
    fleeing_ = nearestChaser < (fleeing_ ? s_.safeDistance : s_.fleeDistance);
    if (fleeing_) {
        intent_ = "flee";
        return StickAt(Unstick(s, Flee(s)));
    }
    Target t;
    if (!PickTarget(s, t)) {
        intent_ = "wait";
        return {Steering::Kind::Release, {}};
    }
    if (t.key != targetKey_) {
        targetKey_ = t.key;
        targetSince_ = s.time;
    }
    if (t.officer) {
        if (s.time - targetSince_ > s_.officerGiveUpSeconds) {
            skipUntil_[t.key] = s.time + s_.officerSkipSeconds;
            targetKey_.clear();
        }
        intent_ = "strike officer " + t.key;
        return StickAt(Unstick(s, Strike(s, t)));
    }
    const Prison* prison = nullptr;
    for (const Prison& p : s.prisons)
        if (p.path == t.key) prison = &p;
    intent_ = "round prison " + t.key;
    return StickAt(Unstick(s, Loop(s, *prison)));
}


}  // namespace bot
