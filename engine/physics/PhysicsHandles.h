#pragma once
// Handles into a PhysicsWorld. A handle names a slot and the generation the slot had when
// the body, shape or joint was made; once that object is destroyed the slot's generation
// moves on, so every old copy of the handle reads as invalid (IsValid false, getters return
// defaults, setters do nothing), even after the slot is reused. Generation 0 is never live:
// a default-constructed handle means "none".
#include <cstdint>

namespace engine {

template <class Tag>
struct PhysicsHandle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;

    constexpr bool operator==(const PhysicsHandle&) const = default;
    /// True for a handle that was ever issued; whether it is still live is PhysicsWorld::IsValid.
    constexpr explicit operator bool() const { return generation != 0; }
};

using BodyId = PhysicsHandle<struct BodyTag>;
using ShapeId = PhysicsHandle<struct ShapeTag>;
using JointId = PhysicsHandle<struct JointTag>;

}  // namespace engine
