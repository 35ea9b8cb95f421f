#ifndef OMBRECALC_PAIR_DIST_FOR_TESTS_H
#define OMBRECALC_PAIR_DIST_FOR_TESTS_H

// The eight pairwise batch files switched on into files of a folder, for
// the tests and benchmarks of the pairwise comparisons. Not part of the
// library.

#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "comparisons/amova_for_tests.h"
#include "run/batch_streams.h"
#include "run/settings.h"

namespace ombrecalc::for_tests {

class PairBatchFiles {
public:
    static constexpr int count = 8;
    static constexpr const char* names[count] = {"pairdist.sum", "FSTdist.sum",  "VCompdist.sum", "pairdiff.sum",
                                                 "tau_uneq.sum", "coanst_c.sum", "slatkin.sum",   "NM_value.sum"};

    // Files in the folder (ending with a separator); the progress line off.
    explicit PairBatchFiles(std::string folder) : _folder(std::move(folder)) {
        settings::input_file = "proj.omp";
        silentOmbrelin = true;
        reopen();
        _PAIRWISE_DIST_ = 1;
    }
    ~PairBatchFiles() {
        _PAIRWISE_DIST_ = 0;
        for (std::ofstream** slot : slots()) *slot = nullptr;
        silentOmbrelin = false;
        settings::global_work_done = 0;
    }
    PairBatchFiles(const PairBatchFiles&) = delete;
    PairBatchFiles& operator=(const PairBatchFiles&) = delete;

    // Every file emptied.
    void reopen() {
        for (int i = 0; i < count; ++i) {
            _streams[i] = std::make_unique<std::ofstream>(_folder + names[i], std::ios::trunc);
            *slots()[i] = _streams[i].get();
        }
    }
    std::string text(const std::string& name) {
        for (auto& s : _streams) s->flush();
        std::ifstream in(_folder + name);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    static std::array<std::ofstream**, count> slots() {
        return {&ofs_pairw_dist, &ofs_FST_dist, &ofs_varComp_dist, &ofs_pairw_diffs,
                &ofs_tau_uneq,   &ofs_concest,  &ofs_slatkins,     &ofs_NM_vals};
    }

    std::string _folder;
    std::unique_ptr<std::ofstream> _streams[count];
};

// The pairwise comparisons alone over every sample of the input, in one
// group: FST and the mean differences computed and written, no
// permutations.
inline void pairwise_only(AmovaInput& in) {
    std::vector<std::vector<int>> group(1);
    for (long i = 0; i < in.samples.count(); ++i) group[0].push_back(static_cast<int>(i));
    in.set_groups(group);
    in.run.TaskNumber = task::pairwiseDistances;
    in.run.HaplAMOVA = 0;
    in.run.ComputePairwiseFST = 1;
    in.run.PrintFstVals = 1;
    in.run.PrintMissIntermatchs = 1;
    in.run.NumPermutationsFST = 0;
}

}  // namespace ombrecalc::for_tests

#endif
