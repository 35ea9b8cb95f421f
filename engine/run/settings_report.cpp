// The run settings as report text.
#include <iomanip>
#include <ostream>

#include "foundation/data_type.h"
#include "foundation/tri_mat.h"
#include "run/batch_streams.h"
#include "run/report_writers.h"
#include "run/settings.h"

namespace ombrecalc {

namespace {

// Ties one bit of TaskNumber to the heading under which that task's settings appear. The bits are
// the `task::` constants, which task_settings also uses as case labels, so the two places must
// name the same constants.
struct TaskText {
    long bit;
    const char* name;
};

// The report lists the tasks in the order of this table, whatever the numeric order of the bits. A
// task missing from it gets neither heading nor settings, even if task_settings has a case for it.
constexpr TaskText task_texts[] = {
    {task::standardDiversity, "Standard diversity indices"},
    {task::molecularDiversity, "Molecular diversity indices"},
    {task::mismatch, "Mismatch distribution"},
    {task::haplotypeFrequencies, "Haplotype frequency estimation"},
    {task::linkageDisequilibrium, "Linkage disequilibrium"},
    {task::hardyWeinberg, "Hardy-Weinberg equilibrium"},
    {task::tajima, "Tajima's test of selective neutrality"},
    {task::ewensWatterson, "Ewens-Watterson neutrality tests"},
    {task::chakraborty, "Chakraborty's test of population amalgamation"},
    {task::amova, "Analysis of molecular variance"},
    {task::pairwiseDistances, "Population pairwise distances"},
    {task::distanceMatrix, "Distance matrix between haplotypes"},
    {task::exactTest, "Exact test of population differentiation"},
    {task::fu, "Fu's test of selective neutrality"},
    {task::assignment, "Genotype assignment"},
    {task::mantel, "Mantel test"},
};

// The four spaces put a setting one step below the task headings, which print_pretty_settings
// indents by two. Counts and flags arrive converted to double, so one function serves each numeric
// setting.
void setting(std::ostream& out, const char* name, double value) { out << "    " << name << ": " << value << "\n"; }

// Expects exactly one task bit, not a combined TaskNumber, because the switch compares for
// equality. The caller has already written the heading.
void task_settings(std::ostream& out, const settings& s, long bit) {
    switch (bit) {
    case task::molecularDiversity:
        s.print_distance_method(out, s.DistanceMethod);
        setting(out, "Gamma a value", s.GammaAValue);
        break;
    case task::mismatch:
        s.print_distance_method(out, s.MismatchDistanceMethod);
        setting(out, "Bootstrap replicates", s.NumBootExpDem);
        break;
    case task::haplotypeFrequencies:
        setting(out, "Initial conditions of the EM", s.InitialConditionsEM);
        setting(out, "Maximum number of iterations", s.MaximumNumOfIterationsEM);
        setting(out, "Convergence criterion", s.EpsilonValue);
        break;
    case task::linkageDisequilibrium:
        setting(out, "Steps in the Markov chain", static_cast<double>(s.MarkovChainStepsLD));
        setting(out, "Significance level", s.SignificanceLevelLD);
        break;
    case task::hardyWeinberg:
        setting(out, "Steps in the Markov chain", static_cast<double>(s.MarkovChainStepsHW));
        setting(out, "Dememorisation steps", static_cast<double>(s.MarkovChainDememorisationStepsHW));
        break;
    // These three tasks share one simulation count, so it is repeated under each of them that is
    // selected.
    case task::tajima:
    case task::ewensWatterson:
    case task::fu:
        setting(out, "Simulated samples", s.NumSimulFuTest);
        break;
    case task::amova:
        s.print_distance_method(out, s.DistanceMethodAMOVA);
        setting(out, "Permutations", static_cast<double>(s.NumPermutationsAMOVA));
        setting(out, "Locus by locus", s.LocByLocAMOVA);
        break;
    case task::pairwiseDistances:
        setting(out, "Permutations", static_cast<double>(s.NumPermutationsFST));
        setting(out, "Significance level", s.FSTSignifLevel);
        break;
    case task::exactTest:
        setting(out, "Steps in the Markov chain", static_cast<double>(s.NumPermutPopDiff));
        setting(out, "Significance level", s.SignLevelPopDiff);
        break;
    case task::mantel:
        setting(out, "Permutations", static_cast<double>(s.NumPermMantel));
        break;
    // Tasks without settings of their own, such as the standard diversity indices or the distance
    // matrix, end here and show just their heading.
    default:
        break;
    }
}

}  // namespace

// Writes the general settings first, then walks task_texts and lets task_settings fill in each
// selected task. Detection of loci under selection hangs on its own flag and not on a TaskNumber
// bit, hence the separate block after the loop.
void settings::print_pretty_settings(std::ostream& report) const {
    const TXmlTag title("title");
    if (xmlOutput) report << title.open();
    report << "Settings used for Calculations\n";
    report << "  General settings:\n";
    setting(report, "Deletion weight", DeletionWeight);
    setting(report, "Transition weight", TransitionWeight);
    setting(report, "Transversion weight", TranversionWeight);
    setting(report, "Allowed level of missing data", AllowedLevelOfMissingData);
    for (const TaskText& t : task_texts) {
        if ((TaskNumber & t.bit) == 0) continue;
        report << "  " << t.name << ":\n";
        task_settings(report, *this, t.bit);
    }
    if (DetectSelectedLoci) {
        report << "  Detection of loci under selection:\n";
        setting(report, "Simulations", NumberOfSimsForFDist2);
        setting(report, "Demes", NumberOfDemesForFDist2);
        setting(report, "Groups", NumberOfGroupsForFDist2);
    }
    if (xmlOutput) report << title.close();
}

// Translates a method code, whose meaning depends on dataType, into an index of DistanceNames. For
// RFLP data, code 1 becomes index 3, and the line ends in "(1)" because the original code is
// printed, not the index.
void settings::print_distance_method(std::ostream& report, int method) const {
    // DistanceNames: 0-6 the sequence distances, 3 the proportion of
    // differences, 7 and 8 the two allele-size distances.
    int name = -1;
    switch (dataType) {
    case DNA:
        if (method >= 0 && method <= 6) name = method;
        break;
    case RFLP:
        if (method == 0) name = 0;
        if (method == 1) name = 3;
        break;
    case MICROSAT:
        if (method == 0) name = 7;
        if (method == 1) name = 8;
        break;
    default:
        if (method == 0) name = 7;
        break;
    }
    // A code that the data type doesn't know leaves name at -1. Returning here keeps that from
    // indexing DistanceNames and drops the whole line from the report.
    if (name < 0) return;
    report << "    Distance method: " << DistanceNames[name] << " (" << method << ")\n";
}

// Forwards to the overload below with the run's result stream; without a stream the table is
// silently left out.
void settings::print_diseq_table(TriMat& pValues, int n, int* loci) const {
    if (resultStream != nullptr) print_diseq_table(*resultStream, pValues, n, loci);
}

// Prints the full n by n square, so pValues is asked for both (i, j) and (j, i). A null loci
// labels rows and columns with their indices from 0.
void settings::print_diseq_table(std::ostream& report, const TriMat& pValues, int n, const int* loci) const {
    const bool values = PrintFlagHistogramLD == 1;
    // A p-value in fixed notation with four decimals, such as 0.0500, takes six characters, so
    // seven leave a space between columns. Signs need less room.
    const int width = values ? 7 : 3;
    report << "Table of significant linkage disequilibrium (significance level=" << std::fixed
           << std::setprecision(4) << SignificanceLevelLD << "):\n";
    report << "Locus  #";
    for (int j = 0; j < n; ++j) report << std::setw(width) << (loci != nullptr ? loci[j] : j);
    report << "\n";
    for (int i = 0; i < n; ++i) {
        // Eight matches the length of "Locus  #", which keeps the row labels under the header and
        // the cells under their column labels.
        report << std::setw(8) << (loci != nullptr ? loci[i] : i);
        for (int j = 0; j < n; ++j) {
            // A stream forgets its width after one output, so it is set again for each cell.
            report << std::setw(width);
            if (i == j)
                report << "*";
            else if (values)
                report << pValues(i, j);
            else
                report << (pValues(i, j) < SignificanceLevelLD ? "+" : "-");
        }
        report << "\n";
    }
    // Ends the fixed notation set for this table, so that later numbers on the same stream are not
    // forced into it.
    report.unsetf(std::ios::floatfield);
}

}  // namespace ombrecalc
