#pragma once
// Generational handles: the only way objects and components refer to each other.
// A slot's generation is bumped when its occupant is freed, so every handle that
// pointed at it reads as none at once, and a reused slot never aliases an old handle.
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace engine {

struct Handle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  ///< 0 is never issued: a default handle is none
    constexpr bool operator==(const Handle&) const = default;
    constexpr explicit operator bool() const { return generation != 0; }
    /// One integer for the outside world (driver ids, hashes): generation in the high half.
    constexpr std::uint64_t Packed() const { return (std::uint64_t(generation) << 32) | index; }
    static constexpr Handle Unpack(std::uint64_t v) {
        return {std::uint32_t(v & 0xffffffffu), std::uint32_t(v >> 32)};
    }
};

/// Maps handles to entries; owning (unique_ptr) or not (raw pointer). Lookups of
/// stale handles return null.
template <class T, class Storage = std::unique_ptr<T>>
class HandleTable {
public:
    Handle Add(Storage item) {
        std::uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            index = std::uint32_t(slots_.size());
            slots_.push_back({});
        }
        slots_[index].item = std::move(item);
        return {index, slots_[index].generation};
    }
    /// Frees the slot and returns the entry so the caller can finish tearing it down.
    Storage Remove(Handle h) {
        if (!Get(h)) return Storage{};
        Slot& s = slots_[h.index];
        Storage out = std::move(s.item);
        s.item = Storage{};
        if (s.generation == UINT32_MAX) {
            s.generation = 0;  // retired: a slot that would wrap is never handed out again
        } else {
            ++s.generation;
            free_.push_back(h.index);
        }
        return out;
    }
    T* Get(Handle h) const {
        if (!h || h.index >= slots_.size()) return nullptr;
        const Slot& s = slots_[h.index];
        if (s.generation != h.generation) return nullptr;
        if constexpr (std::is_pointer_v<Storage>) return s.item;
        else return s.item.get();
    }
    std::size_t Capacity() const { return slots_.size(); }

private:
    struct Slot {
        Storage item{};
        std::uint32_t generation = 1;
    };
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
};

}  // namespace engine
