// The histogram of linked loci of a sample of known haplotypes: for rising
// thresholds y on the minor allele's count, how many of the loci whose minor
// allele has at least y copies each locus is significantly linked with.

#include <algorithm>
#include <fstream>
#include <ostream>
#include <vector>

#include "foundation/tri_mat.h"
#include "run/batch_streams.h"
#include "run/settings.h"
#include "samples/pop_genetics.h"

namespace ombrecalc {

// Counts, for each listed locus and threshold y, its significantly linked partners, then writes
// the counts to a side file and to the shared linkage-disequilibrium stream. init_all_min_allele
// supplies the copy counts; pValues must already be filled and is indexed by position in
// lociIndices, not by locus number. Both outputs read the same tables, whose row 0 stays unused.
void PopGenetics::print_ld_histo(int numLoci, int* lociIndices, TriMat& pValues, settings& run, std::fstream&) {
    const int P = numLoci;
    if (P < 1) return;
    std::vector<int> minor(static_cast<std::size_t>(P), 0);
    init_all_min_allele(P, lociIndices, minor.data());
    int Y = *std::max_element(minor.begin(), minor.end());
    // At most five thresholds are tabulated. Minor counts 7, 3 and 1 give Y = 5 and usable counts
    // 3, 2, 2, 1, 1; if every count is 0, only headings are written.
    if (Y >= 6) Y = 5;
    const double alpha = run.SignificanceLevelLD;

    // Per threshold: the linked counts and the number of usable loci.
    std::vector<std::vector<int>> linked(static_cast<std::size_t>(Y) + 1, std::vector<int>(static_cast<std::size_t>(P), 0));
    std::vector<int> usable(static_cast<std::size_t>(Y) + 1, 0);
    for (int y = 1; y <= Y; ++y) {
        std::vector<int>& c = linked[static_cast<std::size_t>(y)];
        // Only the lower triangle is read, so each pair is met once and is credited to both its
        // loci.
        for (int j = 1; j < P; ++j)
            for (int k = 0; k < j; ++k)
                if (alpha > pValues(j, k) && y <= std::min(minor[static_cast<std::size_t>(j)], minor[static_cast<std::size_t>(k)])) {
                    ++c[static_cast<std::size_t>(j)];
                    ++c[static_cast<std::size_t>(k)];
                }
        for (int l = 0; l < P; ++l)
            if (minor[static_cast<std::size_t>(l)] >= y) ++usable[static_cast<std::size_t>(y)];
    }
    // Tells a locus too rare for this threshold, printed as -1, from a usable one without
    // partners, printed as 0.
    auto usable_at = [&](int y, int l) { return minor[static_cast<std::size_t>(l)] >= y; };

    if (!run.ldHistoFileName.is_null()) {
        std::ofstream side(run.ldHistoFileName.c_str(), std::ios::trunc);
        auto header = [&]() {
            side << "y\\Locus: ";
            for (int l = 0; l < P; ++l) side << "\t" << lociIndices[l];
            side << "\t" << "   No. of Loci" << "\n";
        };
        header();
        for (int y = 1; y <= Y; ++y) {
            side << y;
            for (int l = 0; l < P; ++l) {
                side << "\t";
                if (usable_at(y, l)) side << linked[static_cast<std::size_t>(y)][static_cast<std::size_t>(l)];
                else side << "-1";
            }
            side << "\t" << usable[static_cast<std::size_t>(y)] << "\n";
        }
        side << "\n\n\n";
        header();
        for (int y = 1; y <= Y; ++y) {
            // A locus has at most usable - 1 partners, the divisor of the percentages: 4 partners
            // among 9 usable loci give 4 / 8 * 100 = 50. The floor of 2 keeps the divisor from
            // reaching 0.
            const int U = std::max(usable[static_cast<std::size_t>(y)], 2);
            side << y;
            for (int l = 0; l < P; ++l) {
                side << "\t";
                if (usable_at(y, l))
                    side << linked[static_cast<std::size_t>(y)][static_cast<std::size_t>(l)] / static_cast<double>(U - 1) * 100;
                else
                    side << "-1";
            }
            side << "\t" << U << "\n";
        }
    }

    if (_LINKAGE_DISEQUILIBRIUM_ && ofs_link_dis != nullptr) {
        std::ostream& out = *ofs_link_dis;
        out << "\t\t\t";
        for (int l = 0; l < P; ++l) out << lociIndices[l] << "\t";
        out << "\n";
        for (int y = 1; y <= Y; ++y) {
            out << alpha << "\t" << y << "\t" << usable[static_cast<std::size_t>(y)] << "\t";
            for (int l = 0; l < P; ++l) {
                if (usable_at(y, l)) out << linked[static_cast<std::size_t>(y)][static_cast<std::size_t>(l)] << "\t";
                else out << "-1\t";
            }
            out << "\n";
        }
    }
}

}  // namespace ombrecalc
