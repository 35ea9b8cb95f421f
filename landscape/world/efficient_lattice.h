#ifndef TARNWICK_EFFICIENT_LATTICE_H
#define TARNWICK_EFFICIENT_LATTICE_H

namespace tarnwick {

// The migration rate of a lattice with the efficient-lattice correction,
// for a base rate m and t generations still to come (t = 1: m itself; a
// rational fit in t below 51, an asymptotic form from 51 on), in double
// precision.
double efficientLatticeMigrationRate(double m, double t);
double efficientLatticeRateShortTime(double m, double t);
double efficientLatticeRateLongTime(double m, double t);

// Fills MigrationRateByGeneration for EndTime generations from the required
// MigrationRate of GlobalSettings: entry g holds the rate for the
// EndTime + 1 - g generations left, entry 0 holds -999. Any table made
// before is released first.
void buildMigrationRateByGeneration();

}  // namespace tarnwick

#endif
