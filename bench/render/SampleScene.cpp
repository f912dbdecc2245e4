/*
 * Builds a fixed test level in the constructor and turns it into a frame description that the
 * renderer can draw repeatedly. Geometry that stays put is laid down once and kept apart from the
 * people, whose parts are appended to a fresh copy of it on every step. Advancing time updates the
 * emitters and pose phases first and then rebuilds that combined list, so the frame matches the
 * latest step. Camera, light, fog and post settings sit in the same frame object and survive the
 * rebuilds, which is why the defeat look can be switched separately.
 */
#include "bench/render/SampleScene.h"

namespace engine::sample {
namespace {

// Takes 0xRRGGBB and converts each channel through the piecewise sRGB curve: linear near black, a
// power of 2.4 above it. For example 0x80 is 128/255 = 0.502 and comes out near 0.216, so writing
// 0.5 by hand would give a visibly lighter colour.
Color Hex(unsigned rgb) {
    // Designer colours are picked in sRGB; the renderer works in linear light.
    auto ch = [](unsigned v) {
        float c = static_cast<float>(v) / 255.0f;
        return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
    };
    return {ch((rgb >> 16) & 255), ch((rgb >> 8) & 255), ch(rgb & 255)};
}

EmitterSettings BlastSettings() {
    EmitterSettings s;
    s.duration = 2;
    s.bursts = {{0, 60}};
    s.shape.type = EmitterShape::Sphere;
    s.shape.radius = 0.4f;
    s.lifetime = {0.8f, 1.6f};
    s.speed = {3, 7};
    s.size = {0.35f, 0.8f};
    s.rotation = {0, 360};
    s.gravity = 0.4f;
    s.drag = 1.5f;
    s.startColor = {1, 1, 1, 1};
    // The keys run over a particle's life from 0 to 1: pale yellow, orange, then grey smoke. The
    // last key has alpha 0, so particles fade out instead of popping when their life ends.
    s.colorOverLife.keys = {{0, Hex(0xFFE9A0)}, {0.2f, Hex(0xFF8A1E)}, {0.6f, Color{0.25f, 0.22f, 0.2f, 0.8f}},
                            {1, Color{0.2f, 0.2f, 0.2f, 0}}};
    s.sizeOverLife.keys = {{0, 0.5f}, {0.3f, 1}, {1, 1.4f}};
    s.maxParticles = 200;
    return s;
}

// Chips thrown from a cone, to go with the blast at the same spot. They are smaller and faster
// than the blast's particles and have more gravity, and the signed angular velocity range lets
// them spin either way.
EmitterSettings DebrisSettings() {
    EmitterSettings s;
    s.duration = 2;
    s.bursts = {{0, 40}};
    s.shape.type = EmitterShape::Cone;
    s.shape.radius = 0.3f;
    s.shape.angle = 50;
    s.lifetime = {1.0f, 1.8f};
    s.speed = {4, 9};
    s.size = {0.12f, 0.22f};
    s.rotation = {0, 360};
    s.angularVelocity = {-360, 360};
    s.gravity = 1.0f;
    s.startColor = Hex(0xB5553A);
    s.sprite = ParticleSprite::Square;
    return s;
}

}  // namespace

SampleScene::SampleScene(const PrimitiveMeshes& meshes, const SampleSceneOptions& options)
    : meshes_(meshes), options_(options) {
    // Ground: a large field and a lighter yard in the middle.
    DrawItem ground;
    ground.mesh = meshes[PrimitiveShape::Plane];
    ground.model = Mat4::TRS({0, 0, 0}, {}, {200, 1, 200});
    ground.color = Hex(0x8FB86A);
    ground.material.castShadows = false;  // nothing lies below it
    statics_.push_back(ground);
    DrawItem yard = ground;  // flat on the ground: casts nothing either
    // Raised by 0.01 because two planes at the same height would fight for the depth buffer and
    // flicker.
    yard.model = Mat4::TRS({0, 0.01f, 5}, {}, {26, 1, 44});
    yard.color = Hex(0xC9C2B4);
    statics_.push_back(yard);

    // Brick walls: running bond, 0.6 × 0.3 × 0.3 m bricks, a few shades of red-brown.
    const Color shades[] = {Hex(0xB5553A), Hex(0xA84C34), Hex(0xC2634A), Hex(0x9E4630)};
    // The length counts bricks along a row and rows counts layers. At 0.6 a brick, a length of 40
    // spans 24 units, from x = -12 to 12.
    struct Wall { Vec3 start; float yaw; int length; int rows; };
    const Wall walls[] = {
        {{-12, 0, -12}, 0, 40, 7},   {{-12, 0, 26}, 0, 40, 7},    {{-12, 0, -12}, -90, 64, 6},
        {{12, 0, -12}, -90, 64, 6},  {{-4.6f, 0, 5}, 0, 16, 4},   {{-7, 0, 18}, -90, 10, 5},
        {{5.5f, 0, 19}, 0, 10, 9},   {{-7.5f, 0, -8}, -90, 6, 3},
    };
    int placed = 0;
    // The fixed start value makes the brick colours the same on every run, so screenshots and
    // timings stay comparable.
    std::uint32_t shadeIndex = 7;
    // The walls hold 1550 bricks in total. With the default 3000 they fill up and the other 1450
    // go to the stacks, which take all that is left, so the outer loop body runs at most once. A
    // count of zero or less places none.
    while (placed < options.bricks) {
        for (const Wall& w : walls) {
            Quat r = Quat::Euler({0, w.yaw, 0});
            Vec3 along = r * Vec3::right();
            for (int row = 0; row < w.rows && placed < options.bricks; ++row)
                for (int i = 0; i < w.length && placed < options.bricks; ++i) {
                    // Odd rows shift by half a brick: brick 2 of row 1 sits at 1.2 + 0.3 = 1.5
                    // along the wall. The boxes are scaled slightly under the 0.6 by 0.3 grid,
                    // which leaves a 0.02 joint.
                    float x = 0.6f * i + (row % 2 ? 0.3f : 0.0f);
                    DrawItem b;
                    b.mesh = meshes[PrimitiveShape::Box];
                    b.model = Mat4::TRS(w.start + along * x + Vec3{0, 0.15f + 0.3f * row, 0}, r,
                                        {0.58f, 0.28f, 0.3f});
                    shadeIndex = shadeIndex * 1103515245u + 12345u;
                    // Takes the shade from the upper bits, since the low bits of this kind of
                    // generator repeat after a few steps.
                    b.color = shades[(shadeIndex >> 16) % 4];
                    statics_.push_back(b);
                    ++placed;
                }
        }
        // Bricks beyond the walls above pile up as stacks further out.
        if (placed < options.bricks) {
            for (int s = 0; placed < options.bricks; ++s) {
                DrawItem b;
                b.mesh = meshes[PrimitiveShape::Box];
                // Twenty bricks to a layer and ten layers to a stack, then the next stack starts 2
                // further back. Brick 250 has col 10 and layer 12, so it lies in the third layer
                // of the second stack, at z = 42.
                int col = s % 20, layer = s / 20;
                b.model = Mat4::TRS({-30.0f + col * 0.7f, 0.15f + 0.3f * (layer % 10), 40.0f + 2.0f * (layer / 10)},
                                    {}, {0.58f, 0.28f, 0.3f});
                b.color = shades[s % 4];
                statics_.push_back(b);
                ++placed;
            }
        }
    }
    // A few props: barrels and crates.
    for (int i = 0; i < 5; ++i) {
        DrawItem barrel;
        barrel.mesh = meshes[PrimitiveShape::Cylinder];
        barrel.model = Mat4::TRS({-5.0f + i * 0.9f, 0.5f, 19.5f}, {}, {0.8f, 1.0f, 0.8f});
        barrel.color = Hex(0xD8342C);
        statics_.push_back(barrel);
    }

    // Characters: blue officers with peaked caps and batons, orange prisoners, the player in
    // white and black stripes colours with a beanie, all in a spread of poses.
    CharacterAppearance officer;
    officer.shirt = Hex(0x2F5FD0);
    officer.trousers = Hex(0x1E2A55);
    officer.hat = HatStyle::PeakedCap;
    officer.hatColor = Hex(0x1E2A55);
    officer.hatBand = Hex(0xF2C230);
    officer.baton = true;
    officer.showBelt = true;
    CharacterAppearance prisoner;
    prisoner.shirt = Hex(0xFF8A1E);
    prisoner.trousers = Hex(0xF07A10);
    prisoner.hat = HatStyle::None;
    CharacterAppearance player;
    player.shirt = Hex(0xF4F4F4);
    player.trousers = Hex(0x2B2B2B);
    player.hat = HatStyle::Beanie;
    player.hatColor = Hex(0x2B2B2B);
    player.hatBand = Hex(0xF4F4F4);
    const CharacterPose poses[] = {CharacterPose::Run, CharacterPose::Idle, CharacterPose::Caught,
                                   CharacterPose::Cheering, CharacterPose::KnockedDown,
                                   CharacterPose::Sitting, CharacterPose::Climbing};
    for (int i = 0; i < options.characters; ++i) {
        Person p;
        bool isPlayer = i == 0;
        // After the player at index 0, indices 1, 4, 7 and so on are prisoners and the rest
        // officers: 10 and 19 of the default 30.
        bool isOfficer = !isPlayer && i % 3 != 1;
        p.look = isPlayer ? player : isOfficer ? officer : prisoner;
        p.pose.pose = isPlayer ? CharacterPose::Run : poses[i % 7];
        p.pose.phase = 0.13f * static_cast<float>(i);
        // Five columns, rows in front of and behind the middle wall, a little jitter.
        const float rows[] = {-3.0f, 0.0f, 8.0f, 10.8f, 13.6f, 16.4f};
        float col = static_cast<float>(i % 5), row = rows[(i / 5) % 6];
        // Ranges from -0.36 to 0.36 and depends only on the column. The grid has 30 slots, so
        // index 31 lands exactly on index 1.
        float jitter = static_cast<float>((i * 7) % 5) * 0.18f - 0.36f;
        p.place.position = isPlayer ? Vec3{0.4f, 0, 2.4f}
                                    : Vec3{-4.4f + col * 2.2f + jitter, 0, row + jitter};
        p.place.rotation = Quat::Euler({0, isPlayer ? 160.0f : 180.0f + static_cast<float>((i * 53) % 120) - 60.0f, 0});
        p.outlined = options.outlines && !isOfficer && !isPlayer;
        people_.push_back(p);
    }

    for (int b = 0; b < options.bursts; ++b) {
        auto blast = std::make_unique<ParticleEmitter>(BlastSettings(), 11 + b);
        Vec3 at{b % 2 ? 3.2f : -3.4f, 0.8f, b % 2 ? 12.0f : 3.0f};
        blast->SetTransform(at);
        blast->Play();
        emitters_.push_back(std::move(blast));
        auto debris = std::make_unique<ParticleEmitter>(DebrisSettings(), 101 + b);
        debris->SetTransform(at);
        debris->Play();
        emitters_.push_back(std::move(debris));
    }
    // The views are plain pointers to emitters that emitters_ owns, so an emitter must not be
    // removed while the frame still lists it.
    for (auto& e : emitters_) emitterViews_.push_back(e.get());

    frame_.camera.position = {0, 17, -13};
    frame_.camera.rotation = Quat::Euler({50, 0, 0});
    frame_.camera.fieldOfView = 45;
    frame_.camera.nearClip = 0.5f;
    frame_.camera.farClip = 300;
    frame_.sun.direction = {0.45f, -1.0f, 0.55f};
    frame_.sun.intensity = 1.35f;
    frame_.sun.shadowDistance = 40;
    frame_.ambient = Hex(0x9AA6BE) * 0.55f;
    frame_.sky = Hex(0x8FC7F0);
    // Fog shares the sky's colour, so distant ground fades into the background without a hard
    // edge.
    frame_.fog = {true, Hex(0x8FC7F0), 35, 110};
    frame_.particles = emitterViews_;
    // A step of zero length that fills the item list, so the frame can be drawn before the first
    // real Advance.
    Advance(0);
}

void SampleScene::Advance(float time) {
    // A time before the last one gives a step of 0, so nothing runs backwards. time_ still takes
    // the new value, and the next step is measured from there.
    float dt = std::max(0.0f, time - time_);
    time_ = time;
    for (auto& e : emitters_) e->Update(dt);
    for (Person& p : people_) {
        float rate = p.pose.pose == CharacterPose::Run ? 1.6f : 0.5f;
        p.pose.phase += rate * dt;
    }
    RebuildItems();
}

void SampleScene::SetDefeatLook(bool on) {
    frame_.post.saturation = on ? -1.0f : 0.0f;
    frame_.post.depthOfField.enabled = on;
    // Focusing at 0.1, far closer than anything in view of the raised camera, puts the whole level
    // out of focus.
    frame_.post.depthOfField.focusDistance = on ? 0.1f : 10.0f;
    frame_.post.depthOfField.aperture = 5.6f;
}

void SampleScene::RebuildItems() {
    items_ = statics_;
    OutlineStyle highlight{{1.0f, 0.85f, 0.1f}, 6};
    for (const Person& p : people_)
        BuildCharacter(meshes_, p.look, p.pose, p.place, items_, p.outlined ? highlight : OutlineStyle{});
    // Assigned after the last append, because growing items_ can move its storage and an earlier
    // hand-over would miss characters.
    frame_.items = items_;
}

}  // namespace engine::sample
