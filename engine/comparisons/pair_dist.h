#ifndef OMBRECALC_PAIR_DIST_H
#define OMBRECALC_PAIR_DIST_H

// The pairwise comparisons of the samples of an AMOVA: what one call keeps
// for its pairs, and how they are written.

#include <memory>
#include <vector>

#include "foundation/rect_mat.h"
#include "foundation/tri_mat.h"

namespace ombrecalc {

class Population;
class settings;

// The haplotype ids (HaploDef::number) of first's gene copies and then
// second's into genes, each entry of their lists (the gamete list of
// genotypic data, whose individuals' two gene copies are adjacent) as many
// times as its count.
void fill_bipop_vector(Population* first, Population* second, int* genes);

// The matrices of one call over n samples, by population index, all 0 when
// made; the optional ones only when their setting asks for them. Storage
// that cannot be had throws std::bad_alloc.
struct PairMatrices {
    PairMatrices(int n, bool deltaMu, bool divergence);

    int n;
    TriMat fst, va, fstP, fstPSd, piP, corP;
    // R(a, a) PiX of sample a; for a < b, R(a, b) the PiXY of the pair and
    // R(b, a) its value less the mean of both PiX.
    RectMat R;
    std::unique_ptr<TriMat> deltaMu;
    // Divergence times: tau, the marks of the pairs whose solver failed, k,
    // theta0 and the three P values.
    std::unique_ptr<TriMat> tau, notConverged, tauP, k, kP, theta0, theta0P;
};

// The values derived from an FST when they are written: the coancestry
// coefficient -ln(1 - FST), Slatkin's linearized FST / (1 - FST) and M =
// (1 - FST) / (2 FST); 0 below 0, infinite from 1 on (M also at 0).
double coancestry(double fst);
double slatkin_linearized(double fst);
double m_value(double fst);

// The rows of the eight pairwise batch files of one call (when their switch
// is on) and the pairwise vectors of SumStat, each by its own setting. The
// numbers as "%g" writes them, each followed by a tab; one closing line end
// per file. numPerm: the permutations made.
void write_pair_outputs(const settings& s, const PairMatrices& m, long numPerm);

}  // namespace ombrecalc

#endif
