#pragma once
// A prison: holds a group of prisoners and cages; its breakable parts are its children. It
// opens once, when one of its walls shatters (the weapons call Open): the prisoners count as
// freed with the player at once and start running to the escape vehicle one second later.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace opponents {

class Prison final : public engine::Component {
public:
    static constexpr float kRunDelay = 1;  ///< seconds from Open to the prisoners running

    std::vector<engine::ObjectRef> Prisonnier;  ///< scene: the prisoners held here; entries may be empty
    std::vector<engine::ObjectRef> Cage;        ///< scene: cages that swing open with the prison
    engine::ObjectRef Vehicle;                  ///< the escape vehicle (tag "Vehicle")
    engine::ObjectRef Character;                ///< the player (tag "Character")
    bool IsOpen = false;                        ///< opened; read by the tutorial

    void Start() override;
    /// Frees this prison's prisoners; a second call does nothing.
    void Open();
    /// Sends every prisoner still here running to the vehicle's boarding point.
    void GoEscape();

    static void Describe(engine::TypeInfo<Prison>& t);
};

}  // namespace opponents
