/*
 * Tests the blocks from the parsing of their file to the single step of a chain. A test that
 * calibrates first builds the model and its data, writes the combination files, reads the blocks,
 * creates their combinations and fills a small table by hand, so that thresholds, widths and
 * starting values can be worked out on paper. The random choice of a block is tested over many
 * steps, against the state of the priors before each one.
 */
#include "sampling/suff_stat_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sampling/calibration_setup_for_tests.h"
#include "support/thrown_message.h"

namespace kestrune {

using test_support::thrownMessage;

namespace {

std::vector<std::string> names(const TSuffStatBlock& block) {
    std::vector<std::string> result;
    for (const my_string& n : block.getPriorNames()) result.emplace_back(n.c_str());
    return result;
}

class SuffStatBlockTest : public ::testing::Test {
protected:
    CalibrationSetup setup;

    // Each call overwrites the same blocks.txt, so the messages of successive cases name the same
    // path.
    std::unique_ptr<TSuffStatBlockVector> blocks(const std::string& text) {
        setup.dir.write("blocks.txt", text);
        return std::make_unique<TSuffStatBlockVector>(setup.name("blocks.txt"), &setup.generator);
    }
    // The blocks are dropped at once; only the message of the exception matters.
    std::string error(const std::string& text) {
        return thrownMessage([&] { blocks(text); });
    }
};

TEST_F(SuffStatBlockTest, BlocksFile) {
    // Holds a comment line, leading blanks, a Windows line end, a tab, a trailing comment, an
    // empty line and a repeated line. The repeat must neither fail nor list a twice.
    auto read = blocks("// blocks\n  a f1.txt\r\nb\tf2.txt // second block\n\nc f1.txt\na f1.txt\n");
    ASSERT_EQ(read->numBlocks(), 2);
    EXPECT_EQ(read->block(0).getLinearCombFile(), "f1.txt");
    EXPECT_EQ(names(read->block(0)), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(names(read->block(1)), (std::vector<std::string>{"b"}));

    std::string file = setup.path("blocks.txt");
    EXPECT_EQ(error("a f1.txt\nb f2.txt\nb f1.txt\n"),
              "The prior name 'b' is listed for several linear combination files in '" + file + "' !");
    EXPECT_EQ(error("// only a comment\n\n"), "The SuffStatFile '" + file + "' does not define any block!");
    // The second blank makes an empty field between the names, so the line has three fields.
    EXPECT_EQ(error("a  f1.txt\n"), "The line 'a  f1.txt' of the SuffStatFile '" + file +
                                        "' does not hold a prior name and a file name separated by one blank or tab!");
    // A prior without its file would never move.
    EXPECT_EQ(error("a f1.txt\nlonely\n"), "The line 'lonely' of the SuffStatFile '" + file +
                                               "' does not hold a prior name and a file name separated by one blank or "
                                               "tab!");
    EXPECT_EQ(error("a f1.txt extra\n"), "The line 'a f1.txt extra' of the SuffStatFile '" + file +
                                             "' does not hold a prior name and a file name separated by one blank or "
                                             "tab!");
    EXPECT_EQ(thrownMessage([&] { TSuffStatBlockVector none(setup.name("none.txt"), &setup.generator); }),
              "The SuffStatFile '" + setup.path("none.txt") + "' can not be read!");
}

TEST_F(SuffStatBlockTest, EveryBlockGetsItsOwnThresholdWidthsAndStartingValues) {
    // File order a, b, c; block 1 holds a and c (judged by s1), block 2 b
    // (judged by s2).
    setup.build("[PARAMETERS]\n0 a unif 0 100\n0 b unif 0 100\n0 c unif 0 100\n", "s1 s2\n0 0\n",
                {{"stdLinearCombForDist", "1"}});
    // The last number is the statistic's coefficient: block 1 is judged by s1, block 2 by 2 s2.
    setup.dir.write("l1.txt", "s1 0 1 1\n");
    setup.dir.write("l2.txt", "s2 0 1 2\n");
    auto read = blocks("a " + setup.path("l1.txt") + "\nb " + setup.path("l2.txt") + "\nc " + setup.path("l1.txt") + "\n");
    read->createLinearCombObjects(setup.data.get());
    // Row i: s1 = i, s2 = 9 - i; a = 10 i, b = 20 i, c = 30 i.
    auto table = setup.table(10);
    // The two statistics run in opposite directions, so the blocks retain opposite ends of the
    // table.
    for (int i = 0; i < 10; ++i) setup.add(*table, {10.0 * i, 20.0 * i, 30.0 * i}, {double(i), 9.0 - i});
    table->calculateMeanVariances();
    read->setThresholdAndMcmcRanges(table.get(), setup.inputFiles.get(), 0.3f, 1.0f);

    // Standardised by the combinations' variances: 2 s2 varies four times as
    // much as s1, which standardisation takes away.
    const TSuffStatBlock& first = read->block(0);
    const TSuffStatBlock& second = read->block(1);
    // The values 0 to 9 have squared deviations summing to 82.5, and 82.5 / 9 = 55 / 6. The
    // coefficient 2 of the second block multiplies the variance by 4.
    EXPECT_DOUBLE_EQ(first.getLinearComb()->linearCombVariances[0], 55.0 / 6.0);
    EXPECT_DOUBLE_EQ(second.getLinearComb()->linearCombVariances[0], 4 * 55.0 / 6.0);
    // A proportion of 0.3 of 10 rows picks the sorted distance at index 3. The statistics nearest
    // the observed 0 are 0, 1, 2, 3, hence 3 over the standard deviation. In the second block the
    // factor 2 cancels: 2 * 3 / (2 * sqrt(55 / 6)).
    EXPECT_DOUBLE_EQ(first.getThreshold(), 3 / std::sqrt(55.0 / 6.0));
    EXPECT_DOUBLE_EQ(second.getThreshold(), 3 / std::sqrt(55.0 / 6.0));
    // Block 1 retains rows 0-2; block 2 the first three of rows 6-9, which
    // lie at or below its threshold.
    ASSERT_EQ(first.getNumStartingValues(), 3);
    // Index 1 is c, the second prior of its block although the third of the model: 30 * 2 = 60.
    EXPECT_EQ(first.getStartingValue(1, 2), 60.0) << "c in row 2";
    EXPECT_EQ(second.getStartingValue(0, 0), 120.0) << "b in row 6";
    EXPECT_EQ(second.getStartingValue(0, 2), 160.0) << "b in row 8";
    // The widths follow the spread of the retained values: 0, 10, 20 for a, then 120, 140, 160 for
    // b and 0, 30, 60 for c. That a keeps its 10 shows that calibrating block 2 leaves the priors
    // of block 1 alone.
    EXPECT_DOUBLE_EQ(setup.inputFiles->priors->simplePriors[0]->mcmcStep, 10.0);
    EXPECT_DOUBLE_EQ(setup.inputFiles->priors->simplePriors[1]->mcmcStep, 20.0);
    EXPECT_DOUBLE_EQ(setup.inputFiles->priors->simplePriors[2]->mcmcStep, 30.0);

    // Each block starts from one of its rows; the saved values stay.
    for (TSimplePrior* p : setup.inputFiles->priors->simplePriors) p->oldValue = -1;
    read->setStartingValues(setup.inputFiles.get());
    double a = setup.inputFiles->priors->simplePriors[0]->curValue;
    double b = setup.inputFiles->priors->simplePriors[1]->curValue;
    double c = setup.inputFiles->priors->simplePriors[2]->curValue;
    // In the table c is 3 a only within a row, so values mixed from two rows would fail here.
    EXPECT_EQ(c, 3 * a) << "a and c from the same row";
    EXPECT_TRUE(a == 0 || a == 10 || a == 20) << a;
    EXPECT_TRUE(b == 120 || b == 140 || b == 160) << b;
    // The mark of -1 set above must survive, as only current values may move to the starting
    // point.
    EXPECT_EQ(setup.inputFiles->priors->simplePriors[0]->oldValue, -1);
}

TEST_F(SuffStatBlockTest, EachStepMovesTheBlockChosenAtRandom) {
    setup.build("[PARAMETERS]\n0 a unif 0 100\n0 b unif 0 100\n0 c unif 0 100\n", "s1 s2\n0 0\n");
    setup.dir.write("l1.txt", "s1 0 1 1\n");
    setup.dir.write("l2.txt", "s2 0 1 1\n");
    auto read = blocks("a " + setup.path("l1.txt") + "\nb " + setup.path("l2.txt") + "\n");
    read->createLinearCombObjects(setup.data.get());
    auto table = setup.table(4);
    for (int i = 0; i < 4; ++i) setup.add(*table, {1.0 * i, 2.0 * i, 3.0 * i}, {double(i), double(i)});
    table->calculateMeanVariances();
    read->setThresholdAndMcmcRanges(table.get(), setup.inputFiles.get(), 0.5f, 1.0f);
    // Replaces the calibrated widths by one that is small against the range of 0 to 100, and gives
    // all priors the same known start.
    for (TSimplePrior* p : setup.inputFiles->priors->simplePriors) {
        p->curValue = 50;
        p->mcmcStep = 1;
    }
    int firstChosen = 0;
    const int steps = 4000;
    for (int s = 0; s < steps; ++s) {
        std::vector<double> before;
        for (TSimplePrior* p : setup.inputFiles->priors->simplePriors) before.push_back(p->curValue);
        read->createNewInputFiles(setup.inputFiles.get(), s);
        int chosen = read->currentBlock();
        firstChosen += chosen == 0;
        const auto& now = setup.inputFiles->priors->simplePriors;
        // Holds in both directions: a prior moves when its block is chosen and stays put when the
        // other one is.
        EXPECT_EQ(now[0]->curValue != before[0], chosen == 0);
        EXPECT_EQ(now[1]->curValue != before[1], chosen == 1);
        EXPECT_EQ(now[2]->curValue, 50.0) << "a prior in no block never moves";
    }
    // With 4000 fair choices the share has a standard deviation of about 0.008, so the tolerance
    // is nearly four of them.
    EXPECT_NEAR(firstChosen / double(steps), 0.5, 0.03);

    // The distance and threshold are those of the block chosen last.
    setup.setCurrent({50, 50, 50}, {3, 4});
    // This model does not ask for standardised combinations, so the distance from the observed 0
    // is the plain statistic, 3 for s1 or 4 for s2.
    EXPECT_DOUBLE_EQ(read->calculateDistance(setup.data.get()), read->currentBlock() == 0 ? 3.0 : 4.0);
}

TEST_F(SuffStatBlockTest, BlockPriorsMustBeSimplePriors) {
    // The complex parameter d passes the reading of the blocks file, which knows no model; it is
    // refused only when the calibration looks up its number.
    setup.build("[PARAMETERS]\n0 a unif 0 1\n[COMPLEX PARAMETERS]\n0 d = a * 2\n", "s1 s2\n0 0\n");
    setup.dir.write("l1.txt", "s1 0 1 1\n");
    auto read = blocks("d " + setup.path("l1.txt") + "\n");
    read->createLinearCombObjects(setup.data.get());
    auto table = setup.table(3);
    for (int i = 0; i < 3; ++i) setup.add(*table, {0.1 * i}, {double(i), 0});
    // The lookup comes before any use of the table, so its means and variances are not needed
    // here.
    EXPECT_EQ(thrownMessage([&] { read->setThresholdAndMcmcRanges(table.get(), setup.inputFiles.get(), 0.5f, 1.0f); }),
              "The prior 'd' requested in in a SuffStatBlock does not exist!!");
}

}  // namespace

}  // namespace kestrune
