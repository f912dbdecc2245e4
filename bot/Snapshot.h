#pragma once
// What the pilot knows of the level at one moment: positions on the ground plane (x, z of
// the world as x, y) and the few flags it steers by. Filled by WorldReader from the driver's
// replies, or written by hand in tests.
#include <string>
#include <vector>

#include "bot/Geometry.h"

namespace bot {

struct Officer {
    std::string path;  ///< the driver's "#id" path
    Vec2 position;
    Vec2 facing{0, 1};     ///< unit forward on the ground plane
    bool chasing = false;  ///< running after the player (Police.Chase or Detected)
    bool down = false;     ///< knocked down (Police.DeathPolice)
    bool still = false;    ///< not searching (Police.StopSearch): waiting, or the tutorial's guard
};

/// A breakable wall of a prison (tag "Bricks"), still standing.
struct Wall {
    std::string path;
    Rect rect;
};

struct Prison {
    std::string path;
    Vec2 centre;
    bool open = false;
    std::vector<Wall> walls;   ///< the walls that open it when shattered
    std::vector<Rect> solids;  ///< every part that blocks the player (walls and cage bars)
    Rect footprint;            ///< the box round all its solids, turned with the prison
};

struct Snapshot {
    double time = 0;           ///< game seconds
    bool started = false;      ///< MainGame.StartGame
    bool tapToStart = false;   ///< the level starts on a tap, not on the stick (the tutorial)
    bool won = false;          ///< MainGame.Win
    bool lost = false;         ///< MainGame.Lose
    bool escaping = false;     ///< the player runs for the vehicle by himself (Character.Win)
    Vec2 player;
    bool hasBall = false;
    Vec2 ball;
    Vec2 ballVelocity;
    std::vector<Officer> officers;
    std::vector<Prison> prisons;
    std::vector<Rect> obstacles;  ///< other solid props the player must go round (walls, towers)
};

}  // namespace bot
