#include "player/RopeLinks.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace player {

void RopeLinks::LateUpdate() {
    engine::ParticleRope* r = rope ? rope.get() : GetComponent<engine::ParticleRope>();
    if (!r) return;
    const std::vector<engine::Vec3> points = r->positions();
    const std::vector<engine::ObjectRef>& pieces = transform().children();
    if (points.size() < 2 || pieces.empty()) return;
    const std::size_t segments = points.size() - 1;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        engine::GameObject* piece = pieces[i].get();
        if (!piece) continue;
        // Pieces are spread evenly over the segments (more pieces than segments share them).
        const float along = (float(i) + 0.5f) / float(pieces.size()) * float(segments);
        const std::size_t s = std::min(segments - 1, std::size_t(along));
        const float f = along - float(s);
        const engine::Vec3 a = points[s], b = points[s + 1];
        engine::Transform& t = piece->transform();
        t.SetPosition(engine::Lerp(a, b, f));
        const engine::Vec3 dir = b - a;
        if (dir.length() > 1e-5f) {
            t.SetForward(dir);
            if (alternate && i % 2 == 1) t.Rotate({0, 0, 90});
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
