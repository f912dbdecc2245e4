#include "engine/physics/ContactTracker.h"

#include <algorithm>
#include <cassert>

namespace engine {

void ContactTracker::Clear() {
    touches_.clear();
    order_.clear();
    previous_.clear();
    current_.clear();
}

void ContactTracker::Begin() {
    touches_.clear();
    order_.clear();
}

void ContactTracker::Open(const Side& s0, const Side& s1, bool trigger) {
    Touch& t = touches_.emplace_back();
    t.swapped = s1.key() < s0.key();
    t.a = t.swapped ? s1 : s0;
    t.b = t.swapped ? s0 : s1;
    t.trigger = trigger;
}

void ContactTracker::AddPoint(const RawPoint& p) {
    assert(!touches_.empty());
    Touch& t = touches_.back();
    if (t.pointCount >= ContactEvent::kMaxPoints) return;
    ContactPoint& c = t.points[t.pointCount++];
    // Points are reported on B's surface with the normal pointing from B toward A.
    c.point = t.swapped ? p.onSide0 : p.onSide1;
    c.normal = t.swapped ? -p.normalToSide0 : p.normalToSide0;
    c.separation = p.separation;
}

void ContactTracker::AppendEvent(std::vector<ContactEvent>& out, ContactEventType type, const Side& a,
                                 const Side& b, const Touch* touch) {
    ContactEvent& e = out.emplace_back();
    e.type = type;
    e.bodyA = a.body;
    e.bodyB = b.body;
    e.shapeA = a.shape;
    e.shapeB = b.shape;
    e.bodyTagA = a.bodyTag;
    e.bodyTagB = b.bodyTag;
    e.shapeTagA = a.shapeTag;
    e.shapeTagB = b.shapeTag;
    if (touch) {
        e.relativeVelocity = a.velocity - b.velocity;
        e.pointCount = touch->pointCount;
        e.points = touch->points;
    }
}

void ContactTracker::Finish(std::vector<ContactEvent>& out) {
    order_.resize(touches_.size());
    for (std::uint32_t i = 0; i < touches_.size(); ++i)
        order_[i] = {touches_[i].a.key(), touches_[i].b.key(), i};
    // The index breaks ties, so repeats of one pair merge in the order they were reported.
    std::sort(order_.begin(), order_.end(), [](const Order& l, const Order& r) {
        if (l.keyA != r.keyA) return l.keyA < r.keyA;
        if (l.keyB != r.keyB) return l.keyB < r.keyB;
        return l.index < r.index;
    });

    // Merge repeats into the first touch of each pair.
    std::size_t unique = 0;
    for (std::size_t i = 0; i < order_.size(); ++i) {
        if (unique > 0 && order_[unique - 1].keyA == order_[i].keyA && order_[unique - 1].keyB == order_[i].keyB) {
            Touch& into = touches_[order_[unique - 1].index];
            const Touch& from = touches_[order_[i].index];
            for (std::uint8_t p = 0; p < from.pointCount && into.pointCount < ContactEvent::kMaxPoints; ++p)
                into.points[into.pointCount++] = from.points[p];
            continue;
        }
        order_[unique++] = order_[i];
    }
    order_.resize(unique);

    current_.clear();
    current_.reserve(order_.size());
    auto less = [](std::uint64_t la, std::uint64_t lb, std::uint64_t ra, std::uint64_t rb) {
        return la != ra ? la < ra : lb < rb;
    };
    std::size_t i = 0, j = 0;
    while (i < previous_.size() || j < order_.size()) {
        const bool takePrev =
            j == order_.size() ||
            (i < previous_.size() && less(previous_[i].keyA, previous_[i].keyB, order_[j].keyA, order_[j].keyB));
        const bool takeCur =
            i == previous_.size() ||
            (j < order_.size() && less(order_[j].keyA, order_[j].keyB, previous_[i].keyA, previous_[i].keyB));
        if (takePrev) {
            const Active& p = previous_[i++];
            AppendEvent(out, p.trigger ? ContactEventType::TriggerExit : ContactEventType::CollisionExit, p.a, p.b,
                        nullptr);
            continue;
        }
        const Touch& t = touches_[order_[j].index];
        ContactEventType type;
        if (takeCur) {
            type = t.trigger ? ContactEventType::TriggerEnter : ContactEventType::CollisionEnter;
        } else {
            type = t.trigger ? ContactEventType::TriggerStay : ContactEventType::CollisionStay;
            ++i;
        }
        ++j;
        AppendEvent(out, type, t.a, t.b, &t);
        current_.push_back({t.a, t.b, t.trigger, t.a.key(), t.b.key()});
    }
    previous_.swap(current_);
}

}  // namespace engine
