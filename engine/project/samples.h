#ifndef OMBRECALC_SAMPLES_H
#define OMBRECALC_SAMPLES_H

#include <cstdint>
#include <fstream>
#include <iosfwd>

#include "foundation/my_array_as_vector.h"
#include "foundation/my_string.h"
#include "project/profile_settings.h"
#include "samples/population.h"
#include "simulation/tree.h"

namespace ombrecalc {

class DefinitionIdentity;
class DistMat;
class Haplo_DB;
class settings;
class Structure;
class TAlleleDB;

// The samples of a project in the order of the file, each of the class of
// the project's data type. It owns its samples.
class Samples {
public:
    Samples() : pops(19, 20) {}
    ~Samples() { clean(); }
    Samples(const Samples&) = delete;
    Samples& operator=(const Samples&) = delete;

    long count() const { return pops.count(); }
    Population* operator[](long i) const { return i >= 0 && i < count() ? pops[i] : nullptr; }

    // Deletes every sample.
    void clean();
    // Reads the [[Samples]] section after its header line; `line` ends up
    // holding the line at which it stopped (a [[Structure]] or Mantel
    // header, or the last line). The flags tell which keys were met. 0 after
    // an unreadable SampleName (ERROR 62) or SampleSize (ERROR 66), a
    // SampleData without a name (WARNING 207) or a sample that cannot be
    // read (ERROR 63).
    int NewReadSamples(std::istream& in, ProfileSettings& profile, Haplo_DB& haplotypes, int& lineCounter,
                       my_string& line, bool& nameMet, bool& sizeMet, bool& dataMet);

    void init_all_pointers(TAlleleDB* db);
    // DNA and RFLP contents lose their blanks; every locus separator
    // becomes none.
    void rm_separators();
    void convert_dna_upper();
    // Checks the numbers of loci and removes the entries made of missing
    // data alone; a sample left empty fails (ERROR 68).
    int verify_data();
    void build_all_vectors(const char& separator);
    void phen_to_gam(Haplo_DB* haplotypes, ProfileSettings* profile, settings* run);
    // The run's progress total for the level that follows.
    void evaluate_work(settings& run);

    // The analyses of one level: every sample's own analyses, between the
    // opening and the closing of its block in the phase files when phase
    // output is on, then the cross-sample summary tables. Always 1.
    int compute_stuff(settings& run);
    // The cross-sample summary tables of a level, into SumStat.
    void WriteSummaryStatistics(settings& run);
    // "PopNames.txt" and one "AllFreqLocus_<i>.txt" per locus of the global
    // allele database in the folder of the result name, and
    // "AllAlleleFreqs.txt" in the project's folder: every allele's frequency
    // in every sample, alleles in byte order of their names. An allele
    // without a frequency for a sample counts 0. A file that cannot be
    // opened loses its lines silently.
    void computeAndOutputAlleFreqPerPop(settings& run);
    // DNA data with a transition weight: per sample, the substitution sites
    // at which it alone varies. Otherwise the counts stay as they are.
    void computeNumPrivateSubstSitesPerPop(settings& run);

    // Classes of identical definitions (distance 0 through their matrix
    // indices), each headed by its first definition; their number becomes
    // totalNbHaplotypes. ERROR 135 and no change when the matrix is not
    // constant and its size is not the number of definitions.
    void print_out_haplo_cl(std::fstream* report, const DistMat& matrix, Haplo_DB* haplotypes);
    // Within each sample, entries of definitions of one class (classOf, by
    // list position) at distance 0 holding the same alleles (missing data
    // included) are merged into the first; the definitions keep their
    // classes, which K and H count.
    void IdentifyIdenticalHaplotypes(std::fstream* report, const DistMat& matrix, Haplo_DB* haplotypes,
                                     int* classOf);
    // The same two, with the identity of the definitions found without a
    // matrix (positions in haplotypes): its classes counted, and the
    // entries of each of its classes (classOf, as DefinitionIdentity::classes
    // gives them, every two definitions of a class identical) merged where
    // they hold the same alleles.
    void count_haplotype_classes(const DefinitionIdentity& identity, Haplo_DB* haplotypes);
    void merge_identical_haplotypes(Haplo_DB* haplotypes, const int* classOf);
    // This empty collection as the one-locus copies of the source samples
    // that are members of the structure's groups, their alleles at the
    // locus (from 0) entered as one-allele definitions into oneLocusList.
    // 0 when the locus is beyond a sample's data or a sample has no data at
    // it.
    int build_one_loci_sample(int locus, Samples* source, Structure* structure, Haplo_DB* oneLocusList);

    // Simulated loci of the selection scan (engine/simulation/).
    // The mutations of one simulated locus on this collection's genealogy:
    // one SNP on a branch drawn by its length among those above at least
    // MinDafFreq of the tips (two-state and nucleotide models; the result is
    // 1), or Poisson mutations at theta per unit of branch length on
    // numSites sites (the other models; the result is their number). The
    // result also goes to nbMutations; 0 when the site counters of the
    // genealogy were sized for another number of sites (ERROR 177). step and
    // range of the stepwise model must be 0.
    long sprinkle_mutations(const double& theta, const int& numSites, const Mut_Type& model, const double& gammaA,
                            const double& fastRate, const double& fastFraction, const double& ratio, const int& range);
    // This empty collection as one sample per observed sample, made of the
    // genealogy's tips in order (n_i of them for the i-th sample, observed
    // samples in data order, or group by group in member order of the
    // structure): haploid data as haplotype entries whose definitions (id:
    // the state of the first site) are found in or added to `list`,
    // genotypic data as individuals "simGen" of two consecutive gene
    // copies. Each sample is of the class of the model (RFLP, microsatellite,
    // DNA, standard), with the observed sample's name, the observed profile
    // with the genotypic flag given, its index and the allele database. 1,
    // or 0 when tips without states or a sample of the wrong size stop the
    // reading (ERROR 147): that sample and the later ones are missing.
    int readPopDataFromSims(Samples& observed, Haplo_DB& list, TAlleleDB* db, const Mut_Type& model, bool genotypic);
    int readPopDataFromSims(Samples& observed, Structure& structure, Haplo_DB& list, TAlleleDB* db,
                            const Mut_Type& model, bool genotypic);
    // Appends the source's locus (its allele names, each followed by the
    // locus separator) to this multi-locus collection: the first call
    // copies the source's samples, the gene copies of haploid data paired
    // into individuals "simPhen"; later calls extend the individuals' two
    // gametes. 0 when the source does not match what the collection holds
    // (other samples or gene copies), or when a gamete text reached the
    // length limit of a text.
    int addLocus(Samples& source, int locus, int totalLoci, bool genotypic);

    ProfileSettings profile;
    MY_TIArrayAsVector<Population> pops;
    int totalNbHaplotypes = 0;
    bool isPooled = false;
    TTree tree;
    std::int64_t nbMutations = 0;
};

// The [[Samples]] section.
std::ostream& operator<<(std::ostream& out, Samples& samples);

}  // namespace ombrecalc

#endif
