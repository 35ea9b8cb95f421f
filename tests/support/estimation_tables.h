#ifndef TEST_SUPPORT_ESTIMATION_TABLES_H
#define TEST_SUPPORT_ESTIMATION_TABLES_H

// Readers of the tables that kestrune's estimations write.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace test_support {

// A number of a table; subnormal values too (std::stod refuses them).
inline double number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

inline Table readTable(const ScratchDir& dir, const std::string& name) { return splitTable(dir.read(name)); }

inline std::string header(const ScratchDir& dir, const std::string& name) { return splitLines(dir.read(name)).at(0); }

// The row of a characteristics file by its label, as numbers.
inline std::vector<double> characteristic(const Table& t, const std::string& label) {
    for (const auto& row : t)
        if (row[0] == label) {
            std::vector<double> v;
            for (size_t i = 1; i < row.size(); ++i) v.push_back(number(row[i]));
            return v;
        }
    ADD_FAILURE() << "no row " << label;
    return {};
}

// Area, mean and standard deviation of parameter p's density in a
// posterior-estimates table, by the trapezoid rule.
struct DensityMoments {
    double area, mean, sd;
};

inline DensityMoments densityMoments(const Table& est, int p) {
    double m0 = 0, m1 = 0, m2 = 0;
    for (size_t k = 1; k + 1 < est.size(); ++k) {
        double x0 = number(est[k][1 + 2 * p]), x1 = number(est[k + 1][1 + 2 * p]);
        double d0 = number(est[k][2 + 2 * p]), d1 = number(est[k + 1][2 + 2 * p]);
        double h = x1 - x0;
        m0 += h * (d0 + d1) / 2;
        m1 += h * (d0 * x0 + d1 * x1) / 2;
        m2 += h * (d0 * x0 * x0 + d1 * x1 * x1) / 2;
    }
    double mean = m1 / m0;
    return {m0, mean, std::sqrt(m2 / m0 - mean * mean)};
}

}  // namespace test_support

#endif
