// Registers every component of this folder (each file adds its own line below).
#include "opponents/OpponentsComponents.h"

namespace opponents {

void RegisterOpponentsComponents() {
}

}  // namespace opponents
