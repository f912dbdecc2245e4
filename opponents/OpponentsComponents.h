#pragma once

namespace opponents {

/// Registers the officers, prisons, prisoners, doors, cages and the vehicle, once.
void RegisterOpponentsComponents();

}  // namespace opponents
