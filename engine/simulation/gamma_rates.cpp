/*
 * Draws the relative mutation rates of the sites of a sequence and picks sites in proportion to
 * them. Building and redrawing share one drawing step, which fills the rates, scales them to sum
 * to 1 and stores their running sums. The site search reads those sums, not the rates, so rates
 * changed by hand have no effect on it until the next draw.
 */
#include "simulation/gamma_rates.h"

#include <algorithm>
#include <new>

#include "foundation/errors.h"
#include "foundation/random_numbers.h"

namespace ombrecalc {

int GammaRates::build(int n, double a, double h, double l) {
    alpha = a;
    fast_rate = h;
    num_sites = n;
    // The added 1 keeps at least one fast site when l is 0 or more: 10 sites with l = 0.25 give
    // trunc(3.5) = 3.
    num_fast = static_cast<int>(n * l + 1);
    rates.clear();
    _cumulative.clear();
    if (n <= 0) {
        num_sites = 0;
        return 0;
    }
    try {
        rates.resize(static_cast<std::size_t>(n));
        _cumulative.resize(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
        rates.clear();
        _cumulative.clear();
        num_sites = 0;
        E.error(MEMORY, "GammaRates::build()", 0);
        return 0;
    }
    draw_rates(a, h);
    return n;
}

int GammaRates::get_new_rates(int n, double a, double h, double l) {
    num_fast = static_cast<int>(n * l + 1);
    if (n != num_sites || !has_rates()) return build(n, a, h, l);
    draw_rates(a, h);
    return n;
}

void GammaRates::draw_rates(double a, double h) {
    double sum = 0.0;
    for (int j = 0; j < num_sites; ++j) {
        double r;
        if (a > 0.0)
            r = gamma_dev(a);
        else
            r = j < num_fast ? h : 1.0;
        rates[j] = r;
        sum += r;
    }
    // Rates that sum to nothing (a fast rate of 0 on every site) would give
    // no site at all: every site then gets the same rate.
    if (!(sum > 0.0)) {
        std::fill(rates.begin(), rates.end(), 1.0);
        sum = num_sites;
    }
    double running = 0.0;
    for (int j = 0; j < num_sites; ++j) {
        rates[j] /= sum;
        running += rates[j];
        _cumulative[j] = running;
    }
}

int GammaRates::site_for(double u) const {
    if (_cumulative.empty()) return 0;
    // With rates 0.5, 0.25, 0.25, u = 0.5 gives site 1, since a sum equal to u does not exceed it.
    auto it = std::upper_bound(_cumulative.begin(), _cumulative.end(), u);
    if (it == _cumulative.end()) return num_sites - 1;
    return static_cast<int>(it - _cumulative.begin());
}

}  // namespace ombrecalc
