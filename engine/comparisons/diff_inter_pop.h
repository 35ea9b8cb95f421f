#ifndef OMBRECALC_DIFF_INTER_POP_H
#define OMBRECALC_DIFF_INTER_POP_H

namespace ombrecalc {

class Samples;
class settings;

// The exact tests of population differentiation over the samples of a
// level, global and pairwise.
class DiffInterPop {
public:
    DiffInterPop(settings& run, Samples& samples, int unused);
    DiffInterPop(const DiffInterPop&) = delete;
    DiffInterPop& operator=(const DiffInterPop&) = delete;

    // Runs every test; 1 when they ran. Not computed yet: nothing is
    // tested and nothing drawn.
    int make_all_tests();

private:
    settings& _run;
    Samples& _samples;
};

}  // namespace ombrecalc

#endif
