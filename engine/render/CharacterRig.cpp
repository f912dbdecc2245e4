/*
 * Builds one character as a list of draw items. PoseJoints turns a pose and phase into joint
 * angles, Lerp mixes two such sets, and BuildCharacter chains matrices from the rig origin to the
 * pelvis and out to the limbs, adding a primitive for each body part. Legs hang from the pelvis
 * frame, while torso, head and arms hang from the chest frame, so leaning the spine leaves the
 * legs where they are.
 */
#include "engine/render/CharacterRig.h"

namespace engine {
namespace {

// Body measures in metres at scale 1.
constexpr float kPelvisY = 0.90f;
constexpr float kHipX = 0.11f;
// Thigh and shin add up to 0.84 m, and the shoe fills the last 0.06 m below the 0.90 m pelvis.
// Change one of these lengths and the pelvis height must follow, or the feet leave the floor.
constexpr float kThigh = 0.42f, kShin = 0.42f;
constexpr float kThighR = 0.085f, kShinR = 0.075f;
constexpr float kShoulderX = 0.27f, kShoulderY = 0.46f;  // above the pelvis
constexpr float kArm = 0.56f, kArmR = 0.065f;
constexpr float kHeadY = 0.74f;                          // head centre above the pelvis
constexpr float kHeadD = 0.40f;

// Joint angles in degrees. Pitch about X (a limb hanging down swings forward for negative
// values), spread outward from the body about Z, for index 0 = left (-X), 1 = right (+X).
struct Joints {
    Vec3 bodyOffset;       // moves the whole body, metres
    float bodyPitch = 0;   // whole body about X through the pelvis' resting place
    float torsoLean = 0;   // forward positive
    float headPitch = 0;   // nod down positive
    float armPitch[2] = {0, 0}, armSpread[2] = {6, 6};
    float hipPitch[2] = {0, 0}, hipSpread[2] = {0, 0}, knee[2] = {0, 0};
};

// Blends angles and not finished matrices, so limbs keep their length halfway through a
// transition. A new field in Joints has to be added here too, or it falls back to its default
// during blends.
Joints Lerp(const Joints& a, const Joints& b, float t) {
    auto l = [t](float x, float y) { return x + (y - x) * t; };
    Joints j;
    j.bodyOffset = engine::Lerp(a.bodyOffset, b.bodyOffset, t);
    j.bodyPitch = l(a.bodyPitch, b.bodyPitch);
    j.torsoLean = l(a.torsoLean, b.torsoLean);
    j.headPitch = l(a.headPitch, b.headPitch);
    for (int i = 0; i < 2; ++i) {
        j.armPitch[i] = l(a.armPitch[i], b.armPitch[i]);
        j.armSpread[i] = l(a.armSpread[i], b.armSpread[i]);
        j.hipPitch[i] = l(a.hipPitch[i], b.hipPitch[i]);
        j.hipSpread[i] = l(a.hipSpread[i], b.hipSpread[i]);
        j.knee[i] = l(a.knee[i], b.knee[i]);
    }
    return j;
}

Joints PoseJoints(CharacterPose pose, float phase) {
    // Keeps only the fraction of the phase, for negative values as well: -0.25 becomes 0.75.
    // Fields that a pose does not set below keep the defaults from Joints.
    float w = (phase - std::floor(phase)) * 2 * kPi;
    float s = std::sin(w), c = std::cos(w);
    Joints j;
    switch (pose) {
        case CharacterPose::Idle:
            j.bodyOffset.y = 0.008f * s;  // breathing
            j.armSpread[0] = j.armSpread[1] = 6 + 1.5f * s;
            break;
        case CharacterPose::Run:
            j.torsoLean = 12;
            // The absolute value gives two bounces per stride, one for each leg, between -0.02 and
            // 0.025 m.
            j.bodyOffset.y = 0.045f * std::fabs(s) - 0.02f;
            j.hipPitch[1] = -42 * s;
            j.hipPitch[0] = 42 * s;
            // The cosine is positive while the right leg travels from back to front, so the knee
            // folds during the forward swing and is nearly straight on the way back. At phase 0
            // the right knee is at 70 degrees and the left at 15.
            j.knee[1] = 15 + 55 * std::max(0.0f, c);
            j.knee[0] = 15 + 55 * std::max(0.0f, -c);
            // Each arm swings against the leg on its own side: at phase 0.25 the right leg is 42
            // degrees forward and the right arm 50 degrees back.
            j.armPitch[1] = 50 * s;
            j.armPitch[0] = -50 * s;
            j.armSpread[0] = j.armSpread[1] = 12;
            break;
        case CharacterPose::Caught:
            j.armPitch[0] = j.armPitch[1] = -168;
            j.armSpread[0] = 18 + 4 * s;
            j.armSpread[1] = 18 - 4 * s;
            j.hipPitch[0] = j.hipPitch[1] = -8;
            j.knee[0] = j.knee[1] = 14;
            j.bodyOffset.y = -0.02f;
            j.headPitch = -8;
            break;
        case CharacterPose::KnockedDown:
            j.bodyPitch = -90;  // on the back, face up
            j.armPitch[0] = j.armPitch[1] = -20;
            j.armSpread[0] = j.armSpread[1] = 70;
            j.hipSpread[0] = j.hipSpread[1] = 14;
            j.knee[0] = 8;
            j.knee[1] = 20;
            j.headPitch = -10;
            break;
        case CharacterPose::Sitting:
            // Puts the pelvis one thigh radius above a 0.45 m seat: 0.45 + 0.085 - 0.90 = -0.365,
            // so it ends at 0.535 m.
            j.bodyOffset.y = 0.45f + kThighR - kPelvisY;
            j.hipPitch[0] = j.hipPitch[1] = -88;
            // Cancels the hip pitch, which leaves the shins close to vertical.
            j.knee[0] = j.knee[1] = 88;
            j.hipSpread[0] = j.hipSpread[1] = 4;
            j.armPitch[0] = j.armPitch[1] = -38;
            j.armSpread[0] = j.armSpread[1] = 10;
            j.bodyOffset.y += 0.004f * s;
            break;
        case CharacterPose::Cheering: {
            // Only the positive half of the sine lifts the body, so half of each cycle is spent on
            // the ground. Knees and hips straighten as the hop rises and bend again on landing.
            float hop = std::max(0.0f, s);
            j.bodyOffset.y = 0.14f * hop;
            j.armPitch[0] = j.armPitch[1] = -165 + 10 * c;
            j.armSpread[0] = j.armSpread[1] = 30;
            j.knee[0] = j.knee[1] = 24 * (1 - hop);
            j.hipPitch[0] = j.hipPitch[1] = -12 * (1 - hop);
            j.headPitch = -12;
            break;
        }
        case CharacterPose::Climbing:
            j.torsoLean = 6;
            // Opposite limbs reach together: at phase 0.25 the left arm is at -178 degrees, almost
            // straight up, while the right hip is raised to -65.
            j.armPitch[1] = -150 + 28 * s;
            j.armPitch[0] = -150 - 28 * s;
            j.armSpread[0] = j.armSpread[1] = 16;
            j.hipPitch[1] = -35 - 30 * s;
            j.hipPitch[0] = -35 + 30 * s;
            j.knee[1] = 65 + 30 * s;
            j.knee[0] = 65 - 30 * s;
            j.headPitch = -14;
            break;
    }
    return j;
}

Mat4 RotX(float deg) { return Mat4::TRS({}, Quat::AngleAxis(deg, Vec3::right()), Vec3::one()); }
Mat4 Move(Vec3 t) { return Mat4::Translation(t); }
// Holds the part's size as a non-uniform scale, so it belongs last in a chain; a joint multiplied
// after it would be stretched.
Mat4 Part(Vec3 centre, Vec3 size, Quat r = {}) { return Mat4::TRS(centre, r, size); }
// The limb rotation: spread applied first, then pitch, so "outward" stays outward whether
// the arm hangs down or points up.
Quat LimbRotation(float pitch, float spread, float side) {
    // `side` mirrors the spread, so a positive angle moves the right limb towards +X and the left
    // one towards -X.
    return Quat::AngleAxis(pitch, Vec3::right()) * Quat::AngleAxis(spread * side, Vec3::forward());
}

}  // namespace

void BuildCharacter(const PrimitiveMeshes& meshes, const CharacterAppearance& look,
                    const CharacterPoseState& state, const CharacterPlacement& place,
                    std::vector<DrawItem>& out, OutlineStyle outline) {
    const float amount = Clamp01(state.amount);
    Joints j = PoseJoints(state.from, state.from == CharacterPose::Idle ? state.phase : state.fromPhase);
    if (state.pose != state.from || amount < 1) j = Lerp(j, PoseJoints(state.pose, state.phase), amount);

    const Mat4 root = Mat4::TRS(place.position, place.rotation, Vec3::one() * place.scale);
    // Lying down turns the body about the pelvis and rests it on its back, centred on the
    // origin: the pelvis at (0, 0.16, 0) for a pitch of -90 degrees.
    float lie = Clamp01(-j.bodyPitch / 90.0f);
    // The pitch comes after the move, so the body turns about the pelvis and not the feet. At a
    // pitch of -45 degrees `lie` is 0.5 and the pelvis sits at 0.53 m.
    Mat4 body = root * Move(j.bodyOffset + Vec3{0, kPelvisY + (0.16f - kPelvisY) * lie, 0}) *
                RotX(j.bodyPitch);  // body = pelvis frame

    // `local` is already the full model matrix, because each chain passed in starts at `root`.
    auto add = [&](PrimitiveShape shape, const Mat4& local, Color color, bool castsShadow = true) {
        DrawItem it;
        it.mesh = meshes[shape];
        it.model = local;
        it.color = color;
        it.outline = outline;
        it.material.castShadows = castsShadow;
        out.push_back(it);
    };

    // Legs hang from the pelvis.
    for (int i = 0; i < 2; ++i) {
        float side = i == 0 ? -1.0f : 1.0f;
        Mat4 hip = body * Move({kHipX * side, 0, 0}) *
                   Mat4::TRS({}, LimbRotation(j.hipPitch[i], j.hipSpread[i], side), Vec3::one());
        add(PrimitiveShape::Capsule, hip * Part({0, -kThigh * 0.5f, 0}, {2 * kThighR, kThigh * 0.5f + kThighR * 0.5f, 2 * kThighR}),
            look.trousers);
        // The knee frame starts at the end of the thigh and inherits the hip's rotation; a
        // positive angle folds the shin backwards.
        Mat4 knee = hip * Move({0, -kThigh, 0}) * RotX(j.knee[i]);
        add(PrimitiveShape::Capsule, knee * Part({0, -kShin * 0.5f, 0}, {2 * kShinR, kShin * 0.5f + kShinR * 0.5f, 2 * kShinR}),
            look.trousers);
        // Fixed to the shin, as there is no ankle joint. Standing straight, its centre is at 0.90
        // - 0.84 - 0.01 = 0.05 m, half the shoe's height.
        add(PrimitiveShape::Box, knee * Part({0, -kShin - 0.01f, 0.045f}, {0.17f, 0.10f, 0.28f}),
            look.shoes);
    }

    // Torso, head and arms lean with the spine.
    Mat4 chest = body * RotX(j.torsoLean);
    add(PrimitiveShape::Capsule, chest * Part({0, 0.25f, 0}, {0.48f, 0.30f, 0.30f}), look.shirt);
    if (look.showBelt)
        add(PrimitiveShape::Cylinder, chest * Part({0, 0.04f, 0}, {0.47f, 0.07f, 0.31f}), look.belt);

    // Nods about the head's centre; eyes and hat are placed in this frame and follow it.
    Mat4 head = chest * Move({0, kHeadY, 0}) * RotX(j.headPitch);
    add(PrimitiveShape::Sphere, head * Part({}, {kHeadD, kHeadD, kHeadD}), look.skin);
    for (float side : {-1.0f, 1.0f})
        add(PrimitiveShape::Sphere, head * Part({0.075f * side, 0.03f, 0.175f}, {0.065f, 0.085f, 0.045f}),
            look.eyes, false);  // inside the head's shadow anyway

    switch (look.hat) {
        case HatStyle::None: break;
        case HatStyle::Cap:
            add(PrimitiveShape::Sphere, head * Part({0, 0.07f, -0.01f}, {0.425f, 0.34f, 0.425f}), look.hatColor);
            add(PrimitiveShape::Box, head * Part({0, 0.10f, 0.22f}, {0.28f, 0.03f, 0.17f}), look.hatBand);
            break;
        case HatStyle::PeakedCap:
            add(PrimitiveShape::Cylinder, head * Part({0, 0.15f, 0}, {0.43f, 0.10f, 0.43f}), look.hatColor);
            add(PrimitiveShape::Cylinder, head * Part({0, 0.23f, -0.01f}, {0.50f, 0.07f, 0.50f}), look.hatColor);
            // The peak takes the shoe colour, so recolouring the shoes changes it too. The 12
            // degree turn tips its front edge down.
            add(PrimitiveShape::Box,
                head * Part({0, 0.11f, 0.22f}, {0.30f, 0.03f, 0.15f}, Quat::AngleAxis(12, Vec3::right())),
                look.shoes);
            add(PrimitiveShape::Box, head * Part({0, 0.17f, 0.215f}, {0.08f, 0.07f, 0.02f}), look.hatBand);
            break;
        case HatStyle::Beanie:
            add(PrimitiveShape::Sphere, head * Part({0, 0.09f, -0.01f}, {0.43f, 0.36f, 0.43f}), look.hatColor);
            add(PrimitiveShape::Cylinder, head * Part({0, 0.05f, -0.01f}, {0.445f, 0.07f, 0.445f}), look.hatBand);
            break;
        case HatStyle::Helmet:
            add(PrimitiveShape::Sphere, head * Part({0, 0.06f, -0.01f}, {0.47f, 0.42f, 0.47f}), look.hatColor);
            add(PrimitiveShape::Box, head * Part({0, 0.03f, 0.2f}, {0.30f, 0.09f, 0.06f}), look.hatBand);
            break;
    }

    for (int i = 0; i < 2; ++i) {
        float side = i == 0 ? -1.0f : 1.0f;
        Mat4 shoulder = chest * Move({kShoulderX * side, kShoulderY, 0}) *
                        Mat4::TRS({}, LimbRotation(j.armPitch[i], j.armSpread[i], side), Vec3::one());
        add(PrimitiveShape::Capsule, shoulder * Part({0, -kArm * 0.5f, 0}, {2 * kArmR, kArm * 0.5f + kArmR * 0.5f, 2 * kArmR}),
            look.shirt);
        add(PrimitiveShape::Sphere, shoulder * Part({0, -kArm - 0.02f, 0}, {0.14f, 0.14f, 0.14f}), look.skin);
        // Index 1 is the right hand. The 90 degree turn points the cylinder's length forward from
        // a hanging arm, and the 0.18 shift moves most of it ahead of the fist.
        if (look.baton && i == 1) {
            // Gripped in the fist, pointing forward out of the hand.
            add(PrimitiveShape::Cylinder,
                shoulder * Move({0, -kArm - 0.02f, 0}) * RotX(90) *
                    Part({0, 0.18f, 0}, {0.055f, 0.52f, 0.055f}),
                look.batonColor);
        }
    }
}

}  // namespace engine
