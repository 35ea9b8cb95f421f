/*
 * Estimates theta from four statistics of a sample: pairwise differences, segregating sites,
 * number of haplotypes and homozygosity. Results are left in fields of the sample, and most
 * methods also return a pointer to the estimate's field. The estimate from the number of
 * haplotypes gets its interval by inverting Ewens' sampling probabilities. These read a table
 * shared by all samples, which must be fitted to n and k before it is read. The homozygosity
 * estimate solves an equation numerically.
 */
#include <cmath>
#include <limits>

#include "foundation/numeric.h"
#include "samples/pop_genetics.h"

namespace ombrecalc {

// P(K < k) sums terms that span many orders of magnitude.
static_assert(std::numeric_limits<long double>::digits >= 64, "the Ewens probabilities need extended precision");

namespace {

constexpr int defaultRows = 200;
constexpr int defaultColumns = 80;
constexpr double thetaCeiling = 10000.0;
// Cap of the geometric searches for an interval's end; the probabilities
// they chase are monotone, so well within it they stop.
constexpr int maxSearchSteps = 10000;

}  // namespace

int PopGenetics::get_B_num_mat() {
    if (_B_num_exist == 0) _B_num_exist = BMat.re_allocate_matrix(defaultRows, defaultColumns);
    return _B_num_exist;
}

// A rebuild is sized from this request alone, so one dimension can shrink while the other grows:
// with 310 x 130, a request for (400, 3) leaves 410 x 13. Row pointers taken earlier must not be
// kept across a call.
bool PopGenetics::fit_B_num_mat(int n, int k) {
    // A table without storage (a refused or failed rebuild) counts as 0 x 0.
    const bool present = BMat.data() != nullptr;
    const int rows = present ? BMat.rows() : 0;
    const int cols = present ? BMat.cols() : 0;
    if (n < rows && k < cols) return true;
    // Beyond the limits the request is refused as it stands (and the old
    // table discarded); the sizes only must not overflow.
    auto grown = [](int x, int limit) { return x > limit ? limit + 1 : x + 10; };
    _B_num_exist = BMat.re_allocate_matrix(grown(n, BnumMat::max_rows), grown(k, BnumMat::max_cols));
    return _B_num_exist != 0;
}

double PopGenetics::B_num(int n, int k) {
    if (BMat.data() == nullptr || n < 1 || k < 1 || n > BMat.rows() || k > n || k > BMat.cols()) return 0.0;
    return BMat.data()[n - 1][k - 1];
}

// The table holds Stirling numbers scaled by k!/n!, and the other factors are summed as logs so
// that factorials and gammas do not overflow. For n = 4, k = 2, theta = 1: (11 * 2/24) * (24/2) *
// (1/24) = 11/24.
double PopGenetics::proba_exactly_k(const int& k, const int& n, const double& theta) {
    if (theta > thetaCeiling) return 0.0;
    if (theta <= 0.0) return k == 1 ? 1.0 : 0.0;
    if (k >= n) return 0.0;
    if (!fit_B_num_mat(n, k)) return 0.0;
    return B_num(n, k) * std::exp(k * std::log(theta) + factln(n) + gammln(theta) - factln(k) - gammln(n + theta));
}

long double PopGenetics::proba_less_than_k(const int& k, const int& n, const double& theta) {
    if (theta > thetaCeiling || theta <= 0.0) return 0.0L;
    if (!fit_B_num_mat(n, k)) return 0.0L;
    const long double lnTheta = std::log(static_cast<long double>(theta));
    long double T = 0.0L;
    // Only the factors that depend on i are summed here; the factor common to all terms is applied
    // once after the loop.
    for (int i = 1; i < k; ++i)
        T += static_cast<long double>(B_num(n, i)) * std::exp(i * lnTheta - factlnl(i));
    const long double p =
        T * std::exp(static_cast<long double>(gammln(theta)) + factlnl(n) - static_cast<long double>(gammln(n + theta)));
    // Written as a negation so that a NaN also gives 0.
    if (!(p > 0.0L)) return 0.0L;
    return p > 1.0L ? 1.0L : p;
}

double* PopGenetics::theta_pi(const double& pi) {
    const double n = sampleSize;
    if (n < 2.0) {
        thetaPi = thetaPiSd = 0.0;
        return &thetaPi;
    }
    thetaPi = pi;
    // With n = 2 both coefficients are 1, so the variance is pi + pi * pi.
    const double v = (n + 1.0) / (3.0 * (n - 1.0)) * pi + 2.0 * (n * n + n + 3.0) / (9.0 * n * (n - 1.0)) * pi * pi;
    thetaPiSd = v > 0.0 ? std::sqrt(v) : 0.0;
    return &thetaPi;
}

double* PopGenetics::theta_S(const int& n, const int& S) {
    if (n <= 1) {
        thetaS = thetaSSd = 0.0;
        return &thetaS;
    }
    double a1 = 0.0, a2 = 0.0;
    // The sums run to n - 1. For n = 4, a1 = 1 + 1/2 + 1/3 = 1.833, so one segregating site gives
    // 0.545.
    for (int i = 1; i < n; ++i) {
        a1 += 1.0 / i;
        a2 += 1.0 / (static_cast<double>(i) * i);
    }
    thetaS = S / a1;
    const double s = S;
    thetaSSd = std::sqrt((s * a1 * a1 + s * s * a2) / (a1 * a1 * (a1 * a1 + a2)));
    return &thetaS;
}

double* PopGenetics::theta_k(const int& n, const int& k, const double& alpha) {
    if (k < 2) {
        thetaK = thetaKLower = thetaKUpper = 0.0;
        return &thetaK;
    }
    // The expected number of alleles; every evaluation is kept.
    auto expected = [&](double t) {
        // At t = 0 the term j = 0 would be 0/0; the limit, a single allele, is used instead.
        double e = 1.0;
        if (t > 0.0) {
            e = 0.0;
            for (int j = 0; j < n; ++j) e += t / (j + t);
        }
        return expectedNumAlleles = e;
    };
    // The expectation grows with t, so t is lowered and w raised by powers of ten until they
    // enclose k, then the interval is halved down to a width of 1e-7.
    double t = 0.1;
    for (int i = 0; i < 10000 && expected(t) > k; ++i) t /= 10.0;
    double w = 10.0;
    for (int i = 0; i < 10000 && expected(w) < k; ++i) w *= 10.0;
    double m = (t + w) / 2.0;
    for (int i = 0; i < 10000 && w - t > 1e-7; ++i) {
        m = (t + w) / 2.0;
        if (k < expected(m))
            w = m;
        else
            t = m;
    }
    thetaK = m;

    if (!fit_B_num_mat(n, k) || n >= 5000 || k >= 1000) {
        // The pair 0 and 1e8 stands for an interval that was not computed; the estimate itself
        // remains valid.
        thetaKLower = 0.0;
        thetaKUpper = 1e8;
        return &thetaK;
    }
    // The theta at which P(statistic; theta) crosses the target, the
    // statistic falling as theta grows.
    auto bound = [&](auto statistic, double target) {
        // Both ends start at the estimate and normally only one moves. For n = 4, k = 2, P(K < 2)
        // is 0.286 at 0.879, above 0.025, so q stays and r triples to 7.91, where it is 0.006.
        // Above the theta ceiling the probabilities are 0, which also stops r.
        double q = thetaK, r = thetaK;
        for (int i = 0; i < maxSearchSteps && statistic(q) < target; ++i) q /= 3.0;
        for (int i = 0; i < maxSearchSteps && statistic(r) > target; ++i) r *= 3.0;
        double mid = q;
        for (int i = 0; i < 10000 && std::fabs(r - q) > 1e-7; ++i) {
            mid = (q + r) / 2.0;
            if (statistic(mid) > target)
                q = mid;
            else
                r = mid;
        }
        return mid;
    };
    auto below = [&](double theta) { return static_cast<double>(proba_less_than_k(k, n, theta)); };
    auto atMost = [&](double theta) {
        return static_cast<double>(proba_less_than_k(k, n, theta)) + proba_exactly_k(k, n, theta);
    };
    // With alpha = 0.05 the upper bound solves P(K < k) = 0.025 and the lower one P(K <= k) =
    // 0.975.
    thetaKUpper = bound(below, alpha / 2.0);
    thetaKLower = bound(atMost, 1.0 - alpha / 2.0);
    return &thetaK;
}

namespace {

double g_hom(double t) { return t * (1.0 + 2.0 * (t + 1.0) / ((t + 2.0) * (t + 3.0))); }

// The theta whose expected homozygosity under the stepwise model is h
// (0 < h < 1), by false position.
double solve_hom(double h) {
    // The equation solved is g_hom(theta) = 1/h - 1. For h = 0.5, m is 1, the starting points are
    // 0.001 and 2, and the root is 0.7466.
    const double m = 1.0 / h - 1.0;
    double a = m > 1.0 ? m - 1.0 : 0.001;
    double b = m + 1.0;
    double ga = g_hom(a), gb = g_hom(b);
    double c = b;
    for (int i = 0; i < 1000; ++i) {
        // The chord through both points is cut at height m, and the new point replaces the one on
        // its side.
        c = b - (gb - m) * (b - a) / (gb - ga);
        const double gc = g_hom(c);
        if (gc - m > 0.0) {
            b = c;
            gb = gc;
        } else {
            a = c;
            ga = gc;
        }
        if (std::fabs(gc - m) <= 1e-7) break;
    }
    return c;
}

// The s.d. of theta(Hom) = c at homozygosity h, from the s.d. s of the gene
// diversity.
double theta_hom_sd(double c, double h, double s) {
    return (c + 2.0) * (c + 2.0) * (c + 3.0) * (c + 3.0) * s /
           (h * h * (c + 1.0) * ((c + 2.0) * (c + 3.0) * (c + 4.0) + 10.0 * (c + 2.0) + 4.0));
}

}  // namespace

// The two extremes are settled first because solve_hom divides by h and needs it strictly between
// 0 and 1.
void PopGenetics::theta_from_homozygosity(double h) {
    if (h == 1.0) {
        thetaH = thetaHSd = 0.0;
    } else if (h <= 0.0) {
        thetaH = thetaHSd = BIG;
    } else {
        thetaH = solve_hom(h);
        thetaHSd = theta_hom_sd(thetaH, h, *calc_sample_sd_heterozygosity());
    }
}

double* PopGenetics::calc_theta_Hom() {
    // When every gene copy is a different haplotype the estimate is BIG, and thetaHSd keeps its
    // previous value.
    if (distinct_haplotypes() == sampleSize) {
        thetaH = BIG;
        return &thetaH;
    }
    theta_from_homozygosity(*calc_sample_homozygosity());
    return &thetaH;
}

double PopGenetics::calc_theta_Hom(const FrequencyList& list) {
    const double n = sampleSize;
    if (list.count() == n) return BIG;
    if (n <= 1.0) {
        thetaH = thetaHSd = 0.0;
        return thetaH;
    }
    // The factor n / (n - 1) corrects for sample size, hence the earlier exit for n <= 1. Counts 3
    // and 1 give F = 10/16 and H = 4/3 * 6/16 = 0.5.
    const double H = n / (n - 1.0) * (1.0 - calc_F(list));
    if (H > 1.0) {
        thetaH = thetaHSd = BIG;
        return thetaH;
    }
    theta_from_homozygosity(1.0 - H);
    return thetaH;
}

}  // namespace ombrecalc
