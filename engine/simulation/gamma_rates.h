#ifndef OMBRECALC_GAMMA_RATES_H
#define OMBRECALC_GAMMA_RATES_H

#include <vector>

namespace ombrecalc {

// How one mutation changes the state of its site.
enum Mut_Type {
    STEPWISE_MUTATION = 0,    // s + 1 or s - 1, each with probability 0.5
    TWO_STATE_MUTATION = 1,   // 0 becomes 1, anything else 0
    NUCLEOTIDE_MUTATION = 2,  // states 0..3; 0-1 and 2-3 are the transition pairs
    NEW_ALLELE_MUTATION = 3   // the site's hit count: a state never seen before
};

// Relative mutation rates of the sites of a simulated sequence, summing to 1
// after every draw.
class GammaRates {
public:
    GammaRates() = default;
    GammaRates(const GammaRates&) = delete;
    GammaRates& operator=(const GammaRates&) = delete;

    // Stores a, h, n and num_fast = trunc(n l + 1), then draws n rates: a
    // gamma deviate of shape a per site when a > 0, otherwise h for the first
    // num_fast sites and 1 for the others. n, or 0 without rates when the
    // storage cannot be had (num_sites is then 0).
    int build(int n, double a, double h, double l);
    // Redraws the rates with a new num_fast (and the given a and h; alpha and
    // fast_rate keep what build stored); a new number of sites rebuilds.
    int get_new_rates(int n, double a, double h, double l);

    // The first site whose cumulative rate, summed from site 0, exceeds u;
    // the last site when none does.
    int site_for(double u) const;

    bool has_rates() const { return !rates.empty(); }

    std::vector<double> rates;
    double alpha = 0.0;
    double fast_rate = 1.0;
    int num_fast = 1;
    int num_sites = 0;

private:
    void draw_rates(double a, double h);

    // Running sums of the rates in site order, for the site search.
    std::vector<double> _cumulative;
};

}  // namespace ombrecalc

#endif
