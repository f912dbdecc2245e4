#pragma once
// A wall or a tower written as a recipe: its size, the size of one brick, the material, and
// the boxes that are metal bars instead of bricks. At load (set-up) the recipe becomes the
// prop's direct children, one untagged brick each (they get a tag of nothing until a weapon
// breaks them off) and one "Metals" child per metal box holding its bars, and the prop's
// box collider and navigation obstacle are sized to it. A layout then reads as a list of
// walls and towers instead of hundreds of bricks.
//
// Local frame: the prop's origin is the centre of its base; x across, y up, z through.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/RenderAssets.h"

namespace player {

class BrickRecipe final : public engine::Component {
public:
    /// Each piece is this fraction of its cell, so that neighbours do not start overlapping
    /// when they become bodies (a gap of 2 % keeps the solver from flinging them apart).
    static constexpr float kPieceFill = 0.98f;
    /// Largest number of bricks one recipe may make; a bigger one is cut there and reported.
    static constexpr int kMaxBricks = 2000;

    engine::Vec3 size{4, 2, 0.3f};           ///< metres, the whole prop
    engine::Vec3 brickSize{0.5f, 0.25f, 0.3f};  ///< metres, one cell (each > 0.05)
    engine::MaterialRef material;            ///< of the bricks
    engine::MaterialRef altMaterial;         ///< every other brick, when set (a two-tone wall)
    /// Odd courses are shifted by this fraction of a brick (0.5: running bond; 0: stacked).
    float stagger = 0.5f;
    /// Only the outer shell of bricks (a tower's inside is never seen).
    bool hollow = false;
    /// Metal parts: boxes (centre and size, local metres) filled with vertical bars instead
    /// of bricks; each becomes one "Metals" child whose children are its bars.
    std::vector<engine::Vec3> metalCenters;
    std::vector<engine::Vec3> metalSizes;
    engine::MaterialRef metalMaterial;
    float barSpacing = 0.22f;    ///< metres between bar centres
    float barThickness = 0.06f;  ///< metres
    /// Set once the pieces exist; copies of a built prop carry their pieces and this flag.
    bool generated = false;

    void SetUp() override;

    static void Describe(engine::TypeInfo<BrickRecipe>& t);

private:
    void Generate();
};

}  // namespace player
