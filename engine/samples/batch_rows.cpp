#include "samples/batch_rows.h"

#include "run/settings.h"

namespace ombrecalc {

void write_row_prefix(std::ostream& out, const my_string& sampleName) {
    out << "\"" << settings::input_file << "\"\t\"" << sampleName << "\"\t";
}

void write_distance_columns(std::ostream& out, int distanceMethod, double gammaA) {
    static const char* const labels[] = {"#Diff\t", "JC\t", "K2P\t", "%Diff\t", "TajNei\t", "Tam\t", "TamNei\t"};
    out << labels[distanceMethod >= 1 && distanceMethod <= 6 ? distanceMethod : 0];
    if (gammaA != 0.0)
        out << gammaA << "\t";
    else
        out << " inf\t";
}

}  // namespace ombrecalc
