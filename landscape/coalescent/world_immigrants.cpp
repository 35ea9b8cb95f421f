#include "world/world.h"

namespace tarnwick {

// The immigrant histories of sample cells come with the coalescence summary
// outputs; until then nothing is written.
void World::WriteImmigrants(const int&, const int&, const int&) {}

}  // namespace tarnwick
