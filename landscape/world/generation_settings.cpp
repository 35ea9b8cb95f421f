/*
 * Fetches a single value for the per-generation cache of GenerationSettings when get() finds its
 * bit in known unset.
 */
#include "world/generation_settings.h"

#include "world/globals.h"
#include "world/settings.h"

namespace tarnwick {

GenerationSettings CellUpdateSettings;

namespace {

// The key of each value read as such, in the order of the values.
const char* const Keys[] = {"GrowthRate",        "GrowthRate_P2",     "MigrationRate",
                            "MigrationRate_P2",  "MigrRate_P1_to_P2", "MigrRate_P2_to_P1",
                            "LDDProportion",     "LDDProportionCoast"};

}  // namespace

void GenerationSettings::lookUp(Value v) {
    const bool lattice = (v == MigrationRate || v == MigrationRateP2) && UseEfficientLattice && MigrationRateByGeneration;
    // CellSize has no entry in Keys, so it must be caught before the last branch indexes that
    // array.
    if (lattice)
        values[v] = MigrationRateByGeneration[CurrentGeneration];
    else if (v == CellSize)
        values[v] = GlobalSettings->gridHeader.cellsize;
    else
        values[v] = GlobalSettings->getdoubleParameter(Keys[v], true);
    // Marked only after the value is stored: a lookup that raises is tried again at the next use.
    known |= 1u << v;
}

}  // namespace tarnwick
