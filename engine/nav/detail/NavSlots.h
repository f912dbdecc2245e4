#pragma once
// Slot table behind NavId handles (internal). Removing an entry bumps its slot's generation,
// so the old id is invalid for ever; a slot whose generation would wrap is retired rather
// than reused, so no id is ever issued twice.
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "engine/nav/NavId.h"

namespace engine::nav {

template <class Id, class T>
class NavSlots {
public:
    Id Add(T value) {
        std::uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            index = std::uint32_t(slots_.size());
            slots_.push_back({});
        }
        slots_[index].value = std::move(value);
        ++live_;
        return {index, slots_[index].generation};
    }
    bool Remove(Id id) {
        if (!Get(id)) return false;
        Slot& s = slots_[id.index];
        s.value.reset();
        --live_;
        if (s.generation == std::numeric_limits<std::uint32_t>::max()) {
            s.generation = 0;  // retired: matches no id, never handed out again
        } else {
            ++s.generation;
            free_.push_back(id.index);
        }
        return true;
    }
    T* Get(Id id) {
        if (!id || id.index >= slots_.size()) return nullptr;
        Slot& s = slots_[id.index];
        return s.generation == id.generation && s.value ? &*s.value : nullptr;
    }
    const T* Get(Id id) const { return const_cast<NavSlots*>(this)->Get(id); }
    int Count() const { return live_; }

    /// Calls f(id, value) for every live entry in slot order (deterministic).
    template <class F>
    void ForEach(F&& f) {
        for (std::uint32_t i = 0; i < slots_.size(); ++i) {
            if (slots_[i].value) f(Id{i, slots_[i].generation}, *slots_[i].value);
        }
    }

private:
    struct Slot {
        std::optional<T> value;
        std::uint32_t generation = 1;
    };
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
    int live_ = 0;
};

}  // namespace engine::nav
