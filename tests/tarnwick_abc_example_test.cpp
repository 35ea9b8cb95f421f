// The worked ABC example of examples/tarnwick, run as a user runs it
// (examples/tarnwick/run.sh) on the built programs: kestrune draws the
// growth and migration rates, rewrites the settings template, runs
// Tarnwick --script and ombrecalc for every simulation, then estimates.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace {

using test_support::ProgramResult;
using test_support::ScratchDir;
using test_support::splitTable;
using test_support::Table;

#if defined(TARNWICK_BIN) && defined(OMBRECALC_BIN)

TEST(TarnwickAbcExample, EverySimulationIsRecordedWithItsOwnStatisticsAndEstimated) {
    ScratchDir dir;
    const std::string work = dir.file("example");
    const std::string script = std::string(TEST_DATA_DIR) + "/../../examples/tarnwick/run.sh";
    const ProgramResult r =
        dir.run("/usr/bin/env", {std::string("KESTRUNE=") + KESTRUNE_BIN, std::string("TARNWICK=") + TARNWICK_BIN,
                                 std::string("OMBRECALC=") + OMBRECALC_BIN, "SIMS=40", "RETAINED=20",
                                 "EXAMPLE_DIR=" + work, script});
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    // The observed data's rates lie strictly inside their flat priors, so
    // that an interval of the posterior can cover them.
    std::map<std::string, std::pair<double, double>> priors;
    for (const std::string& line : test_support::splitLines(dir.read("example/tarnwick.est"))) {
        std::istringstream fields(line);
        std::string integer, name, type;
        double low = 0, high = 0;
        if (fields >> integer >> name >> type >> low >> high && type == "unif") priors[name] = {low, high};
    }
    const std::map<std::string, std::string> keys = {{"growth", "GrowthRate = "}, {"migration", "MigrationRate = "}};
    ASSERT_EQ(priors.size(), keys.size());
    for (const auto& [name, key] : keys) {
        double observedValue = -1;
        for (const std::string& line : test_support::splitLines(dir.read("example/observed.txt")))
            if (line.rfind(key, 0) == 0) observedValue = std::stod(line.substr(key.size()));
        EXPECT_GT(observedValue, priors[name].first) << name;
        EXPECT_LT(observedValue, priors[name].second) << name;
    }

    // The observed statistics: a header line and a values line, each field
    // followed by a tab.
    const Table observed = splitTable(dir.read("example/tarnwick.obs"));
    ASSERT_EQ(observed.size(), 2u);
    const std::vector<std::string> statistics = {"S_1", "S_2", "Pi_1", "Pi_2", "FST_2_1"};
    EXPECT_EQ(observed[0], (std::vector<std::string>{"S_1", "S_2", "Pi_1", "Pi_2", "FST_2_1", ""}));

    const Table rows = splitTable(dir.read("example/tarnwick_sampling1.txt"));
    ASSERT_EQ(rows.size(), 41u);
    std::vector<std::string> header = {"Sim", "growth", "migration"};
    header.insert(header.end(), statistics.begin(), statistics.end());
    EXPECT_EQ(rows[0], header);
    std::set<std::vector<std::string>> seen;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), header.size()) << i;
        const double growth = std::stod(rows[i][1]), migration = std::stod(rows[i][2]);
        EXPECT_GE(growth, 0.2);
        EXPECT_LE(growth, 0.9);
        EXPECT_GE(migration, 0.05);
        EXPECT_LE(migration, 0.3);
        // Both samples hold segregating sites.
        EXPECT_GT(std::stod(rows[i][3]), 0) << i;
        EXPECT_GT(std::stod(rows[i][4]), 0) << i;
        seen.insert(std::vector<std::string>(rows[i].begin() + 3, rows[i].end()));
    }
    // No simulation repeats another's data.
    EXPECT_EQ(seen.size(), 40u);

    const Table posterior = splitTable(dir.read("example/tarnwick_estimation_PosteriorCharacteristics_Obs0.txt"));
    ASSERT_GE(posterior.size(), 3u);
    EXPECT_EQ(posterior[0], (std::vector<std::string>{"what", "growth", "migration"}));
    EXPECT_EQ(posterior[2][0], "mean");
    EXPECT_GE(std::stod(posterior[2][1]), 0.2);
    EXPECT_LE(std::stod(posterior[2][1]), 0.9);
    EXPECT_GE(std::stod(posterior[2][2]), 0.05);
    EXPECT_LE(std::stod(posterior[2][2]), 0.3);
}

#endif

}  // namespace
