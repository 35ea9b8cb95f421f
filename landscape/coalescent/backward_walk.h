#ifndef TARNWICK_BACKWARD_WALK_H
#define TARNWICK_BACKWARD_WALK_H

// The state of one backward walk, shared by the walk over several sources
// or layers and the walk of one source with recombination.

#include <string>
#include <vector>

#include "coalescent/deme.h"
#include "coalescent/deme_collection.h"
#include "world/number_reader.h"
#include "world/world_observer.h"

namespace tarnwick {

// The refresh rate of the coalescence map from the window's text, between
// blanks: a whole number of 1 or more; anything else counts as 1 (the
// window refuses it as it is typed, and before the walk starts).
inline int refreshRateOf(const my_string& text) {
    std::string t = text.c_str();
    const auto blank = [](char ch) { return ch == ' ' || ch == '\t'; };
    while (!t.empty() && blank(t.back())) t.pop_back();
    std::size_t start = 0;
    while (start < t.size() && blank(t[start])) ++start;
    int rate = 0;
    if (!readWhole(t.substr(start), rate) || rate < 1) return 1;
    return rate > 1000000000 ? 1000000000 : rate;
}

constexpr Colour Magenta{255, 0, 255};

struct TDemeCollection::Walk {
    int simulation = 0;
    // The generation read and the generations walked: g + c = EndTime + 1.
    int g = 0, c = 1;
    int lineages = 0;
    int events = 0;
    int locusLineages = 0;
    int endTime = 0;
    int maxGenerations = 0;
    int tau = 0;
    bool severalSources = false;
    bool gatherOverflow = false;
    int refreshRate = 1;
    bool warnedOneDeme = false;
    // Cells already reported as holding lineages outside any source.
    std::vector<int> reportedCells;
    // The stored counts of the active demes of a generation.
    std::vector<TDeme::StoredCounts> counts;
};

}  // namespace tarnwick

#endif
