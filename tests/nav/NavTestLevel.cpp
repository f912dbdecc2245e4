/*
 * Turns lists of boxes into a built navigation mesh and advances the resulting world in kDt steps.
 * Floor and Wall only describe boxes; Level gathers them into one geometry, and Build passes
 * ownership of the finished world to the caller.
 */
#include "NavTestLevel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace navtest {

// Floor(-6, -6, 6, 6) gives centre (0, -0.1, 0) and half extents (6, 0.1, 6), so its top is at
// -0.1 + 0.1 = 0.
Box Floor(float x0, float z0, float x1, float z1) {
    return {{(x0 + x1) * 0.5f, -0.1f, (z0 + z1) * 0.5f}, {(x1 - x0) * 0.5f, 0.1f, (z1 - z0) * 0.5f},
            NavSurface::Walkable};
}

Box Wall(float x, float z, float halfX, float halfZ, float yawDeg) {
    return {{x, 1.0f, z}, {halfX, 1.0f, halfZ}, NavSurface::Blocker, yawDeg};
}

engine::NavGeometry Level(const std::vector<Box>& boxes) {
    engine::NavGeometry g;
    int i = 0;
    for (const Box& b : boxes) {
        g.AddBox("box" + std::to_string(i++), b.centre, b.half, engine::Quat::AngleAxis(b.yawDeg, Vec3::up()),
                 b.surface);
    }
    return g;
}

std::unique_ptr<engine::NavWorld> Build(const std::vector<Box>& boxes, engine::NavBuildSettings s) {
    engine::NavBuildResult r = engine::NavWorld::Build(Level(boxes), s);
    EXPECT_TRUE(r) << r.error;
    return std::move(r.world);
}

int Step(engine::NavWorld& w, int steps, const std::function<bool()>& each) {
    for (int i = 0; i < steps; ++i) {
        w.Update(kDt);
        // The update has already run when `each` stops the loop, hence i + 1.
        if (each && !each()) return i + 1;
    }
    return steps;
}

float DistanceXZ(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace navtest
