/*
 * Keeps the history of a run, generation by generation: population sizes, immigrants from the four
 * neighbours, moves between layers and long-distance immigrants. makeHistories gives every listed
 * cell a history, then allocateStateStores lays out shared blocks of 32-bit or 16-bit counts and
 * points each series of each history at its own column. The same counts can thus be reached cell
 * by cell through a history or across all cells of a generation through the row methods.
 * Long-distance pairs are too sparse for blocks and live in sorted lists per layer, filled
 * directly or, for a whole pass, by endPass.
 */
#include "world/state_db.h"

#include <sys/mman.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

#include "world/cell.h"
#include "world/exception.h"
#include "world/globals.h"
#include "world/log_file.h"
#include "world/settings.h"

namespace tarnwick {

// Common end of the refusals for 16-bit counts; `what` completes the phrase "would ...". A layer
// outside the cell's states is reported with capacity 0 instead of being read past the array.
void refuseShortCount(const cell& c, int layer, const std::string& what) {
    std::ostringstream text;
    text << "AllowShortIntForNumberOfIndividuals = 1 keeps the history's counts in 16 bits, at most "
         << LargestShortCount << ", but at generation " << CurrentGeneration << " P" << layer + 1
         << " in the cell at row " << c.row + 1 << ", column " << c.col + 1 << " (capacity "
         << (layer >= 0 && layer < cell::MaxLayers ? c.states[layer].K : 0) << ") would " << what
         << ": leave the option out (or give it 0) to keep counts of up to " << LargestCount;
    throw TException(text.str().c_str(), _FATAL_ERROR);
}

void refuseShortIndividuals(const cell& c, int layer, long long count) {
    refuseShortCount(c, layer, "hold " + std::to_string(count) + " individuals");
}

// With two layers, 2 - from is the number of the other one as the text counts them: from 0 gives
// P2, from 1 gives P1.
void StateDB::refuseShortMixing(const cell& c, int from, int count) {
    refuseShortCount(c, from, "send " + std::to_string(count) + " individuals to P" + std::to_string(2 - from));
}

void StateDB::refuseShortEmigrants(const cell& c, int layer, int slot, int count) {
    // The slot is the receiver's side: its south is the sender's north.
    const char* toward = slot == FromSouth ? "north" : slot == FromNorth ? "south" : slot == FromWest ? "east" : "west";
    refuseShortCount(c, layer, "send " + std::to_string(count) + " emigrants to its " + toward + " neighbour");
}

// The order here is also the order inside an immigrant block: eachSeries uses k as the offset and
// StateDB::row adds its Series value in the same place. Changing one without the other would mix
// up the directions. k is not checked and must lie within 0 to 4.
TimeStoFull* StatesOfCell::series(int k) {
    TimeStoFull* all[5] = {&immigrantsFromNorth, &immigrantsFromSouth, &immigrantsFromEast, &immigrantsFromWest,
                           &individuals};
    return all[k];
}

// Generation 0 is stored as well, hence the + 1. Dropping the lists costs nothing later: they are
// made again at the first pair recorded.
void StatesOfCell::resetLongDistance(int generations) {
    generationsStored = generations + 1;
    far.reset();
}

// `generations` and `pairs` run in parallel and are sorted by generation, so a binary search finds
// the stretch. With generations 3, 5, 5, 8 a request for 5 finds the positions 1 to 3 (end
// excluded) and gives two pairs from index 1.
MigrantPairList StatesOfCell::longDistanceImmigrants(int generation) const {
    if (!far) return {};
    const std::vector<int>& at = far->generations;
    const auto [lo, hi] = std::equal_range(at.begin(), at.end(), generation);
    if (lo == hi) return {};
    return {far->pairs.data() + (lo - at.begin()), static_cast<std::size_t>(hi - lo)};
}

void StatesOfCell::recordLongDistanceImmigrants(int generation, cell* source, int count) {
    if (generation < 0 || generation >= generationsStored)
        throw std::out_of_range("no long-distance list for generation " + std::to_string(generation));
    if (!far) far = std::make_unique<FarLists>();
    std::vector<int>& generations = far->generations;
    std::vector<MigrantPair>& pairs = far->pairs;
    // The usual case: generations are recorded in rising order and the pair goes at the end. This
    // also keeps the pairs of one generation in the order they came.
    if (generations.empty() || generations.back() <= generation) {
        generations.push_back(generation);
        pairs.push_back({source, count});
        return;
    }
    // An earlier generation than the last recorded: after its own pairs.
    const auto at = std::upper_bound(generations.begin(), generations.end(), generation);
    // Taken before the insertion, which may move the vector and leave `at` invalid. The same
    // position then serves both vectors and keeps them parallel.
    const std::ptrdiff_t k = at - generations.begin();
    generations.insert(at, generation);
    pairs.insert(pairs.begin() + k, {source, count});
}

// A history that stands alone and owns its arrays, sized by the NumLayers in force now and kept in
// layerCount. Every ordered pair of different layers has a series: one layer needs none, two
// layers need two.
StateOfDemes::StateOfDemes(cell* owner)
    : layers(nullptr),
      migrBetweenDemes(nullptr),
      owner(owner),
      layerCount(NumLayers),
      ownLayers(new StatesOfCell[NumLayers]),
      ownBetween(NumLayers > 1 ? new TimeStoFull[(NumLayers - 1) * NumLayers] : nullptr) {
    layers = ownLayers.get();
    migrBetweenDemes = ownBetween.get();
}

// A history over arrays that lie elsewhere, as makeHistories builds them. It does not free them,
// so they must outlive it. With one layer the pointer to the between-layer series is null.
StateOfDemes::StateOfDemes(cell* owner, int layerCount, StatesOfCell* layers, TimeStoFull* between)
    : layers(layers), migrBetweenDemes(layerCount > 1 ? between : nullptr), owner(owner), layerCount(layerCount) {}

// Gives null for a layer out of range or a single-layer history. Equal layers are not caught here;
// the two methods below deal with them before they call it.
const TimeStoFull* StateOfDemes::between(int i, int j) const {
    if (i < 0 || j < 0 || i >= layerCount || j >= layerCount || layerCount < 2) return nullptr;
    return &migrBetweenDemes[seriesIndex(i, j, layerCount)];
}

int StateOfDemes::get_migrBetweenDemes(const int& i, const int& j, const int& generation) const {
    if (i == j) {
        logFile << "StateOfDemes::get_migrBetweenDemes(const int& i, const int& j): Try to get a migration between "
                   "the same deme (i=j!!!)\n";
        return 0;
    }
    const TimeStoFull* series = between(i, j);
    return series ? series->get(generation) : 0;
}

// A value for a pair without a series is dropped silently, and the getter above answers 0 for it,
// so code written for two layers also runs with one.
void StateOfDemes::set_migrBetweenDemes(const int& i, const int& j, const int& value, const int& generation) {
    if (i == j) {
        logFile << "StateOfDemes::set_migrBetweenDemes(const int& i, const int& j): Try to set a migration between "
                   "the same deme (i=j!!!)\n";
        return;
    }
    if (between(i, j)) migrBetweenDemes[seriesIndex(i, j, layerCount)].set(value, generation);
}

// A block must go back the way it came: a mapped one with its full mapped length, a heap one with
// the alignment it was allocated with.
void StateDB::BlockFree::operator()(void* block) const {
    if (mapped)
        munmap(block, mapped);
    else
        ::operator delete(block, std::align_val_t(alignment));
}

StateDB::StateDB(World* world) : world(world), histories(1000, 500) {}

StateDB::StateDB(World* world, int rows, int cols) : world(world), histories(1000, 500), numRows(rows), numCols(cols) {}

// The list is emptied while its ownership flag is still the one its elements were added under; it
// is set back to true only once nothing is left in it. The histories go before the series and
// layers they point to.
void StateDB::dropHistories() {
    histories.Flush();
    histories.setOwnsElements(true);
    madeHistories.clear();
    madeBetween.clear();
    madeLayers.clear();
}

// Reserves all the room before the first history is made, so a shortage shows before any cell
// points into the pools. On success a cell's demeIndex is the position of its history in
// `histories`, and the blocks use that position as the cell's column.
bool StateDB::makeHistories(const std::vector<cell*>& cells) {
    dropHistories();
    const long n = static_cast<long>(cells.size());
    const int layers = NumLayers;
    const long pairs = static_cast<long>(layers - 1) * layers;
    bool made = histories.Reserve(n) && madeLayers.reserve(n * layers) && madeBetween.reserve(n * pairs) &&
                madeHistories.reserve(n);
    if (made) {
        // The histories lie in the pool madeHistories, so the list must not free them one by one.
        histories.setOwnsElements(false);
        for (long k = 0; k < n; ++k) {
            // Only the first of the layers is kept, since the history indexes the others from it.
            // This relies on the pool handing out neighbouring places one after another; the
            // series between layers are made the same way.
            StatesOfCell* own = madeLayers.make();
            for (int l = 1; l < layers; ++l) madeLayers.make();
            TimeStoFull* between = nullptr;
            for (long p = 0; p < pairs; ++p) {
                TimeStoFull* series = madeBetween.make();
                if (p == 0) between = series;
            }
            StateOfDemes* history = madeHistories.make(cells[k], layers, own, between);
            histories.Add(history);
            cells[k]->demeIndex = static_cast<int>(k);
            cells[k]->history = history;
        }
        return true;
    }
    // The old histories went at the top, so a pointer left in a cell would lead to freed memory.
    for (cell* c : cells) c->history = nullptr;
    dropHistories();
    return false;
}

namespace {

// Zeroed room for `bytes` bytes, or null, and how to free it. A walk back
// through the histories reads a few counts of each of many cells a
// generation: on small pages nearly every read misses the address cache too,
// so a large block is mapped on large pages where the system has them. The
// system zeroes its pages as they are first written: what a run never
// writes of the history (the cells it never reaches) costs neither memory
// nor the time to clear it.
struct Room {
    void* block = nullptr;
    std::size_t alignment = 64;
    // Bytes mapped from the system; 0 for a block of the heap.
    std::size_t mapped = 0;
};
Room allocateBlock(std::size_t bytes) {
    constexpr std::size_t large = std::size_t(2) << 20;
    // Below 2 MiB the heap serves. Its memory comes with arbitrary content, so it is cleared here,
    // whereas a fresh anonymous mapping already reads as zero.
    if (bytes < large) {
        Room small;
        small.block = ::operator new(bytes, std::align_val_t(small.alignment), std::nothrow);
        if (small.block != nullptr) std::memset(small.block, 0, bytes);
        return small;
    }
    // Keeps the rounding up and the spare page below from overflowing. An empty Room tells the
    // caller of the failure.
    if (bytes > SIZE_MAX - 2 * large) return {};
    const std::size_t mapped = (bytes + large - 1) / large * large;
    // Mapped with room to spare, then cut to a start on a large page.
    const std::size_t spare = mapped + large;
    void* region = mmap(nullptr, spare, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) return {};
    const auto first = reinterpret_cast<std::uintptr_t>(region);
    // Rounds up to the next multiple of 2 MiB. For 5 MiB asked, mapped is 6 and spare 8; if the
    // region begins 1 MiB past a boundary, 1 MiB is cut off in front and after = 8 - 1 - 6 = 1 MiB
    // behind, leaving the 6 aligned ones.
    const std::uintptr_t start = (first + large - 1) / large * large;
    if (start > first) munmap(region, start - first);
    const std::size_t after = first + spare - (start + mapped);
    if (after > 0) munmap(reinterpret_cast<void*>(start + mapped), after);
    void* block = reinterpret_cast<void*>(start);
    // Only advice: the result is ignored, because the block works on small pages too.
    madvise(block, mapped, MADV_HUGEPAGE);
    return {block, large, mapped};
}

// Every count of a block zero again; a mapped block gives its pages back.
template <class Block>
void clearBlock(Block& block, std::size_t entries) {
    // After MADV_DONTNEED the pages of a private anonymous mapping read as zero again when next
    // touched, so nothing has to be written. A heap block, or a mapping for which the call failed,
    // is filled by hand.
    if (block.get_deleter().mapped == 0 || madvise(block.get(), block.get_deleter().mapped, MADV_DONTNEED) != 0)
        std::fill(block.get(), block.get() + entries, 0);
}

// Where a series of a history lies: its block, its entry among the history's
// entries of a generation, and the entries a history has in a generation.
struct SeriesPlace {
    int block;
    int offset;
    int width;
};

// The series of a history in block order: each layer's four immigrant
// series (sharing a block), its sizes, then the between-layer ones.
template <class Visit>
void eachSeries(StateOfDemes& h, Visit visit) {
    // With two layers, blocks 0 and 2 hold the immigrants of the layers, 1 and 3 their sizes, and
    // 4 and 5 the moves between them. The row methods and makeBlocks work out the same numbers for
    // themselves and must change along with this.
    const int layers = h.numLayers();
    for (int l = 0; l < layers; ++l) {
        for (int k = 0; k < 4; ++k) visit(SeriesPlace{2 * l, k, 4}, *h.layers[l].series(k));
        visit(SeriesPlace{2 * l + 1, 0, 1}, h.layers[l].individuals);
    }
    for (int k = 0; k < (layers - 1) * layers; ++k) visit(SeriesPlace{2 * layers + k, 0, 1}, h.migrBetweenDemes[k]);
}

// A layer's immigrant block holds four counts a history and generation, its
// size block and a pair block one.
template <class Count, class Blocks>
bool makeBlocks(Blocks& blocks, int layers, int pairs, long long entries) {
    // Dividing by 4 as well keeps the size in bytes of the largest block, the immigrants' one,
    // within size_t.
    if (entries <= 0 || static_cast<unsigned long long>(entries) > SIZE_MAX / sizeof(Count) / 4) return false;
    for (int b = 0; b < 2 * layers + pairs; ++b) {
        const bool immigrants = b < 2 * layers && b % 2 == 0;
        const std::size_t bytes = static_cast<std::size_t>(immigrants ? 4 * entries : entries) * sizeof(Count);
        const Room room = allocateBlock(bytes);
        // The blocks made so far stay in the vector; allocateStateStores clears them.
        if (room.block == nullptr) return false;
        blocks.emplace_back(static_cast<Count*>(room.block),
                            typename Blocks::value_type::deleter_type{room.alignment, room.mapped});
    }
    return true;
}

}  // namespace

// Builds an empty store for the generations 0 to `generations`, replacing the one before. The
// option is read first, so a value that is refused raises its exception while the old store is
// still whole.
bool StateDB::allocateStateStores(const int& generations) {
    bool useShort = GlobalSettings && GlobalSettings->parameterExists("AllowShortIntForNumberOfIndividuals") &&
                    GlobalSettings->getintParameter("AllowShortIntForNumberOfIndividuals", false) == 1;
    const long n = histories.count();
    // The series point into the blocks freed next, so they are detached first.
    for (long k = 0; k < n; ++k) eachSeries(*histories[k], [](SeriesPlace, TimeStoFull& s) { s.clear(); });
    blocks32.clear();
    blocks16.clear();
    // Zero sizes make the row methods give empty rows if the allocation below fails or there are
    // no histories.
    columns = length = layersStored = 0;
    lastRows = ImmigrantRow();
    mixingRows = MixingRows();
    if (n == 0) return true;
    const int layers = histories[0]->numLayers();
    const int pairs = (layers - 1) * layers;
    const long long entries = static_cast<long long>(generations) + 1;
    // The length is kept as an int, so more entries than that are treated like a lack of memory.
    const bool made = entries > 0 && entries <= INT_MAX &&
                      (useShort ? makeBlocks<int16_t>(blocks16, layers, pairs, entries * n)
                                : makeBlocks<int32_t>(blocks32, layers, pairs, entries * n));
    if (!made) {
        blocks32.clear();
        blocks16.clear();
        logFile << "ERROR{TimeStoFull::AllocateTimeStoFullMemory}: Cannot allocate memory!" << std::endl;
        return false;
    }
    for (long k = 0; k < n; ++k) {
        StateOfDemes& h = *histories[k];
        eachSeries(h, [&](SeriesPlace p, TimeStoFull& s) {
            // A generation's counts of all cells lie side by side, so a series steps over a whole
            // generation at a time. With three histories, series 3 of history 1 starts at 1 * 4 +
            // 3 = 7 and has stride 12, so its generation 2 is at 31.
            const long at = k * p.width + p.offset;
            s.useColumn(useShort ? nullptr : blocks32[p.block].get() + at,
                        useShort ? blocks16[p.block].get() + at : nullptr, static_cast<int>(entries), n * p.width);
        });
        for (int l = 0; l < h.numLayers(); ++l) h.layers[l].resetLongDistance(generations);
    }
    longDistancePairs = 0;
    columns = n;
    length = static_cast<int>(entries);
    layersStored = layers;
    return true;
}

// The counts of one series for all cells in one generation, or an empty row outside the store.
// Immigrants of a direction are four entries apart, since the four directions of a cell are
// neighbours. Series 3 of generation 2 with three cells starts at 2 * 4 * 3 + 3 = 27, and cell 1
// is found at 31.
StateDB::SeriesRow StateDB::row(Series series, int layer, int generation) const {
    if (layer < 0 || layer >= layersStored || generation < 0 || generation >= length) return SeriesRow();
    if (series == Individuals) return blockRow<true>(2 * layer + 1, static_cast<long>(generation) * columns, 1);
    return blockRow<true>(2 * layer, static_cast<long>(generation) * 4 * columns + series, 4);
}

StateDB::CountRow StateDB::sizes(int layer, int generation) const {
    if (layer < 0 || layer >= layersStored || generation < 0 || generation >= length) return CountRow();
    return blockRow<false>(2 * layer + 1, static_cast<long>(generation) * columns, 1);
}

// The moves from a layer to itself have no block, so i == j gives an empty row like any other pair
// outside the store.
StateDB::CountRow StateDB::betweenRow(int i, int j, int generation) const {
    const int n = layersStored;
    if (i < 0 || j < 0 || i >= n || j >= n || i == j || generation < 0 || generation >= length) return CountRow();
    return blockRow<false>(2 * n + StateOfDemes::seriesIndex(i, j, n), static_cast<long>(generation) * columns, 1);
}

// One of the two vectors is in use at a time, and an empty blocks16 means 32 bits. Nothing is
// checked here: the callers compare the layers with layersStored, which is 0 without a store,
// before they ask for a block.
template <bool Strided>
StateDB::BasicRow<Strided> StateDB::blockRow(int block, long at, long step) const {
    BasicRow<Strided> r;
    if (blocks16.empty())
        r.row32 = blocks32[block].get() + at;
    else
        r.row16 = blocks16[block].get() + at;
    r.columns = static_cast<unsigned long>(columns);
    if constexpr (Strided) r.step = step;
    return r;
}

// Keeps the rows for both directions between the first two layers. With a single layer both are
// empty.
void StateDB::refreshMixingRows(int generation) {
    mixingRows.generation = generation;
    mixingRows.toSecond = betweenRow(0, 1, generation);
    mixingRows.toFirst = betweenRow(1, 0, generation);
}

namespace {

StatesOfCell* layerHistory(cell* c, int layer) {
    if (c == nullptr || c->history == nullptr || layer < 0 || layer >= c->history->numLayers()) return nullptr;
    return &c->history->layers[layer];
}

}  // namespace

// The north series is the first of the four, so its start is the start of the generation's whole
// immigrant row, from which the other directions can be reached.
void StateDB::refreshImmigrantRow(int layer, int generation) {
    const SeriesRow north = row(FromNorth, layer, generation);
    lastRows = ImmigrantRow();
    lastRows.layer = layer;
    lastRows.generation = generation;
    lastRows.row32 = north.row32;
    lastRows.row16 = north.row16;
    lastRows.columns = north.columns;
}

// Records straight into the target's list, without waiting for the end of a pass. A target without
// a history, or a layer it lacks, raises std::out_of_range instead of losing the pair.
void StateDB::recordMigrantPairNow(int generation, cell* source, cell* target, int count, int layer) {
    StatesOfCell* h = layerHistory(target, layer);
    if (h == nullptr) throw std::out_of_range("no long-distance history for layer " + std::to_string(layer));
    h->recordLongDistanceImmigrants(generation, source, count);
    ++longDistancePairs;
}

// Delivers the long-distance pairs gathered during a pass to the histories of their targets, or
// throws them away when `record` is false. Grouping them by target first means that a history is
// visited once for all its pairs.
void StateDB::endPass(bool record) {
    passing = false;
    if (!record) pendingPairs.clear();
    if (pendingPairs.empty()) return;
    // A stable counting sort by target.
    const long n = histories.count();
    // Counts per target, shifted by one, become start positions when summed. For three histories
    // and the targets 2, 0, 2 the counts are 0, 1, 0, 2 and the sums 0, 1, 1, 3: target 0 gets
    // place 0 and target 2 the places 1 and 2.
    pairsBefore.assign(n + 1, 0);
    for (const PendingPair& p : pendingPairs)
        if (p.target >= 0 && p.target < n) ++pairsBefore[p.target + 1];
    for (long k = 0; k < n; ++k) pairsBefore[k + 1] += pairsBefore[k];
    // The last sum counts just the pairs whose target has a history; the others are left out here.
    sortedPairs.resize(pairsBefore[n]);
    // Each start moves on as it is used, so pairs with the same target keep the order in which
    // they were gathered.
    for (const PendingPair& p : pendingPairs)
        if (p.target >= 0 && p.target < n) sortedPairs[pairsBefore[p.target]++] = p;
    pendingPairs.clear();
    // The histories are apart in memory: each pair's is fetched some pairs
    // ahead, its layer, then the end of its lists, closer.
    const std::size_t m = sortedPairs.size();
    auto layerAhead = [&](std::size_t k) -> const StatesOfCell* {
        const PendingPair& q = sortedPairs[k];
        const StateOfDemes& h = *histories[q.target];
        return q.layer >= 0 && q.layer < h.numLayers() ? &h.layers[q.layer] : nullptr;
    };
    for (std::size_t k = 0; k < m; ++k) {
        // Three stages, since each needs what the one before fetched: the history 16 pairs ahead,
        // its layer 8 ahead, the end of that layer's lists 4 ahead.
        if (k + 16 < m) __builtin_prefetch(histories[sortedPairs[k + 16].target]);
        if (k + 8 < m)
            if (const StatesOfCell* l = layerAhead(k + 8)) __builtin_prefetch(l);
        if (k + 4 < m)
            if (const StatesOfCell* l = layerAhead(k + 4)) l->prefetchNextPair();
        const PendingPair& p = sortedPairs[k];
        StateOfDemes& h = *histories[p.target];
        // A pass records its own generation and layers only.
        if (p.layer >= 0 && p.layer < h.numLayers() && p.generation >= 0 && p.generation < length) {
            // The length was set together with generationsStored, so the check above already
            // covers the range test inside this call.
            h.layers[p.layer].recordLongDistanceImmigrants(p.generation, p.source, p.count);
            ++longDistancePairs;
        }
    }
    sortedPairs.clear();
}

// Empties the long-distance lists and the moves between layers; the sizes and the immigrants from
// the neighbours stay. The store itself and the series pointing into it remain in place.
void StateDB::forgetMoves() {
    const long n = histories.count();
    for (long k = 0; k < n; ++k)
        for (int l = 0; l < histories[k]->numLayers(); ++l) histories[k]->layers[l].clearLongDistance();
    longDistancePairs = 0;
    const std::size_t entries = static_cast<std::size_t>(columns) * length;
    // The between-layer blocks come after two blocks per layer. At least one of the two vectors is
    // empty, so at most one of the loops has work to do.
    const std::size_t first = 2 * static_cast<std::size_t>(layersStored);
    for (std::size_t b = first; b < blocks32.size(); ++b) clearBlock(blocks32[b], entries);
    for (std::size_t b = first; b < blocks16.size(); ++b) clearBlock(blocks16[b], entries);
}

// A null cell or one without a history is passed over silently.
void StateDB::setMigrBetweenDemes(const int& generation, cell* c, const int& i, const int& j, const int& count) {
    if (c && c->history) c->history->set_migrBetweenDemes(i, j, count, generation);
}

}  // namespace tarnwick
