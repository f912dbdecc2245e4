/*
 * Turns a size, a brick size and a list of metal boxes into child objects, once per prop. SetUp
 * guards the single run and Generate does the work in order: check the numbers, fit the blockers,
 * lay the bricks course by course, then build the bars. Bricks whose centre falls inside a metal
 * box are left out, which makes room for the bars built afterwards. Bad input is reported in the
 * world's error list instead of stopping the load.
 */
#include "player/BrickRecipe.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshObstacle.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/MeshRenderer.h"

namespace player {

namespace {

constexpr float kMinCell = 0.05f;  ///< metres; smaller cells are a content mistake

struct Box {
    engine::Vec3 centre, half;
    // The comparison is strict, so a brick whose centre lies exactly on a box's face stays a
    // brick.
    bool Contains(engine::Vec3 p) const {
        return std::fabs(p.x - centre.x) < half.x && std::fabs(p.y - centre.y) < half.y && std::fabs(p.z - centre.z) < half.z;
    }
};

// Rounds to the nearest whole count and gives at least one cell. A length of 4 with 0.5 bricks
// gives 8; 1.1 with 0.5 gives 2, and the caller then stretches each cell to 0.55.
int Cells(float total, float cell) { return std::max(1, int(std::lround(total / cell))); }

// Creates one drawn box under the parent. Position and scale are local, so bricks are placed in
// the prop's frame and bars in their Metals frame.
engine::GameObject& Piece(engine::World& w, engine::Transform& parent, std::string name, engine::Vec3 at, engine::Vec3 scale,
                          const engine::MaterialRef& material) {
    engine::GameObject& o = w.CreateObject(std::move(name), &parent);
    o.transform().SetLocalPosition(at);
    o.transform().SetLocalScale(scale);
    auto* mesh = o.AddComponent<engine::MeshRenderer>();
    mesh->mesh = engine::MeshShape::Box;
    mesh->material = material;
    return o;
}

}  // namespace

void BrickRecipe::SetUp() {
    if (generated) return;
    // The flag is raised before the work, so a recipe rejected by Generate is reported once and
    // not tried again.
    generated = true;
    Generate();
}

void BrickRecipe::Generate() {
    engine::World& w = gameObject().world();
    const std::string where = w.PathOf(gameObject());
    // Checked before anything is changed: a rejected recipe leaves the collider and the obstacle
    // at their own sizes. It also keeps the divisions below away from zero.
    if (brickSize.x < kMinCell || brickSize.y < kMinCell || brickSize.z < kMinCell || size.x <= 0 || size.y <= 0 || size.z <= 0) {
        w.errors().push_back(where + ": BrickRecipe: size and brickSize must be positive (bricks at least 0.05 m): no bricks made");
        return;
    }
    if (metalCenters.size() != metalSizes.size())
        w.errors().push_back(where + ": BrickRecipe: metalCenters and metalSizes differ in length: the extra entries are ignored");

    // The prop's blockers take the recipe's box.
    const engine::Vec3 middle{0, size.y * 0.5f, 0};
    if (auto* box = GetComponent<engine::BoxCollider>()) {
        box->size = size;
        box->center = middle;
    }
    if (auto* obstacle = GetComponent<engine::NavMeshObstacle>()) {
        obstacle->size = size;
        obstacle->center = middle;
    }

    std::vector<Box> metals;
    const std::size_t nMetal = std::min(metalCenters.size(), metalSizes.size());
    for (std::size_t i = 0; i < nMetal; ++i) metals.push_back({metalCenters[i], metalSizes[i] * 0.5f});

    // Cells are stretched slightly so that a whole number of them fills the size exactly.
    const int nx = Cells(size.x, brickSize.x), ny = Cells(size.y, brickSize.y), nz = Cells(size.z, brickSize.z);
    const engine::Vec3 cell{size.x / float(nx), size.y / float(ny), size.z / float(nz)};
    // The shift is measured in stretched cells, and clamping keeps it within one cell: 0.5 on a
    // 0.5 m cell moves the course by 0.25 m.
    const float shift = std::clamp(stagger, 0.0f, 1.0f) * cell.x;
    int made = 0;
    bool cut = false;
    for (int y = 0; y < ny && !cut; ++y) {
        // A staggered course starts and ends with part-width bricks so the ends stay flush.
        const bool odd = (y % 2) == 1 && shift > 0;
        for (int z = 0; z < nz && !cut; ++z) {
            // A shifted course needs one more brick to reach both ends. For a 4 m wall with 0.5 m
            // cells and a 0.25 m shift, brick 0 spans -2.25 to -1.75 and is clipped to start at
            // -2, and brick 8 spans 1.75 to 2.25 and is clipped to end at 2.
            const int count = odd ? nx + 1 : nx;
            for (int x = 0; x < count; ++x) {
                float left = -size.x * 0.5f + float(x) * cell.x - (odd ? shift : 0.0f);
                float right = left + cell.x;
                left = std::max(left, -size.x * 0.5f);
                right = std::min(right, size.x * 0.5f);
                // Drops slivers left by the clipping. With a stagger of 1, the first brick of an
                // odd course is clipped to zero width and disappears here.
                if (right - left < kMinCell) continue;
                // In a prop one cell deep every brick is on the shell, so hollow removes nothing
                // from a thin wall.
                const bool shell = x == 0 || x == count - 1 || y == 0 || y == ny - 1 || z == 0 || z == nz - 1;
                if (hollow && !shell) continue;
                const engine::Vec3 at{(left + right) * 0.5f, (float(y) + 0.5f) * cell.y, -size.z * 0.5f + (float(z) + 0.5f) * cell.z};
                if (std::any_of(metals.begin(), metals.end(), [&](const Box& b) { return b.Contains(at); })) continue;
                // The test comes after the skips, so only bricks that would really be made count,
                // and a recipe needing exactly kMaxBricks is not reported. The break leaves the
                // innermost loop and cut ends the other two; the metal bars are still built.
                if (made == kMaxBricks) {
                    w.errors().push_back(where + ": BrickRecipe: more than " + std::to_string(kMaxBricks) +
                                         " bricks: the rest is left out");
                    cut = true;
                    break;
                }
                const bool alt = altMaterial && ((x + y + z) % 2) == 1;
                Piece(w, transform(), "Brick " + std::to_string(made), at,
                      engine::Vec3{(right - left) * kPieceFill, cell.y * kPieceFill, cell.z * kPieceFill},
                      alt ? altMaterial : material);
                ++made;
            }
        }
    }

    for (std::size_t i = 0; i < metals.size(); ++i) {
        const Box& b = metals[i];
        // The frame keeps its default scale, so the bars' positions and sizes below can be given
        // directly in metres.
        engine::GameObject& frame = w.CreateObject("Metals " + std::to_string(i), &transform());
        frame.tag = "Metals";
        frame.transform().SetLocalPosition(b.centre);
        const float width = b.half.x * 2;
        // Bars at least a cell thick and spaced at least their thickness: a zero spacing
        // would make an endless count of bars, a zero thickness an unbreakable sliver.
        const float thick = std::max(barThickness, kMinCell);
        // Rounds down so that bars are never closer than asked: a 1 m box at 0.22 spacing gives 4
        // bars with a step of 0.25, centred at -0.375, -0.125, 0.125 and 0.375.
        const int bars = std::max(1, int(std::floor(width / std::max(barSpacing, thick))));
        const float step = width / float(bars);
        for (int k = 0; k < bars; ++k) {
            const float x = -b.half.x + (float(k) + 0.5f) * step;
            // The depth is capped by the box, so bars in a shallow box do not stick out of it.
            Piece(w, frame.transform(), "Bar " + std::to_string(k), {x, 0, 0},
                  {thick, b.half.y * 2, std::min(thick, b.half.z * 2)}, metalMaterial);
        }
    }
}

void BrickRecipe::Describe(engine::TypeInfo<BrickRecipe>& t) {
    t.Field("size", &BrickRecipe::size)
        .Field("brickSize", &BrickRecipe::brickSize)
        .Field("material", &BrickRecipe::material)
        .Field("altMaterial", &BrickRecipe::altMaterial)
        .Field("stagger", &BrickRecipe::stagger)
        .Field("hollow", &BrickRecipe::hollow)
        .Field("metalCenters", &BrickRecipe::metalCenters)
        .Field("metalSizes", &BrickRecipe::metalSizes)
        .Field("metalMaterial", &BrickRecipe::metalMaterial)
        .Field("barSpacing", &BrickRecipe::barSpacing)
        .Field("barThickness", &BrickRecipe::barThickness)
        .Field("generated", &BrickRecipe::generated);
}

}  // namespace player
