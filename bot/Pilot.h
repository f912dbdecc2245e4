#pragma once
// The pilot's decisions: given one snapshot of the level, the joystick deflection (or tap)
// for the next few frames. No input or output happens here, so a table of snapshots pins it.
//
// How it plays: standing officers first, nearest (and any chasing one close by) first, then
// the nearest closed prison. Every strike is the same move, a pull-through: the player runs
// to the far side of the target as seen from the ball, then straight on, so the chain drags
// the ball through the target (an officer goes down when it arrives at 5 m/s or more; a
// prison wall shatters at any touch and its prison opens). Officers are kept at arm's length
// (they catch at 1.5 m), walls and cage bars are gone round, and a player who stops moving
// while the stick is held turns aside for a moment. Once the last prison is open the stick is
// let go: the player runs to the vehicle by himself.
#include <map>
#include <string>
#include <vector>

#include "bot/Snapshot.h"

namespace bot {

struct Steering {
    enum class Kind {
        Wait,     ///< hold nothing, just let frames pass
        Tap,      ///< tap the screen (the tutorial starts on a tap)
        Stick,    ///< hold the joystick at `stick` (each axis −1..1, length ≤ 1)
        Release,  ///< let the joystick go
    };
    Kind kind = Kind::Wait;
    Vec2 stick;
};

/// The play area and the pilot's distances, in metres and seconds.
struct PilotSettings {
    float minX = -7.0f, maxX = 7.0f, minY = -3.5f, maxY = 15.5f;  ///< where the player may aim
    float keepFromOfficer = 2.3f;  ///< officers catch at 1.5 m (flat)
    float beyondOfficer = 2.7f;    ///< aim point past an officer, seen from the ball
    float beyondWall = 1.5f;       ///< aim point past a wall's end
    float wallEndInset = 0.35f;    ///< the target point sits this far in from a wall's end
    float playerClearance = 0.45f; ///< player radius and a margin, kept from solids
    float attemptSeconds = 5.0f;   ///< on one target point before trying the next
    float officerGiveUpSeconds = 9.0f;  ///< an officer not downed by then is left alone ...
    float officerSkipSeconds = 10.0f;   ///< ... for this long
    float stuckSeconds = 1.0f;     ///< held the stick but moved less than stuckDistance
    float stuckDistance = 0.4f;
    float detourSeconds = 0.6f;    ///< how long the sideways step of a stuck player lasts
};

class Pilot {
public:
    explicit Pilot(PilotSettings settings = {}) : s_(settings) {}

    Steering Decide(const Snapshot& snapshot);

    /// What the last decision was about ("strike officer #12", "strike wall #40 end 1",
    /// "escape", ...), for logs and test messages.
    const std::string& intent() const { return intent_; }

private:
    struct Target {
        std::string key;  ///< officer path, or prison path
        Vec2 point;
        bool officer = false;
    };
    bool PickTarget(const Snapshot& s, Target& out);
    Vec2 Strike(const Snapshot& s, const Target& t);
    /// Heads for `goal`, going round officers, solids and the play area's edges.
    Vec2 Route(const Snapshot& s, Vec2 goal, const std::string& ignoreOfficer) const;
    Vec2 Unstick(const Snapshot& s, Vec2 stick);

    PilotSettings s_;
    std::string intent_;
    std::string targetKey_;
    double targetSince_ = 0;
    std::map<std::string, double> skipUntil_;  ///< officers left alone until then
    Vec2 lastPlace_;
    double lastMoved_ = 0;
    double detourUntil_ = -1;
    Vec2 detour_;
    float detourSide_ = 1;
    bool placed_ = false;
    std::vector<Vec2> ends_;  ///< wall ends of the prison being worked on, in the order tried
};

/// The points a pull-through may aim at on a prison: each standing wall's two ends, set in
/// by `inset`, nearest to the ball first.
std::vector<Vec2> WallEnds(const Prison& prison, Vec2 ball, float inset);

}  // namespace bot
