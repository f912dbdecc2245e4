#pragma once
// The pilot's decisions: given one snapshot of the level, the joystick deflection (or tap)
// for the next few frames. No input or output happens here, so a table of snapshots pins it.
//
// How it plays: the nearest closed prison is run round close to its outline, corner by
// corner; at each corner the chain wraps round it and pulls the ball into the wall's end (a
// wall shatters at any touch of the ball and opens its prison; the cage bars only stop it).
// Each full round without a break goes the other way. A chasing officer who comes within
// 6 m is run round, so the ball, flung round on its chain at well over 5 m/s, sweeps into him
// and knocks him down; one nearer than 1.6 m is run away from (officers catch at 1.5 m and run
// slower than the player); a wall ahead on that circle turns it back, and a player hemmed in
// with the ball stopped runs to open ground first; every other officer is gone round at 2.3 m. An officer who stands
// still (the tutorial's guard, whose knock-down opens the way to the prison) is knocked down
// first: the player runs past him close enough for the ball, trailing in line behind, to
// brush him at running speed (5 m/s or more knocks him down). A player who stops moving while the stick is held steps
// aside for a moment. Once the last prison is open the stick is let go: the player runs to
// the vehicle by himself.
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
    float beyondOfficer = 2.0f;    ///< a run past a still officer ends this far beyond him
    float passBy = 0.62f;          ///< a still officer is run past this close (ball and officer touch below 0.85 m)
    float runUp = 4.5f;            ///< straight run before him, for the ball to fall in line
    float phaseSeconds = 3.0f;     ///< a run not done by twice this is planned again
    float hug = 0.7f;              ///< how far outside a prison's outline the player runs round it
    float fleeDistance = 4.0f;     ///< a chasing officer this near is run away from ...
    float safeDistance = 4.5f;     ///< ... until every chasing officer is this far
    /// An officer's field of view: a box this far ahead of him (centre) with these half
    /// extents; walking into it sets him chasing, so the way goes round it.
    float viewAhead = 3.0f;
    float viewHalf = 3.2f;
    float playerClearance = 0.45f; ///< player radius and a margin, kept from solids
    float officerGiveUpSeconds = 6.0f;  ///< an officer not downed by then is left alone ...
    float officerSkipSeconds = 10.0f;   ///< ... for this long
    float stuckSeconds = 1.0f;     ///< held the stick but moved less than stuckDistance
    float stuckDistance = 0.4f;
    float detourSeconds = 0.6f;    ///< how long the sideways step of a stuck player lasts
    /// A chasing officer this near (or any officer within spinGiveUp + 0.8 m, who is about to
    /// see the player) is run round: the ball, trailing on its chain (about 2.7 m) at 8 to
    /// 17 m/s, sweeps round the player's circle, and an officer it touches goes down. 0 turns
    /// it off (flee only).
    float spinDistance = 6.0f;
    float spinRadius = 2.9f;       ///< radius of the player's circle round the officer
    float spinGiveUp = 1.6f;       ///< a chaser nearer than this is fled from after all
    /// The circle turns back when the play area's edge or a solid lies this far ahead on it.
    float spinLookAhead = 1.0f;
    /// Room (to the nearest solid or edge) below which the player is hemmed in; hemmed in for
    /// crampedSeconds with the ball slower than slowBall, he runs to open ground for
    /// retreatSeconds before turning on the chasers again.
    float spinRoom = 1.0f;
    float crampedSeconds = 0.3f;
    float slowBall = 5.0f;
    float retreatSeconds = 1.0f;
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
    /// One run past a still officer, planned when it starts: its direction and side stay
    /// fixed; each new run passes him on the other side.
    struct Plan {
        bool active = false;
        std::string key;
        Vec2 through;     ///< unit direction of the run
        float side = 1;   ///< +1: the run's line lies to the left of the officer, −1 to the right
        enum class Phase { Pass, Pull } phase = Phase::Pass;  ///< to the run's start; along the run
        double since = 0;
    };
    Vec2 Strike(const Snapshot& s, const Target& t);
    /// Round the prison's outline corner by corner: at each corner the chain wraps round it
    /// and pulls the ball into the wall's end.
    Vec2 Loop(const Snapshot& s, const Prison& p);
    /// Away from the chasing officers: of 16 bearings, the one whose point 2.5 m on is
    /// farthest from the nearest of them, keeping off the play area's edges and out of solids,
    /// and not far from the way it fled before.
    Vec2 Flee(const Snapshot& s);
    /// Round the chasing officer, the way the player already turns.
    Vec2 Spin(const Snapshot& s, Vec2 chaser);
    /// Heads for `goal`, going round officers, solids and the play area's edges.
    Vec2 Route(const Snapshot& s, Vec2 goal, const std::string& ignoreOfficer) const;
    Vec2 Unstick(const Snapshot& s, Vec2 stick);
    /// Distance from `p` to the nearest solid or edge of the play area.
    float Room(const Snapshot& s, Vec2 p) const;
    /// A point of open ground to fight from: room round it, away from the chasers.
    Vec2 OpenGround(const Snapshot& s) const;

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
    Plan plan_;
    std::string loopKey_;
    int corner_ = 0;        ///< corner of the outline being run to
    int cornersRun_ = 0;    ///< corners reached on this prison
    int turn_ = 1;          ///< +1 counter-clockwise, −1 clockwise; reversed after each full round
    bool fleeing_ = false;
    bool spinning_ = false;
    float spinTurn_ = 1;    ///< +1 counter-clockwise round the officer
    Vec2 lastSeen_;         ///< the player at the previous decision
    double crampedSince_ = 1e30;  ///< hemmed in since then (game s)
    double retreatUntil_ = -1;    ///< running to open ground until then
    Vec2 fled_;             ///< the last way it fled  ///< wall ends of the prison being worked on, in the order tried
};

}  // namespace bot
