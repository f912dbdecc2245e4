#include "player/TNTDebris.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"

namespace player {

void TNTDebris::Update() {
    engine::Transform& t = transform();
    if (t.localScale().length() <= 0) {
        gameObject().world().Destroy(&gameObject());
        return;
    }
    t.SetLocalScale(engine::MoveTowards(t.localScale(), engine::Vec3{}, kShrinkSpeed * engine::Time().deltaTime));
    // A hull a few millimetres thin cannot be built; a stave that small has nothing left to
    // hit, so it finishes shrinking without its collider.
    const engine::Vec3 s = t.localScale();
    if (std::fabs(s.x * s.y * s.z) < kNoColliderVolume)
        if (auto* shape = GetComponent<engine::Collider>()) gameObject().RemoveComponent(shape);
}

}  // namespace player
