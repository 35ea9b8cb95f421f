#ifndef TARNWICK_GENERATION_SETTINGS_H
#define TARNWICK_GENERATION_SETTINGS_H

#include "world/globals.h"

namespace tarnwick {

// The settings the cell updates use, each looked up in GlobalSettings at its
// first use in a generation and kept until the generation changes or
// forget() is called: a missing required key raises where the first update
// of the generation asks for it, and the values are the same as asking
// every time, since nothing writes the settings while a generation runs.
class GenerationSettings {
public:
    // Every value is looked up again at its next use.
    void forget() {
        generation = -1;
        known = 0;
    }

    // GrowthRate (required), in single precision.
    float growthRate() { return get(GrowthRate, growth); }
    // MigrationRate (required), or with the efficient lattice the lattice
    // table's rate of CurrentGeneration (MigrationRate when there is no
    // table).
    float migrationRate() { return get(MigrationRate, migration); }
    // The cell size of the grid header.
    double cellSize() {
        if (!fresh(CellSize)) lookUp(CellSize);
        return size;
    }

private:
    enum Value { GrowthRate = 1, MigrationRate = 2, CellSize = 4 };

    bool fresh(Value v) {
        if (generation != CurrentGeneration) {
            generation = CurrentGeneration;
            known = 0;
        }
        return (known & v) != 0;
    }
    void lookUp(Value v);
    float get(Value v, const float& value) {
        if (!fresh(v)) lookUp(v);
        return value;
    }

    int generation = -1;
    int known = 0;
    float growth = 0, migration = 0;
    double size = 0;
};

// The one instance the cell updates read.
extern GenerationSettings CellUpdateSettings;

}  // namespace tarnwick

#endif
