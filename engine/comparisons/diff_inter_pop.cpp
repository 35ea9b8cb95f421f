#include "comparisons/diff_inter_pop.h"

namespace ombrecalc {

DiffInterPop::DiffInterPop(settings& run, Samples& samples, int) : _run(run), _samples(samples) {}

int DiffInterPop::make_all_tests() { return 1; }

}  // namespace ombrecalc
