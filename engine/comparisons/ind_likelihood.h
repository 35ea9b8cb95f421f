#ifndef OMBRECALC_IND_LIKELIHOOD_H
#define OMBRECALC_IND_LIKELIHOOD_H

namespace ombrecalc {

class Samples;
class settings;

// The genotype assignment test: the likelihood of each individual's
// genotype in each sample of the collection. The test itself comes with the
// population comparisons; this version assigns nothing.
class IndLikelihood {
public:
    IndLikelihood(double epsilon, settings& run, Samples& samples);
    IndLikelihood(const IndLikelihood&) = delete;
    IndLikelihood& operator=(const IndLikelihood&) = delete;

    void run();

private:
    double _epsilon;
    settings& _run;
    Samples& _samples;
};

}  // namespace ombrecalc

#endif
