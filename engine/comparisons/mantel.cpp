// The Mantel test over the items of a project's Mantel section.

#include "comparisons/mantel.h"

#include <cmath>
#include <ctime>
#include <new>
#include <ostream>

#include "foundation/errors.h"
#include "samples/population.h"

namespace ombrecalc {

namespace {

// Runs a Mantel test by copying the used items into square matrices, relating Y to X1 and perhaps
// X2, then rearranging Y at random to see how often chance does as well. do_mantel_test finds the
// row of each label, fills y through FstMatr_funct, then calls compute_correlation,
// test_correlation and the two printers. That order matters, because sums, correlations and
// observed values pass between these steps as members of Mantel.
constexpr double bigValue = 10000000.0;

long elapsed_ms(std::clock_t start) {
    return static_cast<long>(static_cast<double>(std::clock() - start) / 1e6 * 1000.0);
}

}  // namespace

// For a custom Y the indices are label positions and fst is not touched; otherwise they are rows
// of fst. The logarithms and nm give 0 on the diagonal, while fst and slatkinlinearfst use the
// stored diagonal element.
double Mantel::FstMatr_funct(int i, int j, TriMat& fst) {
    if (y_type == "custom") return Y(i, j);
    const bool diagonal = i == j;
    if (y_type == "fst") return fst(i, j);
    if (y_type == "slatkinlinearfst") {
        const double F = fst(i, j);
        // An F of 0.2 gives 0.2 / 0.8 = 0.25. At 1 the divisor would be 0, so the result is held
        // at bigValue.
        return F >= 1 ? bigValue : F / (1 - F);
    }
    if (diagonal) return 0;
    const double F = fst(i, j);
    if (y_type == "log_fst") return F <= 0 ? -bigValue : std::log(F);
    if (y_type == "log_slatkinlinearfst") {
        if (F <= 0) return -bigValue;
        // This is the natural logarithm of bigValue, so it agrees with the cap slatkinlinearfst
        // puts on the same F.
        if (F >= 1) return 16.11809565095832;
        return std::log(F / (1 - F));
    }
    if (y_type == "nm") return F <= 0 ? -bigValue : (1 - F) / (2 * F);
    return 0;
}

double Mantel::do_mantel_test(TriMat& fst, Population** pops, int numPops, std::fstream* report, int permutations) {
    const int n = static_cast<int>(used_labels.count());
    if (n == 0) return 1.0;
    const bool custom = y_type == "custom";
    // p holds each item's row in the source of Y, q its row in X1 and X2. For a derived Y they can
    // differ, since samples and labels need not be in the same order.
    std::vector<int> p(static_cast<std::size_t>(n)), q(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const my_string& label = used_labels[i];
        const int position = label_position(label);
        int sample = -1;
        // Null entries are skipped, and the first sample wins when two share a name.
        if (!custom)
            for (int k = 0; k < numPops && sample < 0; ++k)
                if (pops[k] != nullptr && pops[k]->name == label) sample = k;
        if (position < 0 || (!custom && sample < 0)) {
            const char* notice[] = {"   Mantel::do_mantel_test(...): error while checking matrices, Label(s) not found",
                                    "                                check the labels defined in the ",
                                    "                                DistMatMantel and UsedYMatrixLabels sections"};
            for (const char* text : notice) {
                *_AOS_ << text << "\n";
                if (report != nullptr) *report << text << "\n";
            }
            return 1.0;
        }
        p[static_cast<std::size_t>(i)] = custom ? position : sample;
        q[static_cast<std::size_t>(i)] = position;
    }
    RectMat y(n, n), x1(n, n), x2(n, n);
    for (RectMat* m : {&y, &x1, &x2})
        if (m->rows() != n) {
            E.error(MEMORY, "Mantel::do_mantel_test()", 0);
            throw std::bad_alloc();
        }
    // With labels A, B, C, D and used items C, A, q is 2, 0 and x1(0, 1) is X1(2, 0). Both
    // triangles are filled, so TriMat is asked for elements in either index order.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const int qi = q[static_cast<std::size_t>(i)], qj = q[static_cast<std::size_t>(j)];
            x1(i, j) = X1(qi, qj);
            if (matrix_number == 3) x2(i, j) = X2(qi, qj);
            y(i, j) = FstMatr_funct(p[static_cast<std::size_t>(i)], p[static_cast<std::size_t>(j)], fst);
        }
    std::ostream& out = report != nullptr ? static_cast<std::ostream&>(*report) : discarding_stream();
    out << "\n== Mantel test\n\nItems used: ";
    for (int i = 0; i < n; ++i) out << used_labels[i] << (i + 1 < n ? ", " : "\n");
    const int least = matrix_number == 3 ? 4 : 3;
    // NewOpenMantel accepts two used labels, so a list that passed the reader can still be too
    // short here.
    if ((matrix_number == 2 || matrix_number == 3) && n < least) {
        out << "The minimum size of matrices is " << least << " in order to perform a Mantel test\n"
            << "Computations were not performed...";
        return 1.0;
    }
    if (matrix_number == 2) {
        compute_correlation(y, x1);
        test_correlation(y, x1, permutations);
    } else if (matrix_number == 3) {
        compute_correlation(y, x1, x2);
        test_correlation(y, x1, x2, permutations);
    } else {
        return 1.0;
    }
    print_correlations(out);
    print_p_values(out);
    return 1.0;
}

void Mantel::compute_correlation(RectMat& y, RectMat& x1, RectMat& x2) {
    for (RectMat* m : {&y, &x1, &x2})
        if (!m->create_index()) throw std::bad_alloc();
    SSY = y.compute_SSX();
    meanY = y.mean();
    SSX1 = x1.compute_SSX();
    meanX1 = x1.mean();
    SSX2 = x2.compute_SSX();
    meanX2 = x2.mean();
    SP_Y1 = y.sum_of_products(x1);
    // Z() belongs to the latest sum_of_products, so it is read before the next product replaces
    // it.
    ZY1 = y.Z();
    SP_Y2 = y.sum_of_products(x2);
    ZY2 = y.Z();
    SP_12 = x1.sum_of_products(x2);
    Z12 = x1.Z();
    bY1 = SP_Y1 / SSX1;
    bY2 = SP_Y2 / SSX2;
    b12 = SP_12 / SSX2;
    b21 = SP_12 / SSX1;
    bY1_2 = (SP_Y1 - bY2 * SP_12) / (SSX1 - SP_12 * b12);
    bY2_1 = (SP_Y2 - bY1 * SP_12) / (SSX2 - SP_12 * b21);
    rY1 = SP_Y1 / std::sqrt(SSY * SSX1);
    rY2 = SP_Y2 / std::sqrt(SSY * SSX2);
    r12 = SP_12 / std::sqrt(SSX1 * SSX2);
    // The part shared with the other matrix is taken out: rY1 = 0.6, rY2 = 0.5 and r12 = 0.4 give
    // 0.4 / sqrt(0.75 * 0.84), about 0.504.
    rY1_2 = (rY1 - r12 * rY2) / std::sqrt((1 - rY2 * rY2) * (1 - r12 * r12));
    rY2_1 = (rY2 - rY1 * r12) / std::sqrt((1 - rY1 * rY1) * (1 - r12 * r12));
    const double d = 1 - r12 * r12;
    // When X1 and X2 are perfectly correlated d is 0, and the betas, R2 and unexplained keep their
    // former values. With the correlations 0.6, 0.5 and 0.4, the betas are about 0.476 and 0.310
    // and R2 about 0.44.
    if (d > 0) {
        betaY1 = (rY1 - r12 * rY2) / d;
        betaY2 = (rY2 - rY1 * r12) / d;
        R2 = betaY1 * betaY1 + betaY2 * betaY2 + 2 * betaY1 * betaY2 * r12;
        unexplained = 1 - R2;
    }
}

void Mantel::compute_correlation(RectMat& y, RectMat& x1) {
    for (RectMat* m : {&y, &x1})
        if (!m->create_index()) throw std::bad_alloc();
    SSY = y.compute_SSX();
    meanY = y.mean();
    SSX1 = x1.compute_SSX();
    meanX1 = x1.mean();
    SP_Y1 = y.sum_of_products(x1);
    ZY1 = y.Z();
    bY1 = SP_Y1 / SSX1;
    rY1 = SP_Y1 / std::sqrt(SSY * SSX1);
    // With a single explanatory matrix the standardised slope is the correlation itself.
    betaY1 = rY1;
    R2 = rY1 * rY1;
    unexplained = 1 - R2;
}

// The slots are equal, larger and smaller random values, in that order. A NaN on either side fails
// both comparisons and is counted as equal.
void Mantel::count(double random, double observed, int* three) {
    if (observed > random)
        ++three[2];
    else if (random > observed)
        ++three[1];
    else
        ++three[0];
}

void Mantel::test_correlation(RectMat& y, RectMat& x1, const int& permutations) {
    if (permutations < 1) return;
    num_permutations = permutations;
    *_AOS_ << "\nStarting " << permutations << " permutations ...\n";
    const std::clock_t start = std::clock();
    // Taken before the first permute_index, which rearranges y in place.
    const double observed = y.computeZ(x1);
    counts[0] = counts[1] = counts[2] = 0;
    for (int k = 0; k < permutations; ++k) {
        y.permute_index();
        count(y.computeZ(x1), observed, counts);
    }
    // Ties count against significance: 950 smaller values in 1000 permutations give P = 0.05,
    // whatever the split between equal and larger.
    P_Y1 = 1.0 - static_cast<double>(counts[2]) / permutations;
    *_AOS_ << "\ndone in " << elapsed_ms(start) << "ms";
}

void Mantel::test_correlation(RectMat& y, RectMat& x1, RectMat& x2, const int& permutations) {
    if (permutations < 1) return;
    num_permutations = permutations;
    *_AOS_ << "\nStarting " << permutations << " permutations ...\n";
    const std::clock_t start = std::clock();
    for (int& c : counts) c = 0;
    // Rearranging the items of Y changes no sum of squares, and X1 and X2 stay put, so these
    // divisors and r12 hold for every permutation.
    const double rootY1 = std::sqrt(SSY * SSX1), rootY2 = std::sqrt(SSY * SSX2);
    const double shared = 1 - r12 * r12;
    for (int k = 0; k < permutations; ++k) {
        y.permute_index();
        const double s1 = y.sum_of_products(x1);
        const double z1 = y.Z();
        const double s2 = y.sum_of_products(x2);
        const double z2 = y.Z();
        const double r1 = s1 / rootY1, r2 = s2 / rootY2;
        const double p1 = (r1 - r12 * r2) / std::sqrt((1 - r2 * r2) * shared);
        const double p2 = (r2 - r12 * r1) / std::sqrt((1 - r1 * r1) * shared);
        // Each statistic owns three consecutive slots, which is why the P values below read slots
        // 2, 5, 8 and 11.
        count(z1, ZY1, counts);
        count(z2, ZY2, counts + 3);
        count(p1, rY1_2, counts + 6);
        count(p2, rY2_1, counts + 9);
    }
    P_Y1 = 1.0 - static_cast<double>(counts[2]) / permutations;
    P_Y2 = 1.0 - static_cast<double>(counts[5]) / permutations;
    P_Y1_2 = 1.0 - static_cast<double>(counts[8]) / permutations;
    P_Y2_1 = 1.0 - static_cast<double>(counts[11]) / permutations;
    *_AOS_ << "\ndone in " << elapsed_ms(start) << "ms";
}

void Mantel::print_correlations(std::ostream& out) {
    out << "\nCorrelations:\n  r(Y,X1) = " << rY1 << "\n  b(Y,X1) = " << bY1 << "\n";
    if (matrix_number == 3)
        out << "  r(Y,X2) = " << rY2 << "\n  r(X1,X2) = " << r12 << "\n  r(Y,X1.X2) = " << rY1_2
            << "\n  r(Y,X2.X1) = " << rY2_1 << "\n";
    out << "  R2 = " << R2 << "\n";
}

// After a call with fewer than one permutation, the number and P values printed are those the
// members already held.
void Mantel::print_p_values(std::ostream& out) {
    out << "\nPermutations: " << num_permutations << "\n  P(Y,X1) = " << P_Y1 << "\n";
    if (matrix_number == 3)
        out << "  P(Y,X2) = " << P_Y2 << "\n  P(Y,X1.X2) = " << P_Y1_2 << "\n  P(Y,X2.X1) = " << P_Y2_1 << "\n";
}

}  // namespace ombrecalc
