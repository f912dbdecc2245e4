/*
 * DownCage unblocks the way and sets Play; Update then turns the bars toward Angle frame by frame
 * and clears Play once they arrive.
 */
#include "opponents/Cage.h"

#include "engine/core/World.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeInfo.h"

namespace opponents {

void Cage::DownCage() {
    // A repeated call in mid-swing keeps the angles reached so far.
    if (!Play) current_ = transform().localEulerAngles();
    Play = true;
    if (NMO) NMO->SetEnabled(false);
    if (Collider) Collider->SetEnabled(false);
}

void Cage::Update() {
    if (!Play) return;
    // Speed 3 gives 30 degrees a second, so 0.5 degrees in a 1/60 s frame.
    const float step = Speed * kDegreesPerSpeed * engine::Time().deltaTime;
    current_ = engine::MoveTowards(current_, Angle, step);
    transform().SetLocalEulerAngles(current_);
    if ((current_ - Angle).length() <= kDone) Play = false;
}

void Cage::Describe(engine::TypeInfo<Cage>& t) {
    t.Field("Speed", &Cage::Speed)
        .Field("Angle", &Cage::Angle)
        .Field("Play", &Cage::Play)
        .Field("Collider", &Cage::Collider)
        .Field("NMO", &Cage::NMO)
        .Op("DownCage", &Cage::DownCage);
}

}  // namespace opponents
