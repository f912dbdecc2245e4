#pragma once
// Small levels built from boxes, and a stepper, for the navigation tests.
#include <functional>
#include <memory>
#include <vector>

#include "engine/nav/NavWorld.h"

namespace navtest {

using engine::NavSurface;
using engine::Vec3;

struct Box {
    Vec3 centre;
    Vec3 half;
    NavSurface surface = NavSurface::Blocker;
    float yawDeg = 0;
};

/// A floor slab whose top is at y = 0, spanning [x0, x1] x [z0, z1].
Box Floor(float x0, float z0, float x1, float z1);
/// A blocker standing on the floor, footprint centred on (x, z), 2 m tall.
Box Wall(float x, float z, float halfX, float halfZ, float yawDeg = 0);

engine::NavGeometry Level(const std::vector<Box>& boxes);

/// Builds the level or fails the calling test with the builder's message.
std::unique_ptr<engine::NavWorld> Build(const std::vector<Box>& boxes, engine::NavBuildSettings s = {});

inline constexpr float kDt = 0.02f;  ///< seconds per update in every test

/// Updates `steps` times; `each` (optional) runs after every update and may return false
/// to stop early. Returns the number of updates made.
int Step(engine::NavWorld& w, int steps, const std::function<bool()>& each = {});

float DistanceXZ(Vec3 a, Vec3 b);

}  // namespace navtest
