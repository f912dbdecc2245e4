#pragma once
// Scratch memory for rebuilding one tile (internal; includes Detour).
//
// The tile cache resets its allocator at the start of every tile rebuild and frees nothing
// it needs afterwards, so a bump allocator over one buffer serves it with no per-block
// bookkeeping. A rebuild that needs more than the buffer (a tile crowded with obstacle
// holes) is served from the heap instead of failing, which would silently leave the tile
// without a mesh; the buffer then grows to that size at the next reset.
#include <DetourTileCacheBuilder.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace engine::nav {

class TileAllocator final : public dtTileCacheAlloc {
public:
    explicit TileAllocator(std::size_t capacity);
    ~TileAllocator() override;
    TileAllocator(const TileAllocator&) = delete;
    TileAllocator& operator=(const TileAllocator&) = delete;

    void reset() override;
    void* alloc(const size_t size) override;
    void free(void* ptr) override;  ///< nothing: everything goes at the next reset

    std::size_t Capacity() const { return capacity_; }
    /// Most bytes one rebuild has asked for (buffer and heap together).
    std::size_t HighWater() const { return highWater_; }
    /// Blocks served from the heap since construction.
    std::size_t HeapFallbacks() const { return heapFallbacks_; }

private:
    std::unique_ptr<std::byte[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t top_ = 0;       ///< bytes of the buffer in use
    std::size_t requested_ = 0; ///< bytes asked for since the last reset
    std::size_t highWater_ = 0;
    std::size_t heapFallbacks_ = 0;
    std::vector<void*> heap_;   ///< overflow blocks, freed at reset
};

}  // namespace engine::nav
