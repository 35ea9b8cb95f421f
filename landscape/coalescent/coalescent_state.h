#ifndef TARNWICK_COALESCENT_STATE_H
#define TARNWICK_COALESCENT_STATE_H

// The run state of the backward (coalescent) phase, shared by the demes, the
// collection and the gene tree of the one genetic simulation that runs at a
// time (one thread, no locking).

#include <exception>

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

// A table or node of the genetic simulation that memory could not hold:
// what it was, as a log line. The run that catches it names its step and
// the setting that sized it, takes back what it wrote, and ends.
class CoalescentMemoryFailure : public std::exception {
public:
    explicit CoalescentMemoryFailure(const char* line) : line(line) {}
    const char* what() const noexcept override { return line; }

private:
    const char* line;
};

// Throws CoalescentMemoryFailure for `line` (a text that outlives it).
[[noreturn]] void coalescentOutOfMemory(const char* line);

}  // namespace tarnwick

#endif
