#pragma once
// Turns "these shape pairs touch after this step" into enter / stay / exit events by comparing
// with the previous step's set. Pairs are keyed by creation serials, which are never reused,
// so a removed shape's pair simply goes missing from the next set and comes out as an exit,
// and a new shape in a reused slot can never be mistaken for the old one.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/Math.h"
#include "engine/physics/ContactEvent.h"

namespace engine {

class ContactTracker {
public:
    struct Side {
        BodyId body;
        ShapeId shape;
        std::uint64_t bodyTag = 0, shapeTag = 0;
        std::uint32_t bodySerial = 0;   ///< body creation order, from 1
        std::uint32_t shapeSerial = 0;  ///< shape creation order, from 1
        Vec3 velocity;                  ///< body's linear velocity before the step, m/s

        constexpr std::uint64_t key() const { return (std::uint64_t{bodySerial} << 32) | shapeSerial; }
    };

    /// A contact point seen from side 0 of the pair it is added to.
    struct RawPoint {
        Vec3 onSide0, onSide1;  ///< world, metres
        Vec3 normalToSide0;     ///< unit, from side 1 toward side 0
        float separation;       ///< metres, negative = overlapping
    };

    /// Starts collecting the set for a new step.
    void Begin();
    /// Opens a touching pair; points added until the next Open belong to it. The pair may be
    /// given either way round and may repeat (several manifolds for one shape pair): Finish
    /// merges repeats, keeping the first ContactEvent::kMaxPoints points.
    void Open(const Side& s0, const Side& s1, bool trigger);
    void AddPoint(const RawPoint& p) {
        ContactEvent& e = open_.back();
        if (e.pointCount >= ContactEvent::kMaxPoints) return;
        // Points are reported on B's surface with the normal pointing from B toward A.
        ContactPoint& c = e.points[e.pointCount++];
        const bool swapped = keys_.back().swapped;
        c.point = swapped ? p.onSide0 : p.onSide1;
        c.normal = swapped ? -p.normalToSide0 : p.normalToSide0;
        c.separation = p.separation;
    }
    /// Compares the collected set with the previous one and makes this step's events,
    /// ordered by (A's body serial, A's shape serial, B's body serial, B's shape serial).
    void Finish();

    /// The events made by the last Finish. Valid until the next Finish.
    std::span<const ContactEvent> Events() const { return events_; }
    /// Pairs touching after the last Finish.
    std::size_t ActivePairs() const { return active_.size(); }

private:
    struct Key {
        std::uint64_t a, b;
        std::uint32_t index;  ///< into open_ while collecting, into events_ once active
        bool swapped;         ///< the caller's side 0 is B
    };
    static bool Less(const Key& l, const Key& r) { return l.a != r.a ? l.a < r.a : l.b < r.b; }

    std::vector<ContactEvent> open_;  ///< one per Open, A and B already in order
    std::vector<Key> keys_;
    std::vector<ContactEvent> events_, spare_;
    std::vector<Key> active_, spareActive_;  ///< the touching pairs among events_, in order
};

}  // namespace engine
