#ifndef OMBRECALC_AMOVA_FOR_TESTS_H
#define OMBRECALC_AMOVA_FOR_TESTS_H

// Inputs of the AMOVA engine built by hand, for the tests and benchmarks of
// the engine: haplotypes with a distance matrix, samples of gene copies and
// their groups. Not part of the library.

#include <functional>
#include <string>
#include <vector>

#include "comparisons/amova.h"
#include "comparisons/amova_results.h"
#include "project/dist_mat.h"
#include "project/haplo_db.h"
#include "project/samples.h"
#include "project/structure.h"
#include "run/settings.h"

namespace ombrecalc::for_tests {

class AmovaInput {
public:
    // K haplotypes "h0" .. "h<K-1>", haplotype i in row i of the matrix,
    // with the (squared) distances the function gives for i > j.
    AmovaInput(int K, const std::function<double(int, int)>& distance) {
        list.reset();
        for (int i = 0; i < K; ++i) {
            auto* def = new HaploDef();
            def->id = ("h" + std::to_string(i)).c_str();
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

}  // namespace ombrecalc::for_tests

#endif
