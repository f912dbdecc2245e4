/*
 * Drives a ParticleRopeSim from the component's fields and keeps its two ends on the objects they
 * name. SetLength, Attach and direct edits only change fields; Advance carries them into the
 * simulation at the next step. There it compares a fresh description from Wanted with built_, and
 * each end with bound_ and boundPull_, to choose between a rebuild, an eased length change, a
 * re-attached end and a moved point. The simulation exists only from the first Advance on, so the
 * getters also answer for the time before it.
 */
#include "engine/physics/ParticleRope.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "engine/core/ContentError.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsSubsystem.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

std::vector<Vec3> ParticleRope::positions() const {
    if (!sim_) return {};
    const auto p = sim_->Positions();
    return {p.begin(), p.end()};
}

std::span<const Vec3> ParticleRope::positionsView() const {
    return sim_ ? sim_->Positions() : std::span<const Vec3>();
}

float ParticleRope::currentLength() const { return sim_ ? sim_->Length() : restLength; }
float ParticleRope::pathLength() const { return sim_ ? sim_->PathLength() : 0.0f; }

void ParticleRope::SetLength(float metres) {
    // A zero, negative or non-finite length is dropped and the previous one stays.
    if (metres > 0.0f && std::isfinite(metres)) restLength = metres;
}

void ParticleRope::Attach(RopeEnd end, ObjectRef object) { (end == RopeEnd::First ? first : last) = object; }

void ParticleRope::OnActivate() {
    if (auto* p = gameObject().world().Get<PhysicsSubsystem>()) p->Join(*this);
}

void ParticleRope::OnDeactivate() {
    // OnActivate skips Join when the world has no physics subsystem, so there may be nothing to
    // leave.
    if (physics_) physics_->Leave(*this);
}

ParticleRopeDesc ParticleRope::Wanted(const PhysicsSubsystem& physics) const {
    ParticleRopeDesc d;
    d.segments = segments;
    d.length = restLength;
    d.stiffness = stiffness;
    d.damping = damping;
    d.iterations = iterations;
    d.lengthSpeed = lengthSpeed;
    d.useFloor = useFloor;
    d.floorHeight = floorHeight;
    d.gravity = physics.settings().gravity;
    return d;
}

RopeAttachment ParticleRope::EndAttachment(PhysicsSubsystem& physics, int end) {
    const ObjectRef& ref = end == 0 ? first : last;
    // A negative pull becomes 0 here; the simulation would replace a negative scale with 1, which
    // is full pull.
    const float pull = std::max(0.0f, end == 0 ? firstPull : lastPull);
    GameObject* o = ref.get();
    if (!o || !o->activeInHierarchy()) return RopeAttachment::Free();
    const Vec3 at = o->transform().position();
    if (Rigidbody* rb = physics.BodyOf(*o)) {
        const BodyId body = rb->body();
        const PhysicsWorld& w = physics.physicsWorld();
        // A Rigidbody whose body is not valid falls through to the point case, so the end still
        // follows the transform.
        if (w.IsValid(body)) {
            // The conjugate undoes the body's rotation: with an unrotated body at (0, 5, 0) and
            // the object at (0, 6, 0), the end is fixed at (0, 1, 0) in the body's frame.
            const Vec3 local = w.Rotation(body).conjugate() * (at - w.Position(body));
            return RopeAttachment::ToBody(body, local, pull);
        }
    }
    return RopeAttachment::AtPoint(at);
}

void ParticleRope::Advance(PhysicsSubsystem& physics, float dt) {
    PhysicsWorld& world = physics.physicsWorld();
    const ParticleRopeDesc want = Wanted(physics);
    // Length is absent from this test: a rebuild lays the particles out afresh at rest, while a
    // new length goes through SetLength below and is eased in.
    const bool rebuild = !sim_ || want.segments != built_.segments || want.stiffness != built_.stiffness ||
                         want.damping != built_.damping || want.iterations != built_.iterations ||
                         want.lengthSpeed != built_.lengthSpeed || want.useFloor != built_.useFloor ||
                         want.floorHeight != built_.floorHeight || want.gravity != built_.gravity;
    if (rebuild) {
        ParticleRopeDesc d = want;
        // The rope is built even when a value is out of range, because the simulation's
        // constructor clamps it. The ends are not filled in yet, so the message is about the
        // rope's own fields.
        if (const std::string why = ValidateRopeDesc(d); !why.empty()) {
            World& w = gameObject().world();
            const ContentError e{w.activeScene().empty() ? std::string("-") : "scenes/" + w.activeScene() + ".json",
                                 w.PathOf(gameObject()), "ParticleRope", why + " (clamped into range)"};
            spdlog::error("{}", e.Format());
            w.errors().push_back(e.Format());
        }
        d.first = EndAttachment(physics, 0);
        d.last = EndAttachment(physics, 1);
        sim_ = std::make_unique<ParticleRopeSim>(d, world);
        // Holds the values as asked for, not as clamped. With segments at 500 the simulation runs
        // 256, but the next step compares 500 with 500 and neither rebuilds nor logs again.
        built_ = d;
        bound_[0] = first;
        bound_[1] = last;
        boundPull_[0] = firstPull;
        boundPull_[1] = lastPull;
    } else if (want.length != built_.length && want.length > 0.0f) {
        sim_->SetLength(want.length);
        built_.length = want.length;
    }
    for (int e = 0; e < 2; ++e) {
        const RopeEnd end = e == 0 ? RopeEnd::First : RopeEnd::Last;
        const ObjectRef& ref = e == 0 ? first : last;
        const RopeAttachment& now = sim_->Attachment(end);
        // What the end should hang from this step, compared with what it hangs from.
        const RopeAttachment wanted = EndAttachment(physics, e);
        // The offset in the body's frame is not compared, so an object that shifts relative to its
        // body does not move the end. Comparing the reference as well as the body catches a switch
        // between two objects on the same body.
        const bool same = !rebuild && ref == bound_[e] && wanted.kind == now.kind &&
                          (wanted.kind != RopeAttachment::Kind::Body ||
                           (wanted.body == now.body && (e == 0 ? firstPull : lastPull) == boundPull_[e]));
        if (!same && !rebuild) {
            sim_->Attach(end, wanted, world);
            bound_[e] = ref;
            boundPull_[e] = e == 0 ? firstPull : lastPull;
        } else if (wanted.kind == RopeAttachment::Kind::Point) {
            // A point has to be refreshed each step to follow its object; a body end needs no
            // update, since the simulation reads the body's pose itself.
            sim_->SetPoint(end, wanted.point);
        }
    }
    sim_->Step(world, dt);
}

void ParticleRope::Describe(TypeInfo<ParticleRope>& t) {
    t.Field("first", &ParticleRope::first)
        .Field("last", &ParticleRope::last)
        .Field("restLength", &ParticleRope::restLength)
        .Field("segments", &ParticleRope::segments)
        .Field("stiffness", &ParticleRope::stiffness)
        .Field("damping", &ParticleRope::damping)
        .Field("iterations", &ParticleRope::iterations)
        .Field("lengthSpeed", &ParticleRope::lengthSpeed)
        .Field("firstPull", &ParticleRope::firstPull)
        .Field("lastPull", &ParticleRope::lastPull)
        .Field("useFloor", &ParticleRope::useFloor)
        .Field("floorHeight", &ParticleRope::floorHeight)
        .Property("positions", [](const ParticleRope& r) { return r.positions(); })
        .Property("currentLength", [](const ParticleRope& r) { return r.currentLength(); })
        .Property("pathLength", [](const ParticleRope& r) { return r.pathLength(); })
        .Op("SetLength", &ParticleRope::SetLength)
        .Op("Attach", &ParticleRope::Attach)
        .Op("Detach", &ParticleRope::Detach);
}

}  // namespace engine
