#ifndef OMBRECALC_KEPT_DIVERSITY_H
#define OMBRECALC_KEPT_DIVERSITY_H

namespace ombrecalc {

// Pi and the nucleotide diversity, with their s.d., as the molecular
// diversity section left them. The neutrality sections compute their own
// with the distance and weights of their test; this puts the section's back
// when they end, so that Pi means one thing whatever else the run computes.
template <class Sample>
class KeptDiversity {
public:
    explicit KeptDiversity(Sample& sample)
        : _sample(sample), _pi(sample.meanPairwiseDiff), _piSd(sample.meanPairwiseDiffSd),
          _diversity(sample.meanGeneDiversity), _diversitySd(sample.meanGeneDiversitySd) {}
    ~KeptDiversity() {
        _sample.meanPairwiseDiff = _pi;
        _sample.meanPairwiseDiffSd = _piSd;
        _sample.meanGeneDiversity = _diversity;
        _sample.meanGeneDiversitySd = _diversitySd;
    }
    KeptDiversity(const KeptDiversity&) = delete;
    KeptDiversity& operator=(const KeptDiversity&) = delete;

private:
    Sample& _sample;
    const double _pi, _piSd, _diversity, _diversitySd;
};

}  // namespace ombrecalc

#endif
