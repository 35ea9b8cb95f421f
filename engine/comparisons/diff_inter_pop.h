#ifndef OMBRECALC_DIFF_INTER_POP_H
#define OMBRECALC_DIFF_INTER_POP_H

#include <cstdint>
#include <vector>

namespace ombrecalc {

class Population;
class Samples;
class settings;

// The exact tests of population differentiation over the samples of a
// level: one global test over every sample, then one per pair. The samples'
// haplotype counts (genotype counts for unphased genotypes) form a
// contingency table; a Markov chain over the tables of the same margins,
// moving by switches within 2x2 sub-tables, estimates the share of tables at
// most as probable as the observed one. The chain is split into batches, each
// started afresh from the observed table after its own dememorisation. All
// draws come from ran3, in a fixed order. Results go to the report stream.
class DiffInterPop {
public:
    // Neither is owned; a null one makes make_all_tests report and do nothing.
    DiffInterPop(settings* run, Samples* samples);
    DiffInterPop(const DiffInterPop&) = delete;
    DiffInterPop& operator=(const DiffInterPop&) = delete;

    // The global test, then every pair (i, j), j < i, in that order. Nothing
    // for fewer than two samples or for unphased genotypes with recessive
    // alleles.
    void make_all_tests();
    // The global test and the test of first_pop and second_pop: p_value,
    // p_sd and steps_done, or p_value -1 and p_sd 1 when the table has fewer
    // than two columns. 0 when the run's stop flag ended it.
    int make_sample_test();
    int make_diff_test();

    // The observed table of every sample, or of the two given, into table:
    // 1 when it has at least two columns, else 0 with no table.
    int build_all_table();
    int build_all_table(Population* first, Population* second);
    int build_pheno_table();
    int build_pheno_table(Population* first, Population* second);
    // One chain step on the table of every sample (on the two-row table):
    // the probability ratio of the new table to the old one, 1 when the move
    // is rejected.
    double swap_in_table2(long& seed, const long& cols);
    double swap_in_table(long& seed, const long& cols);
    void clean_big_table();

    // The batches of one test for a chain length: their count and length;
    // no batch for a length below 1.
    struct BatchPlan {
        int batches = 0;
        long length = 0;
    };
    static BatchPlan batch_plan(long chainLength);

    // The current table, rows of num_cols cells.
    std::vector<std::vector<int>> table;
    int first_pop = 0, second_pop = 0;
    long num_cols = 0;
    double p_value = 0.0;
    double p_sd = 0.0;
    long steps_done = 0;
    int impossible = 0;
    // The results of the call: the global test, and per pair (i, j), j < i,
    // at i (i - 1) / 2 + j.
    double global_p = 0.0, global_sd = 0.0;
    long global_steps = 0;
    std::vector<double> pair_p, pair_sd;

private:
    bool genotype_tables() const;
    int build(const std::vector<Population*>& rows, bool genotypes);
    // The batches of one test over the current kind of table; the stop
    // check after each batch.
    int run_test(const std::vector<Population*>& rows, bool twoRows, bool stopAtEqual);
    void report() const;

    settings* the_settings;
    Samples* samples;
};

}  // namespace ombrecalc

#endif
