#include "player/RopeLinks.h"

#include <span>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace player {

void RopeLinks::LateUpdate() {
    engine::ParticleRope* r = rope ? rope.get() : GetComponent<engine::ParticleRope>();
    if (!r) return;
    const std::span<const engine::Vec3> points = r->positionsView();
    const std::vector<engine::ObjectRef>& pieces = transform().children();
    if (points.size() < 2 || pieces.empty()) return;
    const std::size_t segments = points.size() - 1;
    // The pieces are this object's children: their parent's pose is the same for all.
    const engine::Quat toLocal = transform().rotation().conjugate();
    const engine::Quat quarter = engine::Quat::Euler({0, 0, 90});
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        engine::GameObject* piece = pieces[i].get();
        if (!piece) continue;
        // Pieces are spread evenly over the segments (more pieces than segments share them).
        const float along = (float(i) + 0.5f) / float(pieces.size()) * float(segments);
        const std::size_t s = std::min(segments - 1, std::size_t(along));
        const float f = along - float(s);
        const engine::Vec3 a = points[s], b = points[s + 1];
        engine::Transform& t = piece->transform();
        const engine::Vec3 dir = b - a;
        if (dir.length() > 1e-5f) {
            // Placed and turned to the segment in one change, with the very values the
            // position, the forward and the alternate quarter turn set one by one give.
            const engine::Vec3 local = transform().worldToLocal().transformPoint(engine::Lerp(a, b, f));
            engine::Quat turn = toLocal * engine::Quat::LookRotation(dir.normalized());
            if (alternate && i % 2 == 1) turn = turn.normalized() * quarter;
            t.SetLocalPositionAndRotation(local, turn);
        } else {
            t.SetPosition(engine::Lerp(a, b, f));
        }
        if (stretch) {
            engine::Vec3 s3 = t.localScale();
            s3.z = dir.length() * float(segments) / float(pieces.size());
            t.SetLocalScale(s3);
        }
    }
}

void RopeLinks::Describe(engine::TypeInfo<RopeLinks>& t) {
    t.Field("rope", &RopeLinks::rope).Field("stretch", &RopeLinks::stretch).Field("alternate", &RopeLinks::alternate);
}

}  // namespace player
