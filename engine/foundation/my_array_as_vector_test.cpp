/*
 * Tests the growable arrays of values, of owned pointers and of sorted owned pointers: their
 * growth, access, ownership and sorting, and their state after slots are refused. Tracked counts
 * its living objects; the PointerArrays fixture zeroes that count before a test and expects zero
 * after it, when the test's own arrays are gone, so a leaked element shows. values() turns a
 * pointer array into plain numbers for comparison. The random tests use fixed seeds, so a failing
 * run can be repeated.
 */
#include "foundation/my_array_as_vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/my_string.h"

namespace ombrecalc {

namespace {

// An element that counts how many of its kind are alive.
struct Tracked {
    // One counter for the whole program, which is why the fixture resets it before each test.
    static int alive;
    int value = 0;
    Tracked() { ++alive; }
    explicit Tracked(int v) : value(v) { ++alive; }
    Tracked(const Tracked& other) : value(other.value) { ++alive; }
    // Assignment makes no new object, so the default one is right and leaves the count alone; the
    // copy constructor above has to raise it.
    Tracked& operator=(const Tracked&) = default;
    ~Tracked() { --alive; }
    bool operator==(const Tracked& other) const { return value == other.value; }
    bool operator<(const Tracked& other) const { return value < other.value; }
};
int Tracked::alive = 0;

class PointerArrays : public ::testing::Test {
protected:
    void SetUp() override { Tracked::alive = 0; }
    void TearDown() override { EXPECT_EQ(Tracked::alive, 0) << "elements leaked or deleted twice"; }
};

// A frequency record whose order puts the larger frequency first.
struct Frequency {
    double frequency;
    int tag;
    // Reversed on purpose: an ascending sort by this operator lists frequencies from high to low.
    bool operator<(const Frequency& other) const { return frequency > other.frequency; }
};

// Equal keys with a tag telling them apart.
struct Keyed {
    int key = 0;
    char tag = ' ';
    bool operator<(const Keyed& other) const { return key < other.key; }
};

template <class A>
std::vector<int> values(const A& array) {
    std::vector<int> v;
    // An empty slot shows as -1, so elements in these tests hold values from 0 up.
    for (long i = 0; i < array.count(); ++i) v.push_back(array[i] == nullptr ? -1 : array[i]->value);
    return v;
}

TEST(ValueArray, CapacityAndGrowthSteps) {
    // The first argument is the highest index, not the size: 0 gives one slot.
    MY_TArrayAsVector<double> single(0, 3);
    EXPECT_EQ(single.capacity(), 1);
    EXPECT_EQ(single.Add(1.5), 1);
    EXPECT_EQ(single.Add(2.5), 2);
    EXPECT_EQ(single.capacity(), 4);  // 1 + growth step
    EXPECT_EQ(single[0], 1.5);
    EXPECT_EQ(single[1], 2.5);
    // The third and fourth elements fill the four slots; the fifth makes the array grow to 4 + 3 =
    // 7.
    for (double v : {3.0, 4.0, 5.0}) single.Add(v);
    EXPECT_EQ(single.capacity(), 7);
    EXPECT_EQ(single.count(), 5);

    MY_TArrayAsVector<int> standard;
    EXPECT_EQ(standard.capacity(), 11);
    EXPECT_EQ(standard.delta(), 10);
    for (int i = 0; i < 12; ++i) standard.Add(i);
    EXPECT_EQ(standard.capacity(), 21);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(standard[i], i);
}

TEST(ValueArray, FixedArrayRefusesToGrow) {
    MY_TArrayAsVector<int> fixed(1, 0);
    EXPECT_EQ(fixed.Add(7), 1);
    EXPECT_EQ(fixed.Add(8), 2);
    // With a growth step of 0 a full array cannot grow. A successful Add answers at least 1, so 0
    // can only mean refusal.
    EXPECT_EQ(fixed.Add(9), 0);
    EXPECT_EQ(fixed.count(), 2);
    EXPECT_EQ(fixed.capacity(), 2);
    EXPECT_EQ(fixed[1], 8);
}

TEST(ValueArray, SlotsThatCannotBeHadStartEmpty) {
    // Asks for LONG_MAX slots, which passes the limit on the byte size of an array of doubles, so
    // it is refused without trying to allocate. The constructor reports nothing; capacity 0 is the
    // only sign.
    MY_TArrayAsVector<double> huge(LONG_MAX - 1, 4);
    EXPECT_EQ(huge.capacity(), 0);
    EXPECT_EQ(huge.Add(1.0), 1);  // the first Add gets growth-step slots
    EXPECT_EQ(huge.capacity(), 4);
    MY_TArrayAsVector<double> negative(-5, 2);
    EXPECT_EQ(negative.capacity(), 0);
}

TEST(ValueArray, AddingOwnElementWhileGrowing) {
    // One slot and a step of 1 make both later Adds reallocate. Add copies the value into the new
    // buffer before it moves the old slots; the other way round, names[0] could already be moved
    // from when it is read.
    MY_TArrayAsVector<my_string> names(0, 1);
    names.Add(my_string("first"));
    names.Add(names[0]);  // the source slot goes away with the old buffer
    names.Add(names[1]);
    EXPECT_EQ(names.count(), 3);
    for (long i = 0; i < 3; ++i) EXPECT_TRUE(names[i] == "first");
}

TEST(ValueArray, ResizeReallocateFlush) {
    MY_TArrayAsVector<my_string> a(2, 10);
    a.Add(my_string("x"));
    a.Add(my_string("y"));
    EXPECT_EQ(a.Resize(8), 8);
    EXPECT_EQ(a.capacity(), 8);
    EXPECT_EQ(a.count(), 2);
    EXPECT_TRUE(a[1] == "y");
    EXPECT_TRUE(a[7].is_null());  // new slots hold default-made values
    // A refused Resize answers 0 and keeps the old slots, count and elements.
    EXPECT_EQ(a.Resize(-1), 0);
    EXPECT_EQ(a.capacity(), 8);
    EXPECT_TRUE(a[0] == "x");

    // Only the count goes back to 0; the slots and what they hold stay until overwritten.
    a.Flush();
    EXPECT_EQ(a.count(), 0);
    EXPECT_EQ(a.capacity(), 8);

    MY_TArrayAsVector<int> b(5, 5);
    b.Add(1);
    b.Reallocate(3);
    EXPECT_EQ(b.capacity(), 3);  // exactly n, not n + 1
    EXPECT_EQ(b.count(), 0);
    // Zero slots are a valid request, not a failure. The growth step of 5 outlives Reallocate, so
    // the next Add can still grow the array.
    b.Reallocate(0);
    EXPECT_EQ(b.capacity(), 0);
    EXPECT_EQ(b.Add(4), 1);
}

TEST(ValueArrayDeath, ReallocateThatCannotAllocateEndsLoudly) {
    MY_TArrayAsVector<int> a(3, 3);
    // The statement runs in a child process, so its exit does not end the test program. The size
    // -1 is refused before any memory is asked for, which makes the outcome the same on every
    // machine.
    EXPECT_EXIT(a.Reallocate(-1), ::testing::ExitedWithCode(1), "not enough memory in MY_TArrayAsVector::Reallocate");
}

TEST(ValueArray, QuickSort) {
    struct Case {
        std::vector<double> in, expected;
    };
    for (const Case& c : {Case{{3, 1, 2, 1}, {1, 1, 2, 3}}, Case{{}, {}}, Case{{5}, {5}}, Case{{2, 1}, {1, 2}},
                          Case{{1, 2}, {1, 2}}, Case{{2, 2, 2}, {2, 2, 2}}, Case{{9, 8, 7, 6, 5}, {5, 6, 7, 8, 9}}}) {
        // Passing the size as the highest index leaves one unused slot holding 0. A sort that ran
        // over the capacity instead of the count would bring that 0 to the front.
        MY_TArrayAsVector<double> a(static_cast<long>(c.in.size()), 1);
        for (double v : c.in) a.Add(v);
        a.quickSortArray();
        std::vector<double> out;
        for (long i = 0; i < a.count(); ++i) out.push_back(a[i]);
        EXPECT_EQ(out, c.expected);
    }

    // A thousand draws from 51 values force many equal elements, which the short cases above
    // hardly cover.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pick(0, 50);
    MY_TArrayAsVector<int> many(1000, 10);
    std::vector<int> reference;
    for (int i = 0; i < 1000; ++i) {
        int v = pick(rng);
        many.Add(v);
        reference.push_back(v);
    }
    many.quickSortArray();
    std::sort(reference.begin(), reference.end());
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(many[i], reference[i]) << i;
}

TEST(ValueArray, SortPutsTheFirstSmallestInFront) {
    MY_TArrayAsVector<Keyed> a(4, 1);
    for (Keyed k : {Keyed{3, 'a'}, Keyed{1, 'b'}, Keyed{2, 'c'}, Keyed{1, 'd'}}) a.Add(k);
    // 'b' at index 1 is the first of the two smallest and is swapped into slot 0. The heap sort of
    // the remaining slots does not keep the order of equal elements, so only keys are compared
    // there.
    a.quickSortArray();
    EXPECT_EQ(a[0].tag, 'b');
    EXPECT_EQ(a[1].key, 1);
    EXPECT_EQ(a[2].key, 2);
    EXPECT_EQ(a[3].key, 3);
}

TEST(ValueArray, HeapsortWorksOnSlotsOneToN) {
    MY_TArrayAsVector<int> a(5, 1);
    for (int v : {99, 4, 2, 5, 1, 3}) a.Add(v);
    // Slot 0 lies outside the sorted range although its address is passed: n = 5 means slots 1 to
    // 5. The 99 is the largest value, so it would move to the end if it were included.
    a.heapsort(5, &a[0]);
    EXPECT_EQ(a[0], 99);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(a[i], i);
}

TEST_F(PointerArrays, AddGrowsAndFindAnswersTheFirstMatch) {
    MY_TIArrayAsVector<Tracked> a(1, 2);
    EXPECT_EQ(a.capacity(), 2);
    Tracked probe(5);
    // The number is written out here and the constant used below, which ties not_found to this
    // very value.
    EXPECT_EQ(a.Find(&probe), 2147483647);
    EXPECT_EQ(a.Add(new Tracked(1)), 1);
    EXPECT_EQ(a.Add(new Tracked(5)), 2);
    EXPECT_EQ(a.Add(new Tracked(5)), 3);
    EXPECT_EQ(a.capacity(), 4);
    // Find compares the elements, not their addresses, so a separate probe of value 5 matches, and
    // the earlier of the two fives is answered.
    EXPECT_EQ(a.Find(&probe), 1);
    Tracked absent(8);
    EXPECT_EQ(a.Find(&absent), MY_TIArrayAsVector<Tracked>::not_found);
}

TEST_F(PointerArrays, ReserveMakesRoomKeepingTheElements) {
    MY_TIArrayAsVector<Tracked> a(0, 1);
    a.Add(new Tracked(1));
    EXPECT_TRUE(a.Reserve(8));
    EXPECT_EQ(a.capacity(), 8);
    EXPECT_TRUE(a.Reserve(3));  // never shrinks
    EXPECT_EQ(a.capacity(), 8);
    for (int v : {2, 3}) a.Add(new Tracked(v));
    EXPECT_EQ(values(a), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(a.delta(), 1);
    // So many pointers pass the largest possible array size; the refusal leaves the array as it
    // was.
    EXPECT_FALSE(a.Reserve(PTRDIFF_MAX));
    EXPECT_EQ(a.capacity(), 8);
}

TEST_F(PointerArrays, RemoveDeletesOwnedElements) {
    MY_TIArrayAsVector<Tracked> a(5, 5);
    for (int v : {1, 2, 3}) a.Add(new Tracked(v));
    // This is not_found, which Remove ignores, so the answer of Find can be handed straight to it.
    a.Remove(2147483647);
    EXPECT_EQ(values(a), (std::vector<int>{1, 2, 3}));
    a.Remove(7);  // beyond the elements: nothing
    a.Remove(-1);
    EXPECT_EQ(a.count(), 3);
    a.Remove(0);
    EXPECT_EQ(values(a), (std::vector<int>{2, 3}));
    EXPECT_EQ(Tracked::alive, 2);
    // The elements behind a removed one move down, so index 1 now means the 3.
    a.Remove(1);
    EXPECT_EQ(values(a), (std::vector<int>{2}));
    EXPECT_EQ(Tracked::alive, 1);
}

TEST_F(PointerArrays, ElementAccessOutOfRange) {
    MY_TIArrayAsVector<Tracked> a(3, 2);  // 4 slots
    a.Add(new Tracked(1));
    a[1] = new Tracked(2);  // at the count: appends there
    EXPECT_EQ(a.count(), 2);
    a[3] = new Tracked(4);  // beyond the count: slot 2 becomes counted, empty
    EXPECT_EQ(a.count(), 4);
    EXPECT_EQ(values(a), (std::vector<int>{1, 2, -1, 4}));

    Tracked outside(9);
    // Each index outside the slots reaches the same spare pointer, which is why -1 below reads
    // back what 9 stored. The array never deletes it, so the address of a local object may stand
    // there.
    a[4 + 5] = &outside;  // beyond the slots: the spare slot
    EXPECT_EQ(a.count(), 4);
    EXPECT_EQ(a.capacity(), 4);
    EXPECT_EQ(a[-1], &outside);
    // Read-only access beyond the count also answers the spare pointer, so it must be null again
    // for the check of view[4].
    a[9] = nullptr;

    const MY_TIArrayAsVector<Tracked>& view = a;
    EXPECT_EQ(view[3]->value, 4);
    EXPECT_EQ(view[4], nullptr);
    a.Remove(3);
    EXPECT_EQ(view[3], nullptr);  // read-only access never counts slots
    EXPECT_EQ(a.count(), 3);
}

TEST_F(PointerArrays, FlushAndOwnership) {
    Tracked kept[3] = {Tracked(1), Tracked(2), Tracked(3)};
    {
        MY_TIArrayAsVector<Tracked> listing(5, 5);
        // Has to come before Flush, Remove or the destructor, which would otherwise delete the
        // objects of kept, and those were not made with new.
        listing.set_owns(false);
        for (Tracked& t : kept) listing.Add(&t);
        listing.Flush();
        EXPECT_EQ(listing.count(), 0);
        EXPECT_EQ(listing.capacity(), 6);
        for (Tracked& t : kept) listing.Add(&t);
        listing.Remove(0);
    }  // deletes nothing when destroyed
    EXPECT_EQ(Tracked::alive, 3);

    MY_TIArrayAsVector<Tracked> owning(5, 5);
    for (int v : {1, 2, 3}) owning.Add(new Tracked(v));
    // Three in kept and three that owning holds.
    EXPECT_EQ(Tracked::alive, 6);
    owning.Flush();
    EXPECT_EQ(Tracked::alive, 3);
    EXPECT_EQ(owning.count(), 0);
    EXPECT_EQ(owning.capacity(), 6);
}

// Slot by slot, as a fill that takes runs would, keeping `made` up to date.
template <class Make>
auto one_by_one(long n, Make make) {
    return [n, make](Tracked** slots, long& made) {
        // made goes up only after the slot is written, so when make throws it equals the number of
        // finished slots, as RenewWritten needs for its cleanup.
        for (; made < n; ++made) slots[made] = make(made);
    };
}

TEST_F(PointerArrays, RenewWrittenHoldsTheWrittenElementsAndEmptySlotsBehind) {
    Tracked a(1), b(2), c(3);
    Tracked* made[] = {&a, &b, &c};
    MY_TIArrayAsVector<Tracked> listing(1, 1);
    listing.set_owns(false);
    listing.Add(&c);
    ASSERT_TRUE(listing.RenewWritten(5, 4, 3, one_by_one(3, [&](long i) { return made[i]; })));
    EXPECT_EQ(listing.count(), 3);
    EXPECT_EQ(listing.capacity(), 5);
    EXPECT_EQ(listing.delta(), 4);
    for (long i = 0; i < 3; ++i) EXPECT_EQ(listing[i], made[i]);
    // Writable access raises the count up to the index asked for, here from 3 to 5, so the count
    // had to be checked earlier.
    EXPECT_EQ(listing[4], nullptr);  // counts slot 4 and the one before it, both empty
    EXPECT_EQ(listing[3], nullptr);

    // A write that throws leaves the elements made so far, the rest empty.
    auto throws_at_2 = [&](long i) {
        if (i == 2) throw std::runtime_error("fill");
        return made[i];
    };
    // The throw at index 2 leaves made at 2: slots 0 and 1 stay counted, slots 2 and 3 are set to
    // null, and the exception goes on to the caller.
    EXPECT_THROW(listing.RenewWritten(4, 2, 4, one_by_one(4, throws_at_2)), std::runtime_error);
    EXPECT_EQ(listing.count(), 2);
    EXPECT_EQ(listing[1], &b);
    EXPECT_EQ(listing[2], nullptr);
    EXPECT_EQ(listing[3], nullptr);

    // The old contents are dropped before the size is checked, so a refusal leaves an empty array
    // without slots, not the previous one.
    EXPECT_FALSE(listing.RenewWritten(2, 2, 3, one_by_one(3, [&](long i) { return made[i]; })));  // more than the room
    EXPECT_EQ(listing.count(), 0);
    EXPECT_EQ(listing.capacity(), 0);

    // An owning array deletes the elements it held.
    MY_TIArrayAsVector<Tracked> owning(1, 1);
    owning.Add(new Tracked(7));
    // a, b, c and the 7 make four; the 7 is deleted and the 8 is made, so the number is the same
    // afterwards.
    const int before = Tracked::alive;
    ASSERT_TRUE(owning.RenewWritten(2, 1, 1, one_by_one(1, [](long) { return new Tracked(8); })));
    EXPECT_EQ(Tracked::alive, before);
    EXPECT_EQ(owning[0]->value, 8);
}

TEST_F(PointerArrays, RenewEmptiesAndGivesFreshSlots) {
    MY_TIArrayAsVector<Tracked> owning(1, 1);
    for (int v : {1, 2, 3}) owning.Add(new Tracked(v));
    Tracked outside(9);
    owning[10] = &outside;  // the spare slot
    ASSERT_TRUE(owning.Renew(6, 4));
    EXPECT_EQ(Tracked::alive, 1);  // the owned elements went
    EXPECT_EQ(owning.count(), 0);
    EXPECT_EQ(owning.capacity(), 6);
    EXPECT_EQ(owning.delta(), 4);
    // Index 10 is read through a const reference to see that Renew has also cleared the spare
    // pointer.
    const MY_TIArrayAsVector<Tracked>& view = owning;
    EXPECT_EQ(view[10], nullptr);
    for (long i = 0; i < 6; ++i) EXPECT_EQ(owning[i], nullptr);  // counts them, all empty
    EXPECT_EQ(owning.count(), 6);

    Tracked kept(5);
    MY_TIArrayAsVector<Tracked> listing(3, 2);
    listing.set_owns(false);
    listing.Add(&kept);
    // No slots at all counts as success; the growth step of 2 then gives the next Add its room.
    ASSERT_TRUE(listing.Renew(0, 2));
    EXPECT_EQ(listing.capacity(), 0);
    EXPECT_EQ(listing.Add(&kept), 1);  // grows from no slots at all
    EXPECT_EQ(listing.capacity(), 2);
    EXPECT_FALSE(listing.Renew(PTRDIFF_MAX, 2));
    EXPECT_EQ(listing.capacity(), 0);
    // Only outside and kept are left: owning counts six empty slots.
    EXPECT_EQ(Tracked::alive, 2);
}

TEST_F(PointerArrays, DeepAndShallowAssignment) {
    // Made with new so that it can be deleted before the copies are looked at.
    auto* other = new MY_TIArrayAsVector<Tracked>(4, 3);
    for (int v : {7, 8, 9}) other->Add(new Tracked(v));

    MY_TIArrayAsVector<Tracked> deep(1, 1);
    deep.Add(new Tracked(1));
    deep = *other;
    EXPECT_EQ(deep.count(), 3);
    EXPECT_EQ(deep.capacity(), 5);
    EXPECT_EQ(deep.delta(), 3);
    EXPECT_EQ(Tracked::alive, 6);  // the old element went, three copies came
    for (long i = 0; i < 3; ++i) EXPECT_NE(deep[i], (*other)[i]);

    MY_TIArrayAsVector<Tracked> shallow(1, 1);
    // Assignment does not copy the ownership flag; the target's own flag chooses between copying
    // elements and copying pointers. If shallow owned, it would make copies like deep.
    shallow.set_owns(false);
    shallow = *other;
    for (long i = 0; i < 3; ++i) EXPECT_EQ(shallow[i], (*other)[i]);

    // The pointers in shallow now lead to deleted elements, so it may only be destroyed from here
    // on, which for a listing array touches none of them.
    delete other;
    EXPECT_EQ(values(deep), (std::vector<int>{7, 8, 9}));
    EXPECT_EQ(Tracked::alive, 3);

    // Without the test for the same object, the assignment would delete its elements before
    // copying them.
    deep = deep;  // assigning an array to itself keeps it
    EXPECT_EQ(values(deep), (std::vector<int>{7, 8, 9}));
}

// An array starting in slots its owner keeps.
struct FirstSlots {
    Tracked* first[3];
};
// FirstSlots must stay the first base: bases are built in order and destroyed in reverse, so the
// slots exist before the array writes nulls into them and until it is gone.
class LocalArray : private FirstSlots, public MY_TIArrayAsVector<Tracked> {
public:
    // The room of 3 must match the length of first, since the constructor clears that many slots.
    LocalArray() : MY_TIArrayAsVector<Tracked>(first, 3, 2) {}
    bool in_own_slots() const { return data() == first; }
};

// Each operation on an array in its owner's slots against the same on a
// heap array, with random steps: same elements, every owned element deleted
// once, the own slots never freed (the sanitizer build checks that).
TEST_F(PointerArrays, ArrayInItsOwnersSlotsActsAsAHeapArray) {
    EXPECT_TRUE(LocalArray().in_own_slots());
    EXPECT_EQ(LocalArray().capacity(), 3);
    std::mt19937 rng(11);
    for (int round = 0; round < 200; ++round) {
        {
            LocalArray local;
            // Highest index 2 and step 2 give the same three slots and growth as the local array.
            MY_TIArrayAsVector<Tracked> heap(2, 2);
            for (int step = 0; step < 12; ++step) {
                const int v = static_cast<int>(rng() % 100);
                switch (rng() % 8) {
                    case 0: {
                        // May be 3 or lie past the current count; both arrays must then ignore it.
                        const long i = static_cast<long>(rng() % 4);
                        local.Remove(i);
                        heap.Remove(i);
                        break;
                    }
                    case 1:
                        local.Flush();
                        heap.Flush();
                        break;
                    case 2:
                        // The two capacities may part ways here, so the comparison below looks at
                        // the elements only.
                        EXPECT_TRUE(local.Reserve(static_cast<long>(rng() % 8)) && heap.Reserve(8));
                        break;
                    case 3: {
                        const long room = 1 + static_cast<long>(rng() % 5);
                        EXPECT_TRUE(local.Renew(room, 2));
                        EXPECT_TRUE(heap.Renew(room, 2));
                        break;
                    }
                    case 4: {
                        MY_TIArrayAsVector<Tracked> source(1, 1);
                        for (int k = static_cast<int>(rng() % 5); k > 0; --k) source.Add(new Tracked(v + k));
                        // The cast selects the base class's assignment, since source is not a
                        // LocalArray. Both targets own, so each gets copies, and source deletes
                        // its own elements at the end of the block.
                        static_cast<MY_TIArrayAsVector<Tracked>&>(local) = source;
                        heap = source;
                        break;
                    }
                    // Three of the eight draws end here, so adding is the commonest step and the
                    // arrays often outgrow three slots.
                    default:
                        local.Add(new Tracked(v));
                        heap.Add(new Tracked(v));
                }
                ASSERT_EQ(values(local), values(heap)) << "round " << round << " step " << step;
                // Checked in one direction only: after a Reserve or a Renew even a short array may
                // be on the heap.
                if (local.count() > 3) {
                    EXPECT_FALSE(local.in_own_slots());
                }
            }
        }
        // Both arrays are gone at the end of the inner block, so a leak is reported with the round
        // that caused it.
        ASSERT_EQ(Tracked::alive, 0) << "round " << round;
    }
}

TEST_F(PointerArrays, QuickSortOrdersTheElements) {
    MY_TIArrayAsVector<Tracked> a(10, 10);
    for (int v : {3, 1, 2, 1, 9, 0}) a.Add(new Tracked(v));
    a.quickSortArray();
    EXPECT_EQ(values(a), (std::vector<int>{0, 1, 1, 2, 3, 9}));

    MY_TIArrayAsVector<Tracked> withGap(5, 5);
    // Writing slot 0 and then slot 2 makes the count 3. The null pointer in slot 1 sorts behind
    // the elements, so 5, null, 4 becomes 4, 5, null.
    withGap[0] = new Tracked(5);
    withGap[2] = new Tracked(4);  // slot 1 counted without an element
    withGap.quickSortArray();
    EXPECT_EQ(values(withGap), (std::vector<int>{4, 5, -1}));
}

TEST(SortedArray, EqualElementsKeepTheirInsertionOrder) {
    MY_TISArrayAsVector<Frequency> table(4, 1);
    // The sorted Add answers a position, not a count. 0.5 goes in front of 0.2, the second 0.2
    // lands behind the first at position 2, and 0.1 goes last.
    EXPECT_EQ(table.Add(new Frequency{0.2, 1}), 0);
    EXPECT_EQ(table.Add(new Frequency{0.5, 2}), 0);
    EXPECT_EQ(table.Add(new Frequency{0.2, 3}), 2);
    EXPECT_EQ(table.Add(new Frequency{0.1, 4}), 3);
    ASSERT_EQ(table.count(), 4);
    std::vector<int> tags;
    for (long i = 0; i < table.count(); ++i) tags.push_back(table[i]->tag);
    EXPECT_EQ(tags, (std::vector<int>{2, 1, 3, 4}));
}

TEST_F(PointerArrays, SortedArrayGrowsAndFlushesBackToItsFirstCapacity) {
    MY_TISArrayAsVector<Tracked> s(1, 3);  // 2 slots
    std::mt19937 rng(3);
    std::vector<int> reference;
    for (int i = 0; i < 40; ++i) {
        int v = static_cast<int>(rng() % 20);
        s.Add(new Tracked(v));
        reference.push_back(v);
    }
    std::sort(reference.begin(), reference.end());
    EXPECT_EQ(values(s), reference);
    // Twelve growths reach only 38 slots, so 40 elements need a thirteenth: 2 + 13 * 3 = 41.
    EXPECT_EQ(s.capacity(), 41);  // 2, then steps of 3
    s.Remove(0);
    EXPECT_EQ(Tracked::alive, 39);
    s.Flush();
    EXPECT_EQ(Tracked::alive, 0);
    EXPECT_EQ(s.count(), 0);
    EXPECT_EQ(s.capacity(), 2);
}

TEST_F(PointerArrays, SortedArrayWithoutGrowthStep) {
    MY_TISArrayAsVector<Tracked> s(1, 0);
    // A local object, because a refused pointer stays with the caller. Its value 0 would sort to
    // the front if it were stored.
    Tracked third(0);
    EXPECT_EQ(s.Add(new Tracked(2)), 0);
    EXPECT_EQ(s.Add(new Tracked(1)), 0);
    // The same 0 also answered the two successful Adds at the front, so only the elements or the
    // count show that this one was refused.
    EXPECT_EQ(s.Add(&third), 0);  // full and unable to grow: not stored
    EXPECT_EQ(values(s), (std::vector<int>{1, 2}));
}

}  // namespace

}  // namespace ombrecalc
