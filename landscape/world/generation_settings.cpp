#include "world/generation_settings.h"

#include "world/globals.h"
#include "world/settings.h"

namespace tarnwick {

GenerationSettings CellUpdateSettings;

void GenerationSettings::lookUp(Value v) {
    switch (v) {
        case GrowthRate: growth = static_cast<float>(GlobalSettings->getdoubleParameter("GrowthRate", true)); break;
        case MigrationRate:
            migration = UseEfficientLattice && MigrationRateByGeneration
                            ? MigrationRateByGeneration[CurrentGeneration]
                            : static_cast<float>(GlobalSettings->getdoubleParameter("MigrationRate", true));
            break;
        case CellSize: size = GlobalSettings->gridHeader.cellsize; break;
    }
    known |= v;
}

}  // namespace tarnwick
