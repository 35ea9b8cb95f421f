#ifndef OMBRECALC_SAMPLES_H
#define OMBRECALC_SAMPLES_H

#include <cstdint>
#include <iosfwd>

#include "foundation/my_array_as_vector.h"
#include "foundation/my_string.h"
#include "project/profile_settings.h"
#include "samples/population.h"
#include "simulation/tree.h"

namespace ombrecalc {

class Haplo_DB;
class settings;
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
