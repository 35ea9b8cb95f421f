/*
 * Runs the analyses of one level over a project's samples and writes the side files that go with
 * them. compute_stuff drives the level: it prepares the phase files, lets each sample run its own
 * tests in data order, ends the files with a structure section and hands over to the summary
 * tables. The phase files are reopened by name for each piece of text, so the names that
 * open_phase_files puts in the settings must be there before anything is appended. The allele
 * frequency and private site methods read the global tables of PopGenetics, which must be filled
 * before the call.
 */
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <string>
#include <vector>

#include "foundation/file_helpers.h"
#include "foundation/phase_project_writers.h"
#include "project/allele_db.h"
#include "project/samples.h"
#include "run/settings.h"
#include "samples/pop_genetics.h"
#include "samples/popul_dna.h"

namespace ombrecalc {

namespace {

// Bits of TaskNumber, tested with & so that one run can ask for several analyses: 0x11 has both of
// them set.
constexpr long standardDiversityBit = 0x1;
constexpr long linkageBit = 0x10;

// Keeps the trailing separator, so a file name can be appended directly: "out/run.txt" gives
// "out/", and "run.txt" gives an empty string, which leads to the working directory.
std::string folder_of(const my_string& path) {
    std::string p = path.c_str();
    std::size_t at = p.find_last_of("/\\");
    return at == std::string::npos ? "" : p.substr(0, at + 1);
}

std::ios::openmode side_file_mode(const settings& run) {
    return run.appendResults != 0 ? std::ios::app : std::ios::trunc;
}

// The phase files of one level: the list file and one project file per
// retained Gibbs sample and for the modal phases, each with its opening.
void open_phase_files(settings& run, long sampleCount) {
    // A negative number counts as none. The tables below then still get n + 1 = 1 entry, the one
    // for the modal phases.
    const int n = std::max(run.GibbsNumSamples, 0);
    const std::string folder = folder_of(run.resultFileName) + "PhaseDistribution";
    run.gibbsPhaseStreams.clear();
    run.gibbsPhaseFileNames.clear();
    for (int j = 0; j <= n; ++j) run.gibbsPhaseStreams.push_back(std::make_unique<std::ofstream>());
    run.gibbsPhaseFileNames.resize(static_cast<std::size_t>(n) + 1);
    // An ofstream does not create folders, so this must come before the first file is opened.
    MY_CreateDirectory(folder.c_str());
    settings::gibbs_BatchFilename = (folder + "/Kerran_PhaseDistribution.omb").c_str();
    std::ofstream list(settings::gibbs_BatchFilename.c_str(), std::ios::trunc);
    // The list gets the bare name, the table of names the path with the folder. The local stream
    // closes when the call ends, so the header is in the file before later text is appended to it.
    auto make = [&](int j, const std::string& name, const char* title) {
        run.gibbsPhaseFileNames[static_cast<std::size_t>(j)] = (folder + "/" + name).c_str();
        std::ofstream file(run.gibbsPhaseFileNames[static_cast<std::size_t>(j)].c_str(), std::ios::trunc);
        write_Ombrelin_header_gibbs(title, static_cast<int>(sampleCount), static_cast<TDataType>(run.dataType), file);
        list << name << "\n";
    };
    // Index 0 is the modal file and retained sample j sits at j + 1, so "#0" is entry 1 of the
    // tables.
    make(0, "Kerran_Best_Phases.omp", "Modal phase estimated with the Kerran algorithm");
    for (int j = 0; j < n; ++j)
        make(j + 1, std::string("Kerran_EstimatedPhase#").append(std::to_string(j)).append(".omp"),
             "Genotypic data with phase estimated with the Kerran algorithm");
}

// Appends the same text to every phase file.
template <class Write>
void append_to_phase_files(const settings& run, Write write) {
    // write runs once per file, so it must produce the same text each time and leave nothing
    // changed between calls.
    for (const my_string& name : run.gibbsPhaseFileNames) {
        std::ofstream file(name.c_str(), std::ios::app);
        write(file);
    }
}

void write_structure_section(std::ostream& out, const Samples& samples) {
    out << "[[Structure]]\n"
        << "StructureName=\"Simulated data\"\n"
        << "NbGroups=1\n"
        << "Group={\n";
    for (long i = 0; i < samples.count(); ++i) out << "    \"" << samples[i]->name << "\"\n";
    out << "\t}\n";
}

// The frequency of an allele in sample k; 0 when the allele has no
// frequency there.
double frequency_in(const TAllele* allele, long k) {
    if (allele == nullptr || !allele->pop_freqs || k >= static_cast<long>(allele->pop_freqs->size())) return 0.0;
    return (*allele->pop_freqs)[static_cast<std::size_t>(k)];
}

// The alleles of a locus of the global database sorted by name, byte by byte.
void sort_by_name(TLocus& locus) {
    std::vector<TAllele*> alleles;
    for (long a = 0; a < locus.count(); ++a) alleles.push_back(locus[a]);
    // strcmp orders by unsigned byte value, so "T" comes before "a".
    std::stable_sort(alleles.begin(), alleles.end(), [](const TAllele* x, const TAllele* y) {
        return std::strcmp(x->name.c_str(), y->name.c_str()) < 0;
    });
    // Only the pointers change places; the alleles themselves stay where they are. The new order
    // remains in the database after the call.
    for (long a = 0; a < locus.count(); ++a) locus[a] = alleles[static_cast<std::size_t>(a)];
}

}  // namespace

int Samples::compute_stuff(settings& run) {
    // The read test keeps the truncating open from creating the file: only one that already exists
    // is emptied.
    if ((run.TaskNumber & linkageBit) && !run.ldHistoFileName.is_null() &&
        std::ifstream(run.ldHistoFileName.c_str()))
        std::ofstream(run.ldHistoFileName.c_str(), std::ios::trunc);
    const bool phaseOutput = run.GibbsOutputGamPhase != 0;
    if (phaseOutput) open_phase_files(run, count());
    if ((run.TaskNumber & standardDiversityBit) && run.alleleDatabase != nullptr)
        run.alleleDatabase->create_pop_freq_vector(static_cast<int>(count()));
    for (long i = 0; i < count(); ++i) {
        Population& sample = *pops[i];
        // The sample's opening goes out before test_methods and its closing after, so whatever the
        // analyses append to these files falls inside the block.
        if (phaseOutput)
            append_to_phase_files(run, [&](std::ostream& out) {
                write_Ombrelin_sample_header_gibbs(sample.name, sample.numHaplotypes, out);
            });
        sample.test_methods(run);
        if (phaseOutput) append_to_phase_files(run, [](std::ostream& out) { write_Ombrelin_sample_footer_gibbs(out); });
    }
    if (phaseOutput) append_to_phase_files(run, [&](std::ostream& out) { write_structure_section(out, *this); });
    WriteSummaryStatistics(run);
    if (count() > 0) pops[0]->clean_bnum();
    return 1;
}

void Samples::computeAndOutputAlleFreqPerPop(settings& run) {
    const long samples = count();
    TAlleleDB& global = PopGenetics::globalAllelicDB;
    const long loci = global.count();
    const std::string folder = folder_of(run.resultFileName);
    {
        std::ofstream names(folder + "PopNames.txt", std::ios::trunc);
        for (long i = 0; i < samples; ++i) names << "Pop_" << i + 1 << "\t" << pops[i]->name << "\n";
    }
    // The directory is joined without a separator and must bring its own: "project/" gives
    // "project/AllAlleleFreqs.txt".
    std::ofstream all(std::string(run.projectDirectory.c_str()) + "AllAlleleFreqs.txt", side_file_mode(run));
    // Without std::fixed this means five significant digits, so 0.00001 appears as 1e-05 here and
    // as 0.00001 in the locus files.
    all << std::setprecision(5);
    for (long l = 0; l < loci; ++l) {
        std::ofstream locusFile(std::string(folder).append("AllFreqLocus_").append(std::to_string(l + 1)).append(".txt"),
                                side_file_mode(run));
        locusFile << std::setw(12) << "Allele";
        // setw pads only the next item written, so the label is built as one string first;
        // otherwise "Pop_" alone would be padded.
        for (long i = 0; i < samples; ++i) locusFile << std::setw(12) << std::string("Pop_").append(std::to_string(i + 1));
        locusFile << "\n" << std::fixed << std::showpoint << std::setprecision(5);
        TLocus& locus = *global[l];
        sort_by_name(locus);
        // The global database decides which loci and alleles are listed, the run's own supplies
        // the frequencies. Alleles are matched by name, since the two may hold them in different
        // orders.
        const TLocus* own =
            run.alleleDatabase != nullptr && l < run.alleleDatabase->count() ? (*run.alleleDatabase)[l] : nullptr;
        for (long a = 0; a < locus.count(); ++a) {
            const my_string& name = locus[a]->name;
            locusFile << std::setw(12) << name;
            all << "Locus_" << l + 1 << "\t" << name << "\t";
            const TAllele* allele = own != nullptr ? own->find_allele_by_name(name) : nullptr;
            for (long k = 0; k < samples; ++k) {
                double f = frequency_in(allele, k);
                locusFile << std::setw(12) << f;
                all << f << "\t";
            }
            locusFile << "\n";
            all << "\n";
        }
    }
}

void Samples::computeNumPrivateSubstSitesPerPop(settings& run) {
    if (run.dataType != DNA || count() == 0) return;
    auto* first = dynamic_cast<PopulDNA*>(pops[0]);
    // The first sample's weight decides for all of them, and leaving here keeps every count as it
    // was.
    if (first == nullptr || first->transitionWeight == 0.0) return;
    std::vector<PopulDNA*> dna;
    for (long i = 0; i < count(); ++i) {
        auto* sample = dynamic_cast<PopulDNA*>(pops[i]);
        if (sample != nullptr) sample->numPrivateSubstSites = 0;
        // A sample of another class stays in the list as null and then varies at no site.
        dna.push_back(sample);
    }
    auto varies = [](const PopulDNA* sample, long site) {
        if (sample == nullptr) return false;
        const auto at = static_cast<std::size_t>(site);
        return (at < sample->siteHasTransition.size() && sample->siteHasTransition[at] != 0) ||
               (at < sample->siteTransversionState.size() && sample->siteTransversionState[at] != 0);
    };
    const MY_TArrayAsVector<bool>& sites = PopGenetics::globalSubstPolymSites;
    for (long s = 0; s < sites.count(); ++s) {
        if (!sites[s]) continue;
        PopulDNA* only = nullptr;
        int varying = 0;
        for (PopulDNA* sample : dna)
            if (varies(sample, s)) {
                ++varying;
                only = sample;
            }
        // The test on varying is needed because `only` holds the last varying sample: with marks
        // in samples 1 and 3 it points to 3, but varying is 2 and nobody is credited.
        if (varying == 1) ++only->numPrivateSubstSites;
    }
}

}  // namespace ombrecalc
