#pragma once
// What PhysicsWorld::Step reports about touching shapes. Events are collected after the Bullet
// step and handed out as a list; nothing is called from inside the simulation, so a handler
// may destroy bodies, remove shapes or change layers while it walks the list.
#include <array>
#include <cstdint>

#include "engine/core/Collision.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsHandles.h"

namespace engine {

enum class ContactEventType : std::uint8_t {
    CollisionEnter,  ///< two solid shapes started touching this step
    CollisionStay,   ///< still touching
    CollisionExit,   ///< stopped touching, or one of them was removed
    TriggerEnter,    ///< as above, with at least one of the two shapes a trigger
    TriggerStay,
    TriggerExit,
};

/// One event per touching pair of shapes per step. A is the side whose body was created first
/// (for two shapes of bodies created in the same order, the shape created first), so the same
/// pair always reports the same way round. Handles may be stale by the time the event is read:
/// the tags are copies and stay readable.
struct ContactEvent {
    static constexpr int kMaxPoints = 4;

    ContactEventType type = ContactEventType::CollisionEnter;
    BodyId bodyA, bodyB;
    ShapeId shapeA, shapeB;
    std::uint64_t bodyTagA = 0, bodyTagB = 0;
    std::uint64_t shapeTagA = 0, shapeTagB = 0;
    /// Linear velocity of body A minus that of body B just before the step, m/s. Zero for exits.
    Vec3 relativeVelocity;
    std::uint8_t pointCount = 0;  ///< [0, kMaxPoints]; 0 for exits
    /// World points on the surface of shape B; normals unit, pointing from B toward A;
    /// separation in metres, negative when the shapes overlap. (The struct is the one the
    /// collision hooks receive, engine/core/Collision.h.)
    std::array<ContactPoint, kMaxPoints> points{};

    constexpr bool isTrigger() const {
        return type == ContactEventType::TriggerEnter || type == ContactEventType::TriggerStay ||
               type == ContactEventType::TriggerExit;
    }
    constexpr bool isEnter() const {
        return type == ContactEventType::CollisionEnter || type == ContactEventType::TriggerEnter;
    }
    constexpr bool isStay() const {
        return type == ContactEventType::CollisionStay || type == ContactEventType::TriggerStay;
    }
    constexpr bool isExit() const {
        return type == ContactEventType::CollisionExit || type == ContactEventType::TriggerExit;
    }
};

}  // namespace engine
