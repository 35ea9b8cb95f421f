#ifndef TARNWICK_STATE_DB_H
#define TARNWICK_STATE_DB_H

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "world/cell.h"
#include "world/my_array_as_vector.h"
#include "world/time_sto.h"

namespace tarnwick {

class cell;
class World;

// Long-distance migrants that reached a cell in one generation from one
// sending cell.
struct MigrantPair {
    cell* source;
    int count;
};
// The pairs a cell received in one generation, in the order recorded: a
// view into the cell's history, valid until the next pair is recorded
// there.
class MigrantPairList {
public:
    MigrantPairList() = default;
    MigrantPairList(const MigrantPair* first, std::size_t count) : first(first), count(count) {}

    const MigrantPair* begin() const { return first; }
    const MigrantPair* end() const { return first + count; }
    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    const MigrantPair& operator[](std::size_t k) const { return first[k]; }

private:
    const MigrantPair* first = nullptr;
    std::size_t count = 0;
};

// The largest count a history in 16 bits keeps
// (AllowShortIntForNumberOfIndividuals = 1).
constexpr int LargestShortCount = 32767;

// A count that a history in 16 bits cannot keep: the run cannot go on with
// it wrapped. Raises TException naming the option, the generation, the
// population (layer) and the cell (with its capacity), and what it would
// store (`what`, e.g. "hold 40000 individuals").
[[noreturn]] void refuseShortCount(const cell& c, int layer, const std::string& what);
// The same for the count of individuals of the layer in the cell: out of
// the way of the loops that store them.
[[noreturn, gnu::cold, gnu::noinline]] void refuseShortIndividuals(const cell& c, int layer, long long count);

// The history of one layer in one cell, for generations 0 .. EndTime.
class StatesOfCell {
public:
    TimeStoFull individuals;
    TimeStoFull immigrantsFromNorth;
    TimeStoFull immigrantsFromSouth;
    TimeStoFull immigrantsFromEast;
    TimeStoFull immigrantsFromWest;

    // The five series, in the order north, south, east, west, individuals.
    TimeStoFull* series(int k);
    // Empty long-distance lists for generations 0 .. generations.
    void resetLongDistance(int generations);
    // Every long-distance list empty, the generations kept.
    void clearLongDistance() {
        if (far) {
            far->generations.clear();
            far->pairs.clear();
        }
    }

    // The long-distance migrants received in a generation, in the order
    // recorded; an empty list where none was recorded.
    MigrantPairList longDistanceImmigrants(int generation) const;
    // Appends a pair; a generation outside the stored ones throws
    // std::out_of_range.
    void recordLongDistanceImmigrants(int generation, cell* source, int count);
    // Asks the processor for where the next pair goes, ahead of recording.
    void prefetchNextPair() const {
        if (!far) return;
        __builtin_prefetch(far->generations.data() + far->generations.size(), 1);
        __builtin_prefetch(far->pairs.data() + far->pairs.size(), 1);
    }

private:
    int generationsStored = 0;
    // Every pair received, by generation (a run records them in the order
    // of its generations), the generation of each beside it. Made at the
    // first pair: most cells of most worlds receive none.
    struct FarLists {
        std::vector<int> generations;
        std::vector<MigrantPair> pairs;
    };
    std::unique_ptr<FarLists> far;
};

// The history of one cell: one StatesOfCell per layer and, with several
// layers, a series per ordered pair of layers of the individuals that moved
// between them inside the cell. Keeps the layer count it was made with.
class StateOfDemes {
public:
    // With the layer count NumLayers in force, its layers and series its
    // own.
    explicit StateOfDemes(cell* owner);
    // With `layerCount` layers and the (n - 1) n between-layer series held
    // by the caller, who keeps them as long as the history lives (null
    // with one layer).
    StateOfDemes(cell* owner, int layerCount, StatesOfCell* layers, TimeStoFull* between);
    StateOfDemes(const StateOfDemes&) = delete;
    StateOfDemes& operator=(const StateOfDemes&) = delete;

    // One per layer.
    StatesOfCell* layers;
    // (n - 1) n series, n the layer count; null with one layer.
    TimeStoFull* migrBetweenDemes;
    // Written by the generation loop; -1 until then.
    int cellCol = -1, cellRow = -1;
    cell* owner;

    int numLayers() const { return layerCount; }
    // Series of the pair (i, j), i != j: i (n-1) + j - 1 when j > i, else
    // i (n-1) + j.
    static int seriesIndex(int i, int j, int n) { return j > i ? i * (n - 1) + j - 1 : i * (n - 1) + j; }

    // i == j logs its line and gives 0 / stores nothing; a pair outside the
    // layers reads 0 and is not stored.
    int get_migrBetweenDemes(const int& i, const int& j, const int& generation) const;
    void set_migrBetweenDemes(const int& i, const int& j, const int& value, const int& generation);

private:
    const TimeStoFull* between(int i, int j) const;
    int layerCount;
    // The layers and series of a history made on its own.
    std::unique_ptr<StatesOfCell[]> ownLayers;
    std::unique_ptr<TimeStoFull[]> ownBetween;
};

// Objects made one after the other in one allocation, destroyed with it
// (in the reverse order).
template <class T>
class Slab {
public:
    Slab() = default;
    Slab(const Slab&) = delete;
    Slab& operator=(const Slab&) = delete;
    ~Slab() { clear(); }

    // Room for n objects, none made, in place of any before; false (and no
    // room) when it cannot be had.
    bool reserve(long n) {
        clear();
        if (n <= 0) return true;
        if (static_cast<unsigned long>(n) > SIZE_MAX / sizeof(T)) return false;
        room = static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(alignof(T)), std::nothrow));
        return room != nullptr;
    }
    // The next object, made with the arguments; within the room reserved.
    template <class... Args>
    T* make(Args&&... args) {
        T* made = new (room + count) T(std::forward<Args>(args)...);
        ++count;
        return made;
    }
    void clear() {
        while (count > 0) room[--count].~T();
        ::operator delete(room, std::align_val_t(alignof(T)));
        room = nullptr;
    }

private:
    T* room = nullptr;
    long count = 0;
};

// The store of the histories of every usable cell, in demeIndex order.
class StateDB {
public:
    // The series of a layer, in the order of their blocks.
    enum Series { FromNorth, FromSouth, FromEast, FromWest, Individuals };

    // One generation of one series of a layer, for every history: the
    // count of a cell's history is written by the cell's demeIndex. Writes
    // nothing for a cell without a history, or when the store holds no such
    // layer or generation. A strided row has its counts `step` entries
    // apart; the others one after the other, which the forward loop writes
    // without a multiply.
    template <bool Strided>
    class BasicRow {
    public:
        void set(const cell& c, int value) const {
            if (!c.history || static_cast<unsigned long>(c.demeIndex) >= columns) return;
            const long at = entry(c.demeIndex);
            if (row32)
                storeCount(row32[at], static_cast<int32_t>(value));
            else if (row16)
                storeCount(row16[at], static_cast<int16_t>(static_cast<uint16_t>(value)));
        }
        // Whether the row keeps the count as it is (a row in 16 bits keeps
        // at most LargestShortCount).
        bool keeps(long long value) const {
            return row16 == nullptr || (value >= -32768 && value <= LargestShortCount);
        }
        // The count of the history at demeIndex k; 0 outside the store.
        int get(long k) const {
            if (k < 0 || static_cast<unsigned long>(k) >= columns) return 0;
            return row32 ? row32[entry(k)] : row16 ? row16[entry(k)] : 0;
        }

    private:
        friend class StateDB;
        long entry(long k) const {
            if constexpr (Strided)
                return k * step;
            else
                return k;
        }
        struct Adjacent {};
        int32_t* row32 = nullptr;
        int16_t* row16 = nullptr;
        unsigned long columns = 0;
        // Entries from one history's count to the next one's (strided rows
        // only).
        [[no_unique_address]] std::conditional_t<Strided, long, Adjacent> step{};
    };
    using SeriesRow = BasicRow<true>;
    // The sizes of a layer, or the moves between two layers, at a
    // generation.
    using CountRow = BasicRow<false>;

    explicit StateDB(World* world);
    StateDB(World* world, int rows, int cols);
    StateDB(const StateDB&) = delete;
    StateDB& operator=(const StateDB&) = delete;

    World* world;
    // Owning; limit 1000, growth step 500.
    MY_TIArrayAsVector<StateOfDemes> histories;
    int numRows = 0, numCols = 0;

    // A history for each cell, in their order, their layers and series made
    // together (the histories array then does not own them); a cell's
    // demeIndex becomes its place and its history that history. False, with
    // no history and the cells' histories null, when they cannot be had.
    bool makeHistories(const std::vector<cell*>& cells);
    // No history any more (their cells keep their pointers: the caller
    // clears them).
    void dropHistories();

    // The history at demeIndex k.
    StateOfDemes* operator[](long k) const { return histories[k]; }
    long count() const { return histories.count(); }

    // Allocates every series of every history for generations + 1 entries,
    // in 16 bits when AllowShortIntForNumberOfIndividuals is 1 in
    // GlobalSettings. A layer's four immigrant series share one block: a
    // generation's row holds every history's four counts side by side (the
    // history at index k from 4k on), so that the backward walk reads a
    // cell's immigrants of a generation from one cache line. The sizes of a
    // layer, and each pair of layers, have a block of one count per history
    // and generation, which the forward loop writes in one sweep. False,
    // with the series' log line and no series left, when a block cannot be
    // had.
    bool allocateStateStores(const int& generations);

    // What c sent to each neighbour, as that neighbour's immigrants from c's
    // side; a missing neighbour is skipped.
    void recordEmigrants(const int& generation, cell* c, const int& layer, const int& toNorth, const int& toSouth,
                         const int& toEast, const int& toWest) {
        const ImmigrantRow& at = immigrantRow(layer, generation);
        if (at.row32)
            at.put(at.row32, *c, toNorth, toSouth, toEast, toWest);
        else if (at.row16)
            at.put(at.row16, *c, toNorth, toSouth, toEast, toWest);
    }
    // The row of a series of a layer at a generation.
    SeriesRow row(Series series, int layer, int generation) const;
    // The row of a layer's sizes at a generation, as the forward loop
    // writes it.
    CountRow sizes(int layer, int generation) const;
    // Appends (source, count) to target's long-distance list of that
    // generation and layer; during a pass (see Pass), at the pass's end.
    void recordMigrantPair(const int& generation, cell* source, cell* target, const int& count, const int& layer) {
        if (passing)
            pendingPairs.push_back({target->demeIndex, layer, generation, count, source});
        else
            recordMigrantPairNow(generation, source, target, count, layer);
    }
    // While one lives, the pairs recorded wait; finish() enters them into
    // their lists target by target in the store's order, each target's in
    // the order recorded: the lists end as if recorded at once, and a pass
    // that sends far reaches each history once, in order. A pass left
    // unfinished (by an exception) drops its pairs.
    class Pass {
    public:
        explicit Pass(StateDB& store) : store(store) { store.passing = true; }
        ~Pass() { store.endPass(false); }
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        void finish() { store.endPass(true); }

    private:
        StateDB& store;
    };
    void setMigrBetweenDemes(const int& generation, cell* c, const int& i, const int& j, const int& count);
    // What passed inside c at a generation from the first layer to the
    // second and back, as setMigrBetweenDemes stores it; nothing with one
    // layer.
    void recordMixing(const int& generation, const cell& c, const int& toSecond, const int& toFirst) {
        if (mixingRows.generation != generation) refreshMixingRows(generation);
        if (!mixingRows.toSecond.keeps(toSecond)) refuseShortMixing(c, 0, toSecond);
        if (!mixingRows.toFirst.keeps(toFirst)) refuseShortMixing(c, 1, toFirst);
        mixingRows.toSecond.set(c, toSecond);
        mixingRows.toFirst.set(c, toFirst);
    }
    // Empties every history's long-distance lists and zeroes its
    // between-layer series: what a run records of moves, before a further
    // run records its own.
    void forgetMoves();
    // False when no history of the store holds a long-distance pair: a
    // backward walk then need not look its lists up.
    bool holdsLongDistancePairs() const { return longDistancePairs != 0; }

private:
    [[noreturn, gnu::cold]] static void refuseShortMixing(const cell& c, int from, int count);
    [[noreturn, gnu::cold]] static void refuseShortEmigrants(const cell& c, int layer, int slot, int count);
    void recordMigrantPairNow(int generation, cell* source, cell* target, int count, int layer);
    void endPass(bool record);
    struct PendingPair {
        int target, layer, generation, count;
        cell* source;
    };
    bool passing = false;
    // Pairs entered into the histories' lists since they were last emptied.
    long longDistancePairs = 0;
    std::vector<PendingPair> pendingPairs, sortedPairs;
    std::vector<long> pairsBefore;

    // The immigrant counts of the layer and generation recordEmigrants wrote
    // last (every cell of a pass writes the same row): the history at
    // demeIndex k has its four from entry 4k on, north, south, east, west.
    // Null rows when the store holds no such layer or generation.
    struct ImmigrantRow {
        int layer = -1, generation = -1;
        int32_t* row32 = nullptr;
        int16_t* row16 = nullptr;
        unsigned long columns = 0;

        // c's emigrants into its neighbours' slots, each slot found from
        // the neighbour itself; one test of the count width for all four.
        // In 16 bits a count beyond them is refused before any is stored.
        template <class Count>
        void put(Count* row, const cell& c, int toNorth, int toSouth, int toEast, int toWest) const {
            if constexpr (sizeof(Count) == 2) {
                check(c, c.north, FromSouth, toNorth);
                check(c, c.south, FromNorth, toSouth);
                check(c, c.east, FromWest, toEast);
                check(c, c.west, FromEast, toWest);
            }
            putOne(row, c.north, FromSouth, toNorth);
            putOne(row, c.south, FromNorth, toSouth);
            putOne(row, c.east, FromWest, toEast);
            putOne(row, c.west, FromEast, toWest);
        }
        bool holds(const cell* to) const {
            return to && to->history && static_cast<unsigned long>(to->demeIndex) < columns;
        }
        void check(const cell& c, const cell* to, int slot, int value) const {
            if (holds(to) && (value > LargestShortCount || value < -32768)) refuseShortEmigrants(c, layer, slot, value);
        }
        template <class Count>
        void putOne(Count* row, const cell* to, int slot, int value) const {
            if (holds(to)) storeCount(row[4 * static_cast<long>(to->demeIndex) + slot], static_cast<Count>(value));
        }
    };
    const ImmigrantRow& immigrantRow(int layer, int generation) {
        if (lastRows.layer != layer || lastRows.generation != generation) refreshImmigrantRow(layer, generation);
        return lastRows;
    }
    void refreshImmigrantRow(int layer, int generation);
    ImmigrantRow lastRows;
    struct MixingRows {
        int generation = -1;
        CountRow toSecond, toFirst;
    };
    void refreshMixingRows(int generation);
    MixingRows mixingRows;
    // The row of the between-layer series of (i, j) at a generation.
    CountRow betweenRow(int i, int j, int generation) const;
    // The counts of a generation in a block: from entry `first`, one count
    // every `step` entries.
    template <bool Strided>
    BasicRow<Strided> blockRow(int block, long first, long step) const;

    // The blocks the series are columns of, `length` generations each: two
    // per layer (its immigrants, rows of 4 x `columns` counts; its sizes,
    // rows of `columns` counts), then one per pair of layers.
    // A small block is aligned to `alignment`; a large one is `mapped`
    // bytes mapped from the system, on large pages where the system has
    // them.
    struct BlockFree {
        std::size_t alignment = 64;
        std::size_t mapped = 0;
        void operator()(void* block) const;
    };
    template <class Count>
    using Block = std::unique_ptr<Count[], BlockFree>;
    std::vector<Block<int32_t>> blocks32;
    std::vector<Block<int16_t>> blocks16;

    long columns = 0;
    int length = 0;
    int layersStored = 0;

    // What makeHistories made, which the histories array points into.
    Slab<StatesOfCell> madeLayers;
    Slab<TimeStoFull> madeBetween;
    Slab<StateOfDemes> madeHistories;
};

}  // namespace tarnwick

#endif
