#pragma once
#include <cstdint>

namespace engine {

/// A mesh uploaded to a Renderer. Generational: after DestroyMesh every copy of the id reads
/// as gone (items that use it are skipped) even if its slot is reused.
struct MeshId {
    std::uint32_t index = 0;       ///< slot + 1; 0 is "no mesh"
    std::uint32_t generation = 0;
    constexpr bool Valid() const { return index != 0; }
    constexpr bool operator==(const MeshId&) const = default;
};

}  // namespace engine
