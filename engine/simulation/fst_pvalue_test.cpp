#include "simulation/fst_pvalue.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace ombrecalc;

struct Cloud {
    MY_TArrayAsVector<double> het{0, 100};
    MY_TArrayAsVector<double> stat{0, 100};
    // n F-statistics evenly over [lo, hi] (the midpoints of n equal cells),
    // every one at heterozygosity h.
    void add_even(int n, double lo, double hi, double h) {
        for (int i = 0; i < n; ++i) {
            het.Add(h);
            stat.Add(lo + (hi - lo) * (i + 0.5) / n);
        }
    }
    double p(double F, double H, int bins = 200) const { return calcFSTpvalue(F, het, stat, 0.025, H, 0.04, bins); }
};

// A uniform cloud over [0.2, 0.6]: the tails are the shares of the interval
// below and above F, the kernel's spill cancelling inside the interval.
TEST(FstPValue, UniformCloudGivesTheShareOfTheInterval) {
    Cloud c;
    c.add_even(2000, 0.2, 0.6, 0.3);
    EXPECT_NEAR(c.p(0.25, 0.3), 0.125, 1e-4);
    EXPECT_NEAR(c.p(0.55, 0.3), 0.125, 1e-4);
    EXPECT_NEAR(c.p(0.40, 0.3), 0.5, 1e-4);
    // Loci 0.4 away in heterozygosity are not selected.
    Cloud both;
    both.add_even(250, 0.0, 0.1, 0.7);
    both.add_even(2000, 0.2, 0.6, 0.3);
    both.add_even(250, 0.0, 0.1, 0.7);
    for (double F : {0.25, 0.4, 0.55}) EXPECT_DOUBLE_EQ(both.p(F, 0.3), c.p(F, 0.3)) << F;
    // The weight of a locus falls with its distance in heterozygosity, but a
    // cloud at one heterozygosity is the same cloud wherever H lies within
    // the bandwidth.
    EXPECT_NEAR(c.p(0.25, 0.33), 0.125, 1e-4);
}

TEST(FstPValue, NegativeFIntegratesFromFMinusATenth) {
    Cloud c;
    c.add_even(2000, -0.2, 0.2, 0.5);
    // Lower tail over [-0.15, -0.05]: a quarter of the cloud; the upper tail
    // holds the rest above -0.05.
    EXPECT_NEAR(c.p(-0.05, 0.5), 0.25, 1e-4);
}

TEST(FstPValue, EdgeCases) {
    Cloud c;
    c.add_even(100, 0.2, 0.3, 0.5);
    EXPECT_EQ(c.p(0.25, 0.5, 0), 0.0) << "no bins";
    EXPECT_EQ(c.p(0.25, 0.5, -3), 0.0);
    EXPECT_EQ(c.p(0.25, 0.9), 0.0) << "no locus within the bandwidth";
    EXPECT_EQ(c.p(0.4, 0.5), 0.0) << "beyond every f + bwF the upper tail is 0";
    // A locus exactly bwH away weighs nothing: alone it selects nothing.
    Cloud edge;
    edge.het.Add(0.5);
    edge.stat.Add(0.3);
    EXPECT_EQ(calcFSTpvalue(0.3, edge.het, edge.stat, 0.025, 0.5 + 0.04, 0.04, 200), 0.0);
    // One locus: its kernel splits in halves around it.
    EXPECT_NEAR(calcFSTpvalue(0.3, edge.het, edge.stat, 0.025, 0.5, 0.04, 200), 0.5, 1e-4);
    Cloud none;
    EXPECT_EQ(none.p(0.3, 0.5), 0.0);
}

}  // namespace
