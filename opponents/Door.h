#pragma once
// A door that opens once and never closes. A prisoner or the player opens it on touching its
// trigger volume; an officer walking in is only remembered, and the door opens once he is
// within 3 m of it (so an officer brushing the edge of a wide trigger does not open it).
#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipRef.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace opponents {

class Door final : public engine::Component {
public:
    static constexpr float kPoliceReach = 3;  ///< m from the door to the remembered officer

    engine::ObjectRef Police;  ///< the officer who last entered the trigger volume
    bool Open = false;         ///< opened (never closes)
    engine::Ref<engine::AudioSource> AS;
    engine::ClipRef ClipDoor;  ///< opening sound

    void Start() override;
    void Update() override;
    void OnTriggerEnter(engine::Collider& other) override;
    /// Plays the sound, starts the opening animation and clears the way.
    void OpenDoor();

    static void Describe(engine::TypeInfo<Door>& t);
};

}  // namespace opponents
