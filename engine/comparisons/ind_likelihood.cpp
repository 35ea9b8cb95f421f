#include "comparisons/ind_likelihood.h"

namespace ombrecalc {

IndLikelihood::IndLikelihood(double epsilon, settings& run, Samples& samples)
    : _epsilon(epsilon), _run(run), _samples(samples) {}

void IndLikelihood::run() {}

}  // namespace ombrecalc
