/*
 * Serves blocks by advancing an offset through one buffer and turns to malloc when a block does
 * not fit; the demand totalled in alloc tells reset how large the next buffer must be.
 */
#include "engine/nav/detail/TileAllocator.h"

#include <cstdlib>

namespace engine::nav {

namespace {
constexpr std::size_t kAlign = alignof(std::max_align_t);
// The mask needs kAlign to be a power of two; with 16, a size of 17 becomes 32 and 32 stays 32.
constexpr std::size_t AlignUp(std::size_t n) { return (n + kAlign - 1) & ~(kAlign - 1); }
}  // namespace

TileAllocator::TileAllocator(std::size_t capacity)
    : buffer_(new std::byte[AlignUp(capacity)]), capacity_(AlignUp(capacity)) {}

TileAllocator::~TileAllocator() {
    for (void* p : heap_) std::free(p);
}

void TileAllocator::reset() {
    for (void* p : heap_) std::free(p);
    heap_.clear();
    if (highWater_ > capacity_) {
        capacity_ = AlignUp(highWater_);
        buffer_.reset(new std::byte[capacity_]);
    }
    top_ = 0;
    requested_ = 0;
}

void* TileAllocator::alloc(const size_t size) {
    const std::size_t n = AlignUp(size == 0 ? 1 : size);
    // Heap blocks count too, so the high-water mark is the buffer size that would have held
    // everything.
    requested_ += n;
    if (requested_ > highWater_) highWater_ = requested_;
    if (top_ + n <= capacity_) {
        void* p = buffer_.get() + top_;
        top_ += n;
        return p;
    }
    void* p = std::malloc(n);
    if (p) {
        heap_.push_back(p);
        ++heapFallbacks_;
    }
    return p;
}

void TileAllocator::free(void* /*ptr*/) {}

}  // namespace engine::nav
