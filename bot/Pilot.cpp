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

std::vector<Vec2> WallEnds(const Prison& prison, Vec2 ball, float inset) {
    std::vector<Vec2> ends;
    for (const Wall& w : prison.walls) {
        const float along = std::max(0.0f, w.rect.half.x - inset);
        ends.push_back(w.rect.centre + w.rect.axis * along);
        ends.push_back(w.rect.centre - w.rect.axis * along);
    }
    std::stable_sort(ends.begin(), ends.end(), [&](Vec2 a, Vec2 b) { return Distance(a, ball) < Distance(b, ball); });
    return ends;
}

bool Pilot::PickTarget(const Snapshot& s, Target& out) {
    // An officer running after the player within reach comes first, then any standing
    // officer (each one down is one less to catch him while he works on the prisons), then
    // the nearest closed prison.
    const Officer* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (const Officer& o : s.officers) {
        if (o.down) continue;
        const float d = Distance(o.position, s.player);
        auto skip = skipUntil_.find(o.path);
        const bool skipped = skip != skipUntil_.end() && s.time < skip->second;
        if (skipped && !(o.chasing && d < 6)) continue;
        const float score = d - (o.chasing && d < 8 ? 100.0f : 0.0f);
        if (score < bestScore) {
            bestScore = score;
            best = &o;
        }
    }
    if (best) {
        out = {best->path, best->position, true};
        return true;
    }
    const Prison* prison = nullptr;
    float nearest = std::numeric_limits<float>::max();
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

Vec2 Pilot::Route(const Snapshot& s, Vec2 goal, const std::string& ignoreOfficer) const {
    goal = {std::clamp(goal.x, s_.minX, s_.maxX), std::clamp(goal.y, s_.minY, s_.maxY)};
    const Vec2 p = s.player;
    Vec2 dir = Normalized(goal - p);
    if (Length(goal - p) < 1e-3f) return {};
    for (const Officer& o : s.officers)
        if (!o.down && o.path != ignoreOfficer) dir = AroundCircle(p, goal, dir, o.position, s_.keepFromOfficer);
    for (const Prison& pr : s.prisons)
        for (const Rect& r : pr.solids) dir = AlongSolid(p, goal, dir, r.Inflated(s_.playerClearance), 0.8f);
    for (const Rect& r : s.obstacles) dir = AlongSolid(p, goal, dir, r.Inflated(s_.playerClearance), 0.8f);
    // The edges of the play area: never push out through them.
    if ((p.x <= s_.minX && dir.x < 0) || (p.x >= s_.maxX && dir.x > 0)) dir.x = 0;
    if ((p.y <= s_.minY && dir.y < 0) || (p.y >= s_.maxY && dir.y > 0)) dir.y = 0;
    return Normalized(dir);
}

Vec2 Pilot::Strike(const Snapshot& s, const Target& t) {
    const float beyond = t.officer ? s_.beyondOfficer : s_.beyondWall;
    // Through the target along the line from the ball; from the player when the ball is on it.
    Vec2 n = Normalized(t.point - s.ball);
    if (!s.hasBall || Distance(t.point, s.ball) < 0.3f) n = Normalized(t.point - s.player);
    if (Length(n) < 0.5f) n = {0, 1};
    const Vec2 rel = s.player - t.point;
    const float along = Dot(rel, n), aside = std::abs(Cross(n, rel));
    const bool ballBehind = Dot(s.ball - t.point, n) < 0;
    if (along > beyond * 0.6f && aside < 1.0f && ballBehind) {
        // Past the target with the ball still on the near side: straight on, dragging it through.
        intent_ += " pull";
        return Route(s, s.player + n * 3.0f, t.officer ? t.key : std::string());
    }
    intent_ += " aim";
    const Vec2 aim = t.point + n * beyond;
    Vec2 dir = Route(s, aim, t.officer ? t.key : std::string());
    if (t.officer) dir = AroundCircle(s.player, aim, dir, t.point, s_.keepFromOfficer);
    return dir;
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
    Target t;
    if (!PickTarget(s, t)) {
        intent_ = "wait";
        return {Steering::Kind::Release, {}};
    }
    if (t.key != targetKey_) {
        targetKey_ = t.key;
        targetSince_ = s.time;
    }
    const double on = s.time - targetSince_;
    if (t.officer) {
        if (on > s_.officerGiveUpSeconds) {
            skipUntil_[t.key] = s.time + s_.officerSkipSeconds;
            targetKey_.clear();
        }
        intent_ = "strike officer " + t.key;
    } else {
        // A prison: one wall end after another, each for a few seconds.
        const Prison* prison = nullptr;
        for (const Prison& p : s.prisons)
            if (p.path == t.key) prison = &p;
        const std::vector<Vec2> ends = WallEnds(*prison, s.hasBall ? s.ball : s.player, s_.wallEndInset);
        // The order is fixed when the prison is chosen, so an attempt is not cut short by the
        // ball swinging nearer another end.
        if (on < 1e-9 || ends_.size() != ends.size()) ends_ = ends;
        const std::size_t attempt = std::size_t(on / s_.attemptSeconds) % ends_.size();
        t.point = ends_[attempt];
        intent_ = "strike prison " + t.key + " end " + std::to_string(attempt);
    }
    return StickAt(Unstick(s, Strike(s, t)));
}

}  // namespace bot
