#ifndef OMBRECALC_GENOT_SAMPLE_H
#define OMBRECALC_GENOT_SAMPLE_H

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/my_array_as_vector.h"
#include "haplotypes/phenotype.h"
#include "project/allele_db.h"

namespace ombrecalc {

class settings;

// The sample model of the Gibbs estimation of gametic phase: individuals of
// two gametes, each gamete an allele index per used locus (the allele's
// position in its locus of the allele database; -1 missing).

class TGamete {
public:
    TGamete() = default;
    TGamete(const TGamete& other) { *this = other; }
    // The alleles (numLoci of them), the sizes for microsatellites, the
    // haplotype number and the count.
    TGamete& operator=(const TGamete& other);

    // n alleles (and sizes for microsatellites), all missing.
    void allocate(int n);
    void exchange_with(TGamete& other, int locus);

    std::vector<int> alleles;
    // The gamete's number in the sample's list of estimated haplotypes.
    int haplId = -1;
    // Microsatellites: the repeat numbers, compared in place of the alleles.
    std::vector<int> sizes;
    int count = 0;

    static int numLoci;
    // The run's data type; 3 (STANDARD) until a sample is built.
    static int DataType;
};

class TGenotSample;

// One individual: its two gametes (their current alleles are its phase),
// its heterozygous sites and the loci around them, and the windows the
// sampler keeps for each heterozygous site.
class TGenotIndividual {
public:
    TGenotIndividual() = default;
    TGenotIndividual(const TGenotIndividual& other) { *this = other; }
    // The phase and the description of the individual; not the windows.
    // The copy's views look at its own gametes.
    TGenotIndividual& operator=(const TGenotIndividual& other);
    // The order of the distinct phases: the more frequent first.
    bool operator<(const TGenotIndividual& other) const { return phaseCount > other.phaseCount; }

    // Sets numLoci to n and makes every per-locus array of n entries.
    void allocateLoci(const int& n);
    // Counts the heterozygous sites, notes missing data and builds the
    // local genotype (the loci within winAroundHetSites of a heterozygous
    // site; all known loci for a negative value; only the heterozygous
    // sites for 0). More than one heterozygous site makes it ambiguous.
    bool checkIfAmbiguousAndFillArrays();
    static void createAndFillSiteWeight(const double* w, const int& n);

    // One ordinary update of individual `index` of the sample: every
    // heterozygous site, in random order, resolved against the others'
    // gametes over an adaptive window.
    void buildLocalGenotype_Tobel_simple_around_het_loci(TGenotSample* sample, const int& index);
    // The same with tails exchanged between the gametes instead of windows
    // grown and shrunk.
    void buildLocalGenotype_Tobel_simple_around_het_loci_with_rec_step(TGenotSample* sample, const int& index);

    // Exchanges the gametes' values at a locus.
    void exchange(int locus) { gamete1.exchange_with(gamete2, locus); }
    // A value of the compared arrays (sizes or alleles).
    int value1(int locus) const { return values1[locus]; }
    int value2(int locus) const { return values2[locus]; }

    TGamete gamete1, gamete2;
    int phaseCount = 0;
    bool isAmbiguous = false;
    bool hasMissingData = false;
    int numHetSites = 0;
    const int* values1 = nullptr;
    const int* values2 = nullptr;
    std::vector<int> localLoci;
    int localLength = 0;
    std::vector<int> hetPositions;
    std::vector<char> isHetPosition;
    std::vector<int> hetOrder;
    std::vector<int> win1Start, win1Length, win1HetCount;
    std::vector<double> win1Score;
    std::vector<int> win2Start, win2Length, win2HetCount;
    std::vector<double> win2Score;

    static int numLoci;
    static double alpha;
    static double epsilon;
    static double gamma;
    static int winAroundHetSites;
    static std::vector<double> siteWeight;

private:
    void point_views();
    struct Window;
    Window weigh(TGenotSample& sample, int index, int start, int length, int het, int focal) const;
    Window first_visit(TGenotSample& sample, int index, int h);
    using LaterVisit = void (TGenotIndividual::*)(TGenotSample& sample, int index, int h, int focal, int window);
    void visit_sites(TGenotSample& sample, int index, LaterVisit later);
    void grow_and_shrink(TGenotSample& sample, int index, int h, int focal, int window);
    void exchange_tails(TGenotSample& sample, int index, int h, int focal, int window);
    int choose_window(int h) const;
    void flip(int focal, double keep, double change);
};

// The sample: one individual per phenotype of an exploded phenotype
// database, the loci that take part, and the results of the sampler.
class TGenotSample {
public:
    // Decides the used loci from the allele database and reads every
    // individual's gametes from the phenotypes (an allele missing, or not in
    // its locus, is -1).
    TGenotSample(const TPhenDB& db, TAlleleDB* alleles, settings& s, char missingChar);
    TGenotSample(const TGenotSample&) = delete;
    TGenotSample& operator=(const TGenotSample&) = delete;

    // A locus takes part when its list holds at least three entries that
    // are not the missing-data character alone (the placeholder and two
    // alleles); its reference allele is its second entry. The number of
    // loci used.
    int constructReferenceHaplotype();
    // The distinct haplotypes of the modal phases, numbered by first
    // appearance.
    void constructEstimatedHaploDB();

    // The whole sampler: random initial phases, burn-in, the recorded
    // samples, every individual's phase distribution and modal phase, and
    // the per-sample phase files.
    void performGibbs();
    // The modal phases into the first phase file (when phase output is on
    // and some individual is ambiguous).
    void writeResults(std::fstream* report);

    // The sub-haplotype counts of the window [start, start + length) of
    // local positions around the focal position of individual `index`.
    void computeSubHaplFreqsHetAndHom(const int& start, const int* localLoci, const int& index, const int& length,
                                      const int& focal);
    void computeSubHaplFreqsNoHetMissData(const int& start, const int* localLoci, const int& index,
                                          const int& length, const int& focal);

    // The token of locus j of the phase files for a gamete.
    std::string token(const TGamete& gamete, int locus, int& used) const;
    // The two data lines of an individual's phase.
    void write_phase(std::ostream& out, const TGenotIndividual& phase, int k, bool modal, int nameWidth) const;

    const TPhenDB* phenDB;
    TAlleleDB* alleleDB;
    settings* runSettings;
    std::vector<TAllele*> refAlleles;
    std::vector<char> usedLocus;
    int numUsedLoci = 0;
    int numAllLoci = 0;
    std::vector<TGenotIndividual> individuals;
    std::vector<TGenotIndividual> modalPhases;
    int dataType = 0;
    int numIndividuals = 0;
    double exactA1G1 = 0, exactA2G1 = 0, exactA1G2 = 0, exactA2G2 = 0;
    double nearA1G1 = 0, nearA2G1 = 0, nearA1G2 = 0, nearA2G2 = 0;
    int numAmbiguous = 0;
    bool hasMissingData = false;
    char missingChar;
    int missingCode = -1;
    MY_TArrayAsVector<TGamete> estimatedHaplotypes{0, 10};
    // The individuals' names, kept from the phenotypes.
    std::vector<std::string> names;
    // Per individual, its distinct sampled phases, the most frequent first.
    std::vector<std::unique_ptr<MY_TArrayAsVector<TGenotIndividual>>> phaseDistributions;

private:
    void sample_phase_files(int S);
    void clear_counts();
};

}  // namespace ombrecalc

#endif
