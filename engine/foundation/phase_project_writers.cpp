/*
 * Writes the fixed text around the samples of a project file straight to the caller's stream. The
 * expected order is the profile header once, then for each sample its header, the caller's own
 * data lines and the footer. Nothing is kept between calls.
 */
#include "foundation/phase_project_writers.h"

namespace ombrecalc {

std::ostream& write_Ombrelin_header_gibbs(my_string title, const int& sample_count, const TDataType& type,
                                          std::ostream& out) {
    out << "\n[Profile]\n"
        << "\tTitle=\"" << title << "\"\n"
        << "\tNbSamples=" << sample_count << "\n"
        << "\tGenotypicData=1\n"
        << "\tGameticPhase=1\n"
        << "\tRecessiveData=0\n"
        << "\tDataType=";
    // Each case ends the DataType line itself, because the separator line that follows it depends
    // on the type.
    switch (type) {
        case DNA: out << "DNA\n\tLocusSeparator=NONE\n"; break;
        case RFLP: out << "RFLP\n\tLocusSeparator=NONE\n"; break;
        case MICROSAT: out << "MICROSAT\n\tLocusSeparator=TAB\n"; break;
        case STANDARD: out << "STANDARD\n\tLocusSeparator=TAB\n"; break;
        // Frequency data are whole haplotypes: no locus-separator line.
        case FREQUENCY: out << "FREQUENCY\n"; break;
        default: break;
    }
    out << "\tMissingData='?'\n"
        << "\n[Data]\n"
        << "\t[[Samples]]\n\n";
    return out;
}

std::ostream& write_Ombrelin_sample_header_gibbs(const my_string& name, const int& size, std::ostream& out) {
    out << "\t\tSampleName=\"" << name << "\"\n"
        << "\t\tSampleSize=" << size << "\n\t\tSampleData= {\n";
    return out;
}

// The leading newline ends the caller's last data line, which therefore needs no newline of its
// own.
void write_Ombrelin_sample_footer_gibbs(std::ostream& out) { out << "\n\t\t}" << std::endl; }

}  // namespace ombrecalc
