#ifndef OMBRECALC_EM_DRIVER_H
#define OMBRECALC_EM_DRIVER_H

#include <vector>

namespace ombrecalc {

// The zipper EM estimates the haplotype frequencies on a growing set of
// loci: the first w loci of an order, then the first 2w, ..., each estimate
// constrained by the previous one. The window size is taken within 1 .. L;
// ⌊L / w⌋ windows are made, so loci beyond the last full window enter none.
int zipper_width(int requested, int numLoci);
int zipper_window_count(int numLoci, int width);
// Orders of the loci to try: the requested number, or one (the loci's own
// order) for 0 or a negative number.
int zipper_order_count(int requested);
// The loci's own order, or, when shuffled, a random order drawn from the
// run's generator (i from L - 1 down to 1 swaps with ⌊i u⌋).
std::vector<int> zipper_order(int numLoci, bool shuffled);
// The mask, by locus number (maskSize entries), of the loci window v covers:
// the first (v + 1) w loci of the order.
std::vector<int> zipper_window_mask(const std::vector<int>& order, int width, int window, int maskSize);

}  // namespace ombrecalc

#endif
