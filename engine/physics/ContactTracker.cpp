/*
 * Compares the shape pairs touching after this step with the previous step's and makes enter, stay
 * and exit events. Each step needs Begin, then Open for a pair followed by its points, then
 * Finish. Finish sorts and merges the collected pairs before walking them beside the previous set.
 */
#include "engine/physics/ContactTracker.h"

#include <algorithm>

namespace engine {

// events_ and active_ stay untouched here: they are the previous set that Finish compares with.
void ContactTracker::Begin() {
    open_.clear();
    keys_.clear();
}

void ContactTracker::Open(const Side& s0, const Side& s1, bool trigger) {
    // The smaller key becomes A, so a pair has one identity whichever way round it is given.
    // AddPoint reads the flag to flip the normal.
    const bool swapped = s1.key() < s0.key();
    const Side& a = swapped ? s1 : s0;
    const Side& b = swapped ? s0 : s1;
    keys_.push_back({a.key(), b.key(), static_cast<std::uint32_t>(open_.size()), swapped});
    ContactEvent& e = open_.emplace_back();
    // Stay is provisional: Finish turns it into an enter when the pair is new.
    e.type = trigger ? ContactEventType::TriggerStay : ContactEventType::CollisionStay;
    e.bodyA = a.body;
    e.bodyB = b.body;
    e.shapeA = a.shape;
    e.shapeB = b.shape;
    e.bodyTagA = a.bodyTag;
    e.bodyTagB = b.bodyTag;
    e.shapeTagA = a.shapeTag;
    e.shapeTagB = b.shapeTag;
    e.relativeVelocity = a.velocity - b.velocity;
}

void ContactTracker::Finish() {
    // The index breaks ties, so repeats of one pair merge in the order they were reported.
    std::sort(keys_.begin(), keys_.end(), [](const Key& l, const Key& r) {
        if (l.a != r.a) return l.a < r.a;
        if (l.b != r.b) return l.b < r.b;
        return l.index < r.index;
    });
    // Compacts in place; repeats are neighbours after the sort. An entry holding 3 points takes
    // only 1 from a repeat with 2, as the limit is 4.
    std::size_t unique = 0;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        if (unique > 0 && keys_[unique - 1].a == keys_[i].a && keys_[unique - 1].b == keys_[i].b) {
            ContactEvent& into = open_[keys_[unique - 1].index];
            const ContactEvent& from = open_[keys_[i].index];
            for (std::uint8_t p = 0; p < from.pointCount && into.pointCount < ContactEvent::kMaxPoints; ++p)
                into.points[into.pointCount++] = from.points[p];
            continue;
        }
        keys_[unique++] = keys_[i];
    }
    keys_.resize(unique);

    // Walk the previous and the new set together, both in key order.
    spare_.clear();
    spareActive_.clear();
    std::size_t i = 0, j = 0;
    while (i < active_.size() || j < keys_.size()) {
        const bool prevOnly = j == keys_.size() || (i < active_.size() && Less(active_[i], keys_[j]));
        if (prevOnly) {
            // Copied from the old event, so the tags remain readable even if the shape is gone.
            ContactEvent& e = spare_.emplace_back(events_[active_[i++].index]);
            e.type = e.isTrigger() ? ContactEventType::TriggerExit : ContactEventType::CollisionExit;
            e.relativeVelocity = {};
            e.pointCount = 0;
            continue;
        }
        const bool newOnly = i == active_.size() || Less(keys_[j], active_[i]);
        if (!newOnly) ++i;
        const Key& k = keys_[j++];
        ContactEvent& e = spare_.emplace_back(open_[k.index]);
        if (newOnly)
            e.type = e.isTrigger() ? ContactEventType::TriggerEnter : ContactEventType::CollisionEnter;
        // Exits are left out of the active set, so a parted pair is reported once and then
        // forgotten.
        spareActive_.push_back({k.a, k.b, static_cast<std::uint32_t>(spare_.size() - 1), k.swapped});
    }
    // Swapping keeps the storage of both buffers for the next step.
    events_.swap(spare_);
    active_.swap(spareActive_);
}

}  // namespace engine
