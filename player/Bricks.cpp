#include "player/Bricks.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/core/ByName.h"

namespace player {

// Reaching other modules' classes by registered name (engine/core/ByName.h).
using engine::CallOp;
using engine::FindAnyByClass;
using engine::FindByClass;
using engine::GetBool;
using engine::GetInt;
using engine::GetName;
using engine::GetObject;
using engine::SetField;

void Bricks::Start() {
    RB = GetComponent<engine::Rigidbody>();
    // A piece that comes without a body rests where it is from the start (it would
    // otherwise sink toward the world's origin).
    if (!RB) OriginalPosition = transform().position();
    engine::GameObject* level = gameObject().world().FindWithTag("MainGame");
    MG = FindByClass(level, "MainGame");
    const float wait = MG ? float(GetInt(MG.get(), "BrickTimer", 0)) : kDefaultWait;
    Invoke("ReloadPhysic", wait < 0 ? 0 : wait);
}

void Bricks::Update() {
    if (!Down) return;
    engine::Transform& t = transform();
    if (engine::Rigidbody* rb = RB.get()) {
        // A piece knocked off the level's edge never slows down; it would fall (and be
        // simulated) for the rest of the level. Once it is as low as a sunk piece, it goes.
        if (t.position().y <= kGoneHeight) {
            Down = false;
            gameObject().world().Destroy(&gameObject());
            return;
        }
        if (rb->velocity().length() > kRestSpeed) return;
        OriginalPosition = t.position();
        if (auto* box = GetComponent<engine::BoxCollider>()) gameObject().RemoveComponent(box);
        gameObject().RemoveComponent(rb);
        RB = engine::Ref<engine::Rigidbody>();
        return;
    }
    const engine::Vec3 target{OriginalPosition.x, kSinkTarget, OriginalPosition.z};
    t.SetPosition(engine::MoveTowards(t.position(), target, kSinkSpeed * engine::Time().deltaTime));
    if (t.position().y <= kGoneHeight) {
        Down = false;
        gameObject().world().Destroy(&gameObject());
    }
}

void Bricks::Describe(engine::TypeInfo<Bricks>& t) {
    t.Field("RB", &Bricks::RB)
        .Field("OriginalPosition", &Bricks::OriginalPosition)
        .Field("Down", &Bricks::Down)
        .Field("MG", &Bricks::MG)
        .Op("ReloadPhysic", &Bricks::ReloadPhysic);
}

}  // namespace player
