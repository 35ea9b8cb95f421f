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

    // GrowthRate and GrowthRate_P2 (required), in single precision.
    float growthRate() { return static_cast<float>(get(GrowthRate)); }
    float growthRateP2() { return static_cast<float>(get(GrowthRateP2)); }
    // MigrationRate, or MigrationRate_P2, (required), or with the efficient
    // lattice for both the lattice table's rate of CurrentGeneration
    // (MigrationRate when there is no table).
    float migrationRate() { return static_cast<float>(get(MigrationRate)); }
    float migrationRateP2() { return static_cast<float>(get(MigrationRateP2)); }
    // The factors of the admixture between the layers (required).
    float admixtureP1toP2() { return static_cast<float>(get(AdmixtureP1toP2)); }
    float admixtureP2toP1() { return static_cast<float>(get(AdmixtureP2toP1)); }
    // The share of emigrants that disperse far (required): of every cell,
    // and of the cells on a coast or river for the models that tell them
    // apart.
    double lddProportion() { return get(LDDProportion); }
    double lddProportionCoast() { return get(LDDProportionCoast); }
    // The cell size of the grid header.
    double cellSize() { return get(CellSize); }

private:
    enum Value {
        GrowthRate,
        GrowthRateP2,
        MigrationRate,
        MigrationRateP2,
        AdmixtureP1toP2,
        AdmixtureP2toP1,
        LDDProportion,
        LDDProportionCoast,
        CellSize,
        NumValues
    };

    double get(Value v) {
        if (generation != CurrentGeneration) {
            generation = CurrentGeneration;
            known = 0;
        }
        if ((known & (1u << v)) == 0) lookUp(v);
        return values[v];
    }
    void lookUp(Value v);

    int generation = -1;
    unsigned known = 0;
    double values[NumValues] = {};
};

// The one instance the cell updates read.
extern GenerationSettings CellUpdateSettings;

}  // namespace tarnwick

#endif
