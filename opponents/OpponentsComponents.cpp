// Registers every component of this folder (each file adds its own line below).
#include "opponents/OpponentsComponents.h"

#include "engine/core/TypeInfo.h"
#include "opponents/Cage.h"
#include "opponents/Door.h"
#include "opponents/Police.h"
#include "opponents/Prison.h"
#include "opponents/PrisonAccessories.h"
#include "opponents/Prisonnier.h"
#include "opponents/Vehicle.h"
#include "opponents/WayPoint.h"

namespace opponents {

// The string is the name a type goes by in lookups: Police.cpp finds the summoning boss and his
// clones with FindByClass and "Police", so a changed string has to change at those calls too. The
// template argument and its string must stay paired.
void RegisterOpponentsComponents() {
    engine::Types().Register<Prison>("Prison");
    engine::Types().Register<Cage>("Cage");
    engine::Types().Register<PrisonAccessories>("PrisonAccessories");
    engine::Types().Register<Prisonnier>("Prisonnier");
    engine::Types().Register<Vehicle>("Vehicle");
    engine::Types().Register<Door>("Door");
    engine::Types().Register<Police>("Police");
    engine::Types().Register<WayPoint>("WayPoint");
}

}  // namespace opponents
