#ifndef OMBRECALC_ANN_MISSMATCH_H
#define OMBRECALC_ANN_MISSMATCH_H

#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <vector>

#include "foundation/my_string.h"

namespace ombrecalc {

class PopGenetics;
class settings;

// The least-squares fit of a sample's mismatch distribution to the one
// expected after a sudden expansion (theta0 before it, theta1 after it, tau
// the time since it in units of 1/(2 mu) generations), judged by a parametric
// bootstrap. One object serves one sample for one fit.
//
// Class arrays have max_classes + 10 entries; entry k stands for k - 1
// differences, entry 0 is unused. With a class count n, entries 1 .. n - 1
// (classes 0 .. n - 2) enter every sum of squared deviations and entry n,
// the class after the largest observed one, only the raggedness index.
class ann_missmatch {
public:
    // The fit of the sample, with the run's settings (stop request); neither
    // is owned. Parameters 0, every result 0.
    ann_missmatch(PopGenetics* sample, settings* run);
    // The base part of the spatial fit: no sample yet. Writes the header of
    // "glob_res.xl" in the working directory when that file cannot be read.
    ann_missmatch();
    ~ann_missmatch() = default;
    ann_missmatch(const ann_missmatch&) = delete;
    ann_missmatch& operator=(const ann_missmatch&) = delete;

    // The starting values (the fit replaces them by its own) and the search
    // constants: pop_size 4000000, max_steps 2000, precision 0.001.
    void init_data(double theta0, double theta1, double tau, double w);

    // The expected frequency of i differences at the current parameters.
    // Corrects them in place first: theta0 and tau of 0 or less become 1e-7,
    // and theta1 is raised to theta0.
    double f_i_exp(int i);

    // The sample's pair counts into the class arrays (not divided by the
    // number of pairs), the class count and the number of pairs; sets the
    // search's starting values. Always 1.
    int read_mismatch_pop(double* x, double* freq, int& n, long& pairs);
    // Harpending's raggedness index of freq over the class count n, the
    // class after the largest observed one taken as the last step down.
    double compute_raggedness_index(double* x, double* freq, int n);

    // Fits the sample and, with num_replicates above 0, runs the bootstrap.
    // Afterwards the parameters hold the fit and the result block is filled.
    void solve_least_square_rh(std::fstream& report);
    // Pattern search of the sum of squared deviations over classes 0 .. n - 2
    // from the current parameters; leaves the last point in them and its
    // SSD in last_ssd. 1 when the steps became small, 0 at the step limit.
    int hook_jeeves_rh(double* x, double* freq, int n, int max_steps, double precision);

    // The parametric bootstrap of the fit: replicates simulated at the fitted
    // values, refitted over the observed classes. At most 100 x
    // num_replicates attempts; num_replicates becomes the number accepted,
    // over which the P-values and percent points are taken (all 0 when
    // none). freq is overwritten.
    void make_bootstrap(double* x, double* freq, double* expected, int& n, int classes, std::fstream& report,
                        int pairs);
    // One sample simulated at the current parameters, its mismatch
    // distribution in x and freq; 0 without a simulation when theta1 is not
    // above 0.
    int simulate_miss(double* x, double* freq, int& n);
    // The mismatch distribution of the tips of the sample's genealogy, as
    // frequencies over all pairs; pairs with classes - 1 or more differences
    // count only in the divisor.
    void calc_mismatch(double* x, double* freq, int sample_size, int classes);

    // The sum of squared deviations over classes 0 .. n - 2, the parameters
    // corrected as f_i_exp does.
    double ssd(const double* freq, int n);

    double theta0 = 0.0;
    double theta1 = 0.0;
    double tau = 0.0;
    PopGenetics* sample = nullptr;
    settings* run_settings = nullptr;
    int max_classes = 500;
    double obs_raggedness = 0.0;
    int error_flag = 0;
    int pop_size = 4000000;
    int sim_sites = 400;
    double last_ssd = 0.0;
    int max_steps = 2000;
    double precision = 0.001;
    int num_replicates = 0;
    double obs_ssd = 0.0;

    double res_ssd = 0.0;
    double res_p_ssd = 0.0;
    double res_raggedness = 0.0;
    double res_p_raggedness = 0.0;
    double res_tau_pct[4] = {0, 0, 0, 0};
    double res_theta0_pct[4] = {0, 0, 0, 0};
    double res_theta1_pct[4] = {0, 0, 0, 0};

    // What the sample's analysis hands over; nothing reads them.
    my_string sample_name;
    int mutation_model = 0;
    double start_w = 0.0;
    double confidence_level = 0.0;
    double rate_fraction = 0.0;
    int num_polymorphic_sites = 0;

    // The 0-based index of percent point p in a sorted list of r values.
    static int percent_point_index(int r, double p);
    // The file name and header line of glob_res.xl.
    static const char* const glob_res_name;
    static const char* const glob_res_header;

protected:
    // Three class arrays of max_classes + 10 zeros; false (error_flag 1)
    // when they cannot be had.
    bool allocate_class_arrays(std::vector<double>& x, std::vector<double>& freq, std::vector<double>& expected);
    // The parameters a bootstrap keeps and puts back.
    void clear_results();
    // Fills the percent points of a sorted list.
    static void fill_percent_points(const std::vector<double>& sorted, double* points);
    // The bootstrap loop: per attempt one unit of progress and a stop check,
    // then the three kept parameters put back, simulate, the raggedness of
    // the simulated frequencies, the parameters put back again and refit;
    // an accepted replicate counts for the P-values and adds the kept
    // parameters' refitted values to their lists, whose percent points go
    // to `points`. Sets num_replicates to the replicates accepted; the
    // kept parameters end as they came (after a stop request too, which
    // leaves the P-values and points as they were).
    void run_bootstrap(double* x, double* freq, int& n, const std::array<double*, 3>& kept,
                       const std::function<int()>& simulate, const std::function<int()>& refit,
                       const std::array<double*, 3>& points);

private:
    // Raises theta0 and tau of 0 or less to 1e-7 and theta1 to theta0; true
    // when the expected distribution is then the equilibrium one of theta0.
    bool correct_parameters();
    // The Poisson weights of tau, the equilibrium frequencies of theta0 and
    // theta1 and the decay factor, for classes 0 .. last. Each is kept while
    // its parameter does not change.
    void prepare_terms(int last);
    // The expansion formula for class i once the terms are prepared.
    double expansion_term(int i) const;

    std::vector<double> _weights;
    std::vector<double> _before, _after;
    double _weights_tau = std::nan("");
    double _before_theta = std::nan("");
    double _after_theta = std::nan("");
    double _decay = 0.0;
};

}  // namespace ombrecalc

#endif
