#pragma once
// Turns "these shape pairs touch after this step" into enter / stay / exit events by comparing
// with the previous step's set. Pairs are keyed by creation serials, which are never reused,
// so a removed shape's pair simply goes missing from the next set and comes out as an exit,
// and a new shape in a reused slot can never be mistaken for the old one.
#include <cstdint>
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
        float separation = 0;   ///< metres, negative = overlapping
    };

    /// Forgets the previous set (no exits will be reported for it).
    void Clear();

    /// Starts collecting the set for a new step.
    void Begin();
    /// Opens a touching pair; points added until the next Open belong to it. The pair may be
    /// given either way round and may repeat (several manifolds for one shape pair): Finish
    /// merges repeats, keeping the first ContactEvent::kMaxPoints points.
    void Open(const Side& s0, const Side& s1, bool trigger);
    void AddPoint(const RawPoint& p);
    /// Compares the collected set with the previous one and appends the events, ordered by
    /// (A's body serial, A's shape serial, B's body serial, B's shape serial).
    void Finish(std::vector<ContactEvent>& out);

    /// Pairs touching after the last Finish.
    std::size_t ActivePairs() const { return previous_.size(); }

private:
    struct Touch {
        Side a, b;
        bool trigger = false;
        bool swapped = false;  ///< the caller's side 0 is b
        std::uint8_t pointCount = 0;
        std::array<ContactPoint, ContactEvent::kMaxPoints> points{};
    };
    struct Order {
        std::uint64_t keyA, keyB;
        std::uint32_t index;
    };
    struct Active {
        Side a, b;
        bool trigger;
        std::uint64_t keyA, keyB;
    };

    static void AppendEvent(std::vector<ContactEvent>& out, ContactEventType type, const Side& a,
                            const Side& b, const Touch* touch);

    std::vector<Touch> touches_;
    std::vector<Order> order_;
    std::vector<Active> previous_, current_;
};

}  // namespace engine
