#ifndef OMBRECALC_GENOT_SAMPLE_H
#define OMBRECALC_GENOT_SAMPLE_H

namespace ombrecalc {

// The sample model of the Gibbs estimation of gametic phase. A sample owns
// the one it last estimated with; its individuals and gametes come with the
// Gibbs sampler.
class TGenotSample {};

}  // namespace ombrecalc

#endif
