#pragma once
// Generational handles for navigation agents and obstacles. A slot's generation is bumped
// when its occupant is removed, so a handle to a removed agent or obstacle reads as invalid
// for ever; a slot whose generation would wrap is retired instead of reused.
#include <cstdint>

namespace engine {

template <class Tag>
struct NavId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  ///< 0 is never issued: a default id is none
    constexpr bool operator==(const NavId&) const = default;
    constexpr explicit operator bool() const { return generation != 0; }
    /// One integer for the outside world (driver ids, hashes): generation in the high half.
    constexpr std::uint64_t Packed() const { return (std::uint64_t(generation) << 32) | index; }
    static constexpr NavId Unpack(std::uint64_t v) {
        return {std::uint32_t(v & 0xffffffffu), std::uint32_t(v >> 32)};
    }
};

using AgentId = NavId<struct NavAgentTag>;
using ObstacleId = NavId<struct NavObstacleTag>;

}  // namespace engine
