/*
 * Writes pieces of tab-separated rows to a stream the caller supplies, and only the diversity end
 * closes a line. The number formats set here stay on the stream for whatever is written next.
 */
#include "samples/batch_rows.h"

#include <iomanip>

#include "run/settings.h"

namespace ombrecalc {

void write_row_prefix(std::ostream& out, const my_string& sampleName) {
    out << "\"" << settings::input_file << "\"\t\"" << sampleName << "\"\t";
}

void write_distance_columns(std::ostream& out, int distanceMethod, double gammaA) {
    static const char* const labels[] = {"#Diff\t", "JC\t", "K2P\t", "%Diff\t", "TajNei\t", "Tam\t", "TamNei\t"};
    // The range test keeps the index inside the table: 7 or -1 falls back to label 0.
    out << labels[distanceMethod >= 1 && distanceMethod <= 6 ? distanceMethod : 0];
    if (gammaA != 0.0)
        out << gammaA << "\t";
    else
        out << " inf\t";
}

void write_allele_diversity_start(std::ostream& out, double allowedMissingLevel, int polymorphicLoci,
                                  int usableLoci) {
    out << std::setprecision(3) << "none\tnone\tnone\t" << allowedMissingLevel << "\tnone\tnone\tnone\tnone\t"
        << polymorphicLoci << "\tnone\t" << usableLoci << "\t";
}

void write_diversity_end(std::ostream& out, double meanPairwiseDiff, double meanGeneDiversity) {
    // Fixed format keeps trailing zeros, so 2.5 is written as 2.500000.
    out << std::fixed << std::showpoint << std::right << std::setprecision(6) << meanPairwiseDiff << "\t"
        << meanGeneDiversity << "\n";
}

}  // namespace ombrecalc
