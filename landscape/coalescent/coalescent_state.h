#ifndef TARNWICK_COALESCENT_STATE_H
#define TARNWICK_COALESCENT_STATE_H

// The run state of the backward (coalescent) phase, shared by the demes, the
// collection and the gene tree of the one genetic simulation that runs at a
// time (one thread, no locking).

#include <string>

namespace tarnwick {

class TDemeCollection;

// The collection whose tree is being built.
extern TDemeCollection* CurrentDemeCollection;
// The generation whose stored demography the current step reads: the
// generation walked, or 0 once the walk is below generation 0.
extern int HistoryGeneration;
// The sum over loci of the lineages not yet coalesced at each locus.
extern int TotalLocusLineages;
// Lineages moved by migration in the current tree.
extern int NumMigrationEvents;
// The loci of the current tree may have trees of their own (their
// recombination rates add up to at least 1e-10).
extern bool RecombinationActive;
// A new gene-tree node raises it and takes the new value as its serial
// number; deleting a node lowers it again.
extern int NodeCounter;
// Loci of the current chromosome: the length of every node's per-locus
// arrays.
extern int NumLoci;

// Removes what the genetic simulation in progress has written; set by the
// run while its files are open, so that a program ended for want of memory
// leaves no half-written simulation.
extern void (*DiscardUnfinishedSimulation)();
// Told the name of a file that the genetic simulation in progress is about
// to write over (the window's genetic bitmaps, which every tree writes
// again), so that a simulation that fails takes its own back.
extern void (*WritingSimulationFile)(const std::string& name);

// Ends the program with a non-zero status after writing `line` to the log
// and to standard error: the genetic simulation cannot go on without the
// memory it asked for.
[[noreturn]] void coalescentOutOfMemory(const char* line);

}  // namespace tarnwick

#endif
