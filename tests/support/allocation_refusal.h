#ifndef TEST_SUPPORT_ALLOCATION_REFUSAL_H
#define TEST_SUPPORT_ALLOCATION_REFUSAL_H

// Allocation failures on demand. A test program that calls
// failNothrowAllocation links allocation_refusal.cpp of the test-support
// library, whose nothrow forms of operator new then stand in for the
// standard ones in the whole program: the n-th of them after the call gives
// null. Programs that never call it keep the standard forms.

namespace test_support {

// Makes the n-th following allocation by nothrow new fail (0: none).
void failNothrowAllocation(long n);

}  // namespace test_support

#endif
