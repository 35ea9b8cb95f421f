#ifndef OMBRECALC_AMOVA_FOR_TESTS_H
#define OMBRECALC_AMOVA_FOR_TESTS_H

// Inputs of the AMOVA engine built by hand, for the tests and benchmarks of
// the engine: haplotypes with a distance matrix, samples of gene copies and
// their groups. Not part of the library.

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "comparisons/amova.h"
#include "comparisons/amova_results.h"
#include "project/dist_mat.h"
#include "project/haplo_db.h"
#include "project/samples.h"
#include "project/structure.h"
#include "foundation/random_numbers.h"
#include "run/batch_streams.h"
#include "run/settings.h"
#include "support/nested_amova.h"

namespace ombrecalc::for_tests {

class AmovaInput {
public:
    // K haplotypes "h0" .. "h<K-1>", haplotype i in row i of the matrix,
    // with the (squared) distances the function gives for i > j.
    AmovaInput(int K, const std::function<double(int, int)>& distance) {
        list.reset();
        for (int i = 0; i < K; ++i) {
            auto* def = new HaploDef();
            def->id = (std::string("h").append(std::to_string(i))).c_str();
            def->content = def->id;
            def->number = i;
            list.add(def);
        }
        matrix.initializeMatrixAndArrays(K);
        for (int i = 0; i < K; ++i) {
            matrix.labels[static_cast<std::size_t>(i)] = list[i]->id;
            for (int j = 0; j < i; ++j) matrix.matrix(i, j) = distance(i, j);
        }
        run.TaskNumber = 0x200;
        run.HaplAMOVA = 1;
        run.NumPermutationsAMOVA = 0;
        run.build_sigm_histo_f_name();
    }
    AmovaInput(const AmovaInput&) = delete;
    AmovaInput& operator=(const AmovaInput&) = delete;
    ~AmovaInput() { structure.reset(); }

    // Diploid data: the gene copies of a sample are its individuals' two
    // copies one after the other.
    void genotypic(bool phaseKnown) {
        samples.profile.GenotypicData = 1;
        samples.profile.GameticPhase = phaseKnown ? 1 : 0;
    }

    // A sample of the gene copies (haplotype ids) in this order: its
    // haplotype list counts them (first met first); for diploid data its
    // gamete list holds them one by one.
    Population& add_sample(const std::string& name, const std::vector<int>& copies) {
        auto* p = new Population(my_string(name.c_str()));
        p->profile = samples.profile;
        std::vector<int> order;
        std::vector<int> counts(static_cast<std::size_t>(list.count()), 0);
        for (int id : copies) {
            if (id >= 0 && id < list.count()) {
                if (counts[static_cast<std::size_t>(id)]++ == 0) order.push_back(id);
            }
            p->individualGametes.Add(new PHaploDef{list[id], 1});
        }
        for (int id : order) p->haplotypes.Add(new PHaploDef{list[id], counts[static_cast<std::size_t>(id)]});
        p->sampleSize = static_cast<double>(copies.size());
        p->numHaplotypes = static_cast<int>(order.size());
        samples.pops.Add(p);
        return *p;
    }

    // The groups, each a list of sample positions; the samples are numbered
    // for the engine as the project does it (group members first).
    void set_groups(const std::vector<std::vector<int>>& groups) {
        structure.reset();
        const int G = static_cast<int>(groups.size());
        structure.nbGroups = G;
        structure.groups.reset(new TGroup[static_cast<std::size_t>(G)]);
        structure.groupSizes.reset(new int[static_cast<std::size_t>(G)]());
        structure.nbSamplesInGroups = 0;
        for (long i = 0; i < samples.count(); ++i) samples[i]->sampleIndex = -1;
        int next = 0;
        for (int g = 0; g < G; ++g)
            for (int member : groups[static_cast<std::size_t>(g)]) {
                Population* p = samples[member];
                structure.groups[g].Add(p);
                ++structure.groupSizes[g];
                ++structure.nbSamplesInGroups;
                if (p->sampleIndex == -1) p->sampleIndex = next++;
            }
        for (long i = 0; i < samples.count(); ++i)
            if (samples[i]->sampleIndex == -1) samples[i]->sampleIndex = next++;
    }

    // Constructs the engine (the whole analysis) and destroys it.
    void run_amova(int reportFlag = 1) {
        Amova analysis(run, &structure, &samples, &matrix, &list, nullptr, nullptr, reportFlag, 0, &record);
    }

    settings run;
    Haplo_DB list;
    DistMat matrix;
    Samples samples;
    Structure structure;
    amova_results record;
};

// Six haplotypes of six sites; their squared distance is the number of
// sites at which they differ.
inline double differences(int a, int b) {
    static const char* const sequences[] = {"000000", "100000", "110000", "111000", "000111", "001111"};
    int n = 0;
    for (int s = 0; s < 6; ++s) n += sequences[a][s] != sequences[b][s];
    return n;
}

// One analysis's data: per sample its gene copies (haplotype ids; for
// diploid data the two copies of each individual one after the other), the
// groups of sample positions, and the settings that choose the design.
struct Data {
    int genotypic = 0, phaseKnown = 0, individualLevel = 0;
    std::vector<std::vector<int>> samples;
    std::vector<std::vector<int>> groups;
    int conventionalFST = 0, recessiveEM = 0;
};

inline void fill(AmovaInput& in, const Data& data) {
    if (data.genotypic) in.genotypic(data.phaseKnown != 0);
    for (std::size_t i = 0; i < data.samples.size(); ++i) in.add_sample(std::string("pop").append(std::to_string(i + 1)), data.samples[i]);
    in.set_groups(data.groups);
    in.run.IncludeIndividualLevel = data.individualLevel;
    in.run.ComputeConventionalFST = data.conventionalFST;
    in.run.RecessiveAllelesEM = data.recessiveEM;
}

// The gene copies of the data for the textbook analysis: group, sample,
// individual (pairs of copies) and haplotype.
inline std::vector<test_support::GeneCopy> copies_of(const Data& data) {
    std::vector<test_support::GeneCopy> copies;
    for (std::size_t g = 0; g < data.groups.size(); ++g)
        for (int s : data.groups[g]) {
            const std::vector<int>& sample = data.samples[static_cast<std::size_t>(s)];
            for (std::size_t k = 0; k < sample.size(); ++k)
                copies.push_back({static_cast<int>(g), s, static_cast<int>(k / 2), sample[k]});
        }
    return copies;
}

// The AMOVA batch file switched on into a file of that path, rows
// rewritten by reopen(); switched off again at the end. Also silences the
// progress line and names the project file "proj.omp".
class AmovaBatchFile {
public:
    explicit AmovaBatchFile(std::string path) : _path(std::move(path)) {
        settings::input_file = "proj.omp";
        silentOmbrelin = true;
        settings::global_work_done = 0;
        reopen();
        _AMOVA_RES_ = 1;
    }
    ~AmovaBatchFile() {
        _AMOVA_RES_ = 0;
        ofs_amova_res = nullptr;
        silentOmbrelin = false;
        settings::global_work_done = 0;
    }
    AmovaBatchFile(const AmovaBatchFile&) = delete;
    AmovaBatchFile& operator=(const AmovaBatchFile&) = delete;

    void reopen() {
        _stream = std::make_unique<std::ofstream>(_path, std::ios::trunc);
        ofs_amova_res = _stream.get();
    }
    std::string text() {
        _stream->flush();
        std::ifstream in(_path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string _path;
    std::unique_ptr<std::ofstream> _stream;
};

// The generator seeded anew from the value (its first draw taken), and its
// next draw.
inline void seed_ran3(long value) {
    long s = -value;
    ran3(&s);
}
inline double next_ran3() {
    long s = 1;
    return ran3(&s);
}

}  // namespace ombrecalc::for_tests

#endif
