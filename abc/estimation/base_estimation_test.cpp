/*
 * Builds estimations from settings text against a small generated table and checks what the base
 * makes of them: defaults, refusals with their exact messages, joint groups, the density grid and
 * the regression. The fixture writes the observation and simulation files, and a probe subclass
 * opens the base's members so that a test can plant a known density instead of running a whole
 * estimation. Tests that work on the grid call standardize, then preparePosteriorDensityPoints,
 * and then setPosterior. The regression test instead fills the retained matrices from distances it
 * chooses itself.
 */
#include "estimation/base_estimation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "sampling/exception.h"
#include "support/scratch_dir.h"
#include "support/thrown_message.h"

namespace kestrune {

using test_support::ScratchDir;
using test_support::thrownMessage;

namespace {

// Opens the settings and the posterior state to the tests.
class TProbeEstimation : public TBaseEstimation {
public:
    using TBaseEstimation::TBaseEstimation;
    using TBaseEstimation::diracPeakWidth;
    using TBaseEstimation::jointPosteriorStorage;
    using TBaseEstimation::numSimsRandomValidation;
    using TBaseEstimation::posteriorDensityPoints;
    using TBaseEstimation::posteriorMatrix;
    using TBaseEstimation::SigmaS;
    using TBaseEstimation::step;
    using TBaseEstimation::theta;
    using TBaseEstimation::mySimData;
    using TBaseEstimation::obsValues;

    // Gives every parameter the same density over the grid; density receives the grid row, counted
    // from 1. The areas have to be renewed along with the matrix, because they describe the
    // density being replaced.
    void setPosterior(const std::function<double(int)>& density) {
        posteriorMatrix.ReSize(posteriorDensityPoints, numParams());
        for (int k = 1; k <= posteriorDensityPoints; ++k)
            for (int p = 1; p <= numParams(); ++p) posteriorMatrix(k, p) = density(k);
        // Each area is the one on the 0 to 1 scale times the parameter's own range. The range
        // arrays count from 0 while the NEWMAT containers count from 1, hence p - 1.
        marginalAreas.ReSize(numParams());
        for (int p = 1; p <= numParams(); ++p)
            marginalAreas(p) = (mySimData->paramMaxima[p - 1] - mySimData->paramMinima[p - 1]) *
                               getScaledArea(posteriorMatrix.Column(p));
    }
};

class BaseEstimationTest : public testing::Test {
protected:
    ScratchDir dir;
    TLog log;
    TRandomGenerator generator{5, true};

    void SetUp() override {
        dir.write("o.obs", "s1 s2\n1 2\n");
        std::string sims = "Sim\tp1\tp2\tp3\tp4\ts1\ts2\n";
        // The moduli give each column its own period, so the columns are not copies of one
        // another. Row 8, for instance, holds p1 = 11, p2 = 3, p3 = 2, p4 = 8, s1 = 56 % 13 = 4
        // and s2 = 40 % 17 = 6. The ranges that later tests rely on follow from here: p1 runs from
        // 10 to 16 and p2 from 0 to 4.
        for (int i = 0; i < 30; ++i)
            sims += std::to_string(i) + "\t" + std::to_string(10 + i % 7) + "\t" + std::to_string(i % 5) + "\t" +
                    std::to_string(i % 3) + "\t" + std::to_string(i % 11) + "\t" + std::to_string((i * 7) % 13) +
                    "\t" + std::to_string((i * 5) % 17) + "\n";
        dir.write("s.txt", sims);
    }
    std::unique_ptr<TProbeEstimation> make(const std::string& extra) {
        // Columns count from 1 and the first is Sim, so 2-5 selects p1 to p4. The extra settings
        // come last, and the case with a second outputPrefix expects that later one to count.
        std::string input = "obsName " + dir.file("o.obs") + "\nsimName " + dir.file("s.txt") +
                            "\nparams 2-5\nmaxReadSims 1000\noutputPrefix " + dir.file("out_") + "\n" + extra;
        // The parameters live only until make returns, so an estimation under test has to take all
        // it needs from them in its constructor.
        TParameters parameters(dir.write("in.input", input).c_str(), 0, nullptr);
        return std::make_unique<TProbeEstimation>(&parameters, &generator, &log);
    }
    std::string errorOfSettings(const std::string& extra) {
        // The settings are checked during construction, so building the object is enough to
        // provoke the error.
        return thrownMessage([&] { make(extra); });
    }
};

TEST_F(BaseEstimationTest, DefaultsAndTheirConditions) {
    auto e = make("");
    EXPECT_EQ(e->posteriorDensityPoints, 100);
    EXPECT_FLOAT_EQ(e->diracPeakWidth, 0.001f);
    // With numRetained 500 the default width is 1/500 = 0.002. An explicit 0 counts as not set and
    // gives the same value, while 0.05 is taken as it stands.
    EXPECT_FLOAT_EQ(make("numRetained 500\n")->diracPeakWidth, 0.002f);
    EXPECT_FLOAT_EQ(make("numRetained 500\ndiracPeakWidth 0\n")->diracPeakWidth, 0.002f);
    EXPECT_FLOAT_EQ(make("diracPeakWidth 0.05\n")->diracPeakWidth, 0.05f);
    // Zero falls back to the default of 100 points; 1 and -3 are refused, as the next test shows.
    EXPECT_EQ(make("posteriorDensityPoints 0\n")->posteriorDensityPoints, 100);
    // The unknown start tag passes because sampleMCMC is 0; with the chain on, the same tag is an
    // error.
    EXPECT_NO_THROW(make("numRetained 10\nsampleMCMC 0\nsampleMCMCStart foo\n"));
    // Without a chain the flag is off, and the grid densities need no samples.
    EXPECT_NO_THROW(make("jointPosteriorDensityPoints 5\njointPosteriors 2,3\njointPosteriorDensityFromMCMC 1\n"));
    // Construction alone leaves a header in the first file and creates the second one empty. Every
    // make above used the same prefix, so a header appended rather than rewritten would show up
    // here more than once.
    EXPECT_EQ(dir.read("out_L1DistancePriorPosterior.txt"), "\tp1\tp2\tp3\tp4\n");
    EXPECT_EQ(dir.read("out_marginalDensity.txt"), "");
}

TEST_F(BaseEstimationTest, SettingsErrorsNameTheirKey) {
    struct Case {
        const char* extra;
        const char* message;
    } cases[] = {
        {"numRetained 9\n", "The number of simulations to retain is set to a value <10!"},
        {"posteriorDensityPoints 1\n", "'posteriorDensityPoints' has to be set to 2 or more!"},
        {"posteriorDensityPoints -3\n", "'posteriorDensityPoints' has to be set to 2 or more!"},
        {"sampleMCMC 1\nsampleMCMCStart foo\n", "'foo' is an unknown tag used for 'sampleMCMCStart'!"},
        {"sampleMCMC 1\nsampleMCMCSampling 0\n", "'sampleMCMCSampling' has to be set to 1 or more!"},
        {"jointPosteriors 2,3\n", "The parameter 'jointPosteriorDensityPoints' is not defined in the inputfile!"},
        {"jointPosteriorDensityPoints 5\njointPosteriors 3-2\n", "Problem reading the joint posterior string!"},
        {"jointPosteriorDensityPoints 5\njointPosteriors 2,x\n", "Problem reading the joint posterior string!"},
        {"jointPosteriorDensityPoints 5\njointPosteriors 2,0\n", "Problem reading the joint posterior string!"},
        {"jointPosteriorDensityPoints 5\njointPosteriors 2;,,\n", "Problem reading the joint posterior string!"},
        {"jointPosteriorDensityPoints 5\njointPosteriors 2,3;;\n", "The list 'jointPosteriors' holds an empty entry!"},
        {"jointPosteriorDensityPoints 5\njointPosteriors 2,6\n",
         "Column 6 is requested for a joint posterior estimate, but is not a used parameter!"},
        {"jointPosteriorDensityPoints 5\njointPosteriors 3\n",
         "Only one parameter chosen to compute joint posterior estimate!"},
        {"jointPosteriorDensityPoints 5\njointPosteriors 2,3\nsampleMCMC 1\njointPosteriorDensityFromMCMC 1\n",
         "'jointSamples' has to be set to 1 or more when 'jointPosteriorDensityFromMCMC' is on!"},
        {"jointPosteriorDensityPoints 5\njointPosteriors 2,3\nsampleMCMC 1\njointPosteriorDensityFromMCMC 1\n"
         "jointSamples -4\n",
         "'jointSamples' has to be set to 1 or more when 'jointPosteriorDensityFromMCMC' is on!"},
    };
    // Streaming the settings text tells which case failed, since all of them share this one line.
    for (const Case& c : cases) EXPECT_EQ(errorOfSettings(c.extra), c.message) << c.extra;
    // make supplies a valid obsName first, so the case of a missing observation file writes its
    // own input.
    EXPECT_EQ(thrownMessage([&] {
                  TParameters parameters(dir.write("in.input", "obsName x\n").c_str(), 0, nullptr);
                  TProbeEstimation e(&parameters, &generator, &log);
              }),
              "File with observed statistics 'x' could not be opened!");
    // The scratch directory has no subdirectory called missing, so the output file cannot be
    // created there.
    EXPECT_EQ(errorOfSettings("outputPrefix " + dir.file("missing/run_") + "\n"),
              "The output file '" + dir.file("missing/run_") + "marginalDensity.txt' could not be created!");
}

TEST_F(BaseEstimationTest, JointPosteriorGroups) {
    auto e = make("jointPosteriorDensityPoints 5\njointPosteriors 2-4;5,3,;\n");
    ASSERT_EQ(e->jointPosteriorStorage.size(), 2u);
    // Groups hold parameter indices from 0, while the setting names table columns from 1 with Sim
    // in front: column 2 becomes index 1. The second group, written 5,3, comes back in ascending
    // order as 2 and 4, and its trailing comma and semicolon add nothing.
    EXPECT_EQ(e->jointPosteriorStorage[0]->parameters(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(e->jointPosteriorStorage[1]->parameters(), (std::vector<int>{2, 4}));
    // Doubled separators between filled entries are skipped, which leaves the groups 2,3 and 4,5.
    EXPECT_EQ(make("jointPosteriorDensityPoints 5\njointPosteriors 2,,3;;4,5\n")->jointPosteriorStorage.size(), 2u);
}

TEST_F(BaseEstimationTest, RandomValidationIsReducedToTheTable) {
    // Capturing has to begin before make, because the warning is written while the object is being
    // constructed.
    testing::internal::CaptureStdout();
    auto e = make("randomValidation 100\n");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(e->numSimsRandomValidation, 30);
    EXPECT_NE(out.find("WARNING: 'randomValidation' is larger than the number of simulations read: using 30 "
                       "simulations!"),
              std::string::npos);
}

TEST_F(BaseEstimationTest, GridAndCharacteristicsOfAFlatPosterior) {
    auto e = make("");
    e->standardize();
    e->preparePosteriorDensityPoints();
    // The 100 points include both ends of the scaled range, which leaves 99 steps between them.
    EXPECT_FLOAT_EQ(e->step, 1.0f / 99.0f);
    EXPECT_DOUBLE_EQ(e->theta(1), 0.0);
    EXPECT_NEAR(e->theta(100), 1.0, 1e-6);
    EXPECT_FLOAT_EQ(e->thetaParameterScale(1, 1), 10.0f);
    EXPECT_FLOAT_EQ(e->thetaParameterScale(1, 100), 16.0f);
    // The height 2 is arbitrary: a flat density must give the same characteristics whatever its
    // level.
    e->setPosterior([](int) { return 2.0; });
    // Parameter 1 spans 10 to 16.
    EXPECT_NEAR(e->getPosteriorquantile(1, 0.5f), 10.0f + 6.0f * 49.0f / 99.0f, 1e-4);
    // The expected positions lie at 99q - 0.5 steps, half a step below the plain share of the
    // range: 24.75 - 0.5 = 24.25 for q = 0.25, 49 for the median and 73.75 for q = 0.75.
    EXPECT_NEAR(e->getPosteriorquantile(1, 0.25f), 10.0f + 6.0f * 24.25f / 99.0f, 1e-4);
    EXPECT_NEAR(e->getPosteriorquantile(1, 0.75f), 10.0f + 6.0f * 73.75f / 99.0f, 1e-4);
    // All grid points tie for the mode, and the first one, at the lower end of the range, is
    // expected.
    EXPECT_FLOAT_EQ(e->getPositionofMode(1), 10.0f);
    EXPECT_NEAR(e->getPosteriorMean(1), 13.0f, 1e-4);
    float lower, upper;
    // An interval of 99.9 % of a flat density must cover nearly the whole range of 6, so its width
    // has to exceed 5.8, with a slack of 0.1 beyond either end.
    e->getPosteriorHDI(1, 0.999f, &lower, &upper);
    EXPECT_GE(lower, 9.9f);
    EXPECT_LE(upper, 16.1f);
    EXPECT_GT(upper - lower, 5.8f);
}

TEST_F(BaseEstimationTest, PosteriorConcentratedInOneCell) {
    auto e = make("");
    e->standardize();
    e->preparePosteriorDensityPoints();
    // Only grid point 40 carries mass, at the scaled position 39/99, about 0.394. For both levels
    // the interval has to stay narrower than one step and centred on that point.
    e->setPosterior([](int k) { return k == 40 ? 5.0 : 0.0; });
    for (float level : {0.5f, 0.9f}) {
        float lower, upper;
        e->getPosteriorHDIScaled(2, level, &lower, &upper);
        EXPECT_LT(upper - lower, e->step);
        EXPECT_NEAR((lower + upper) / 2.0f, 39.0f / 99.0f, 1e-6);
    }
    // Parameter 2 starts at 0 and spans 4, so the mode on its own scale is 4 * 39/99, about 1.58.
    EXPECT_NEAR(e->getPositionofMode(2), 4.0f * 39.0f / 99.0f, 1e-5);
}

TEST_F(BaseEstimationTest, ResidualCovarianceDividesByRetainedMinusParameters) {
    auto e = make("numRetained 10\n");
    e->standardize();
    std::vector<float> distances(30);
    // The distance equals the row number, so retaining 10 keeps rows 0 to 9 of the table.
    for (int i = 0; i < 30; ++i) distances[i] = static_cast<float>(i);
    e->mySimData->fillStatAndParamMatricesFromNumRetained(distances.data(), 10, false);
    e->prepareDiracPeaks(false);
    e->preparePrior(false);
    e->performLinearRegression(false);
    // Residuals of an ordinary least squares fit, done again by hand.
    const NEWMAT::Matrix& X = e->mySimData->paramMatrix;
    // Statistics are stored with one column per simulation but the design matrix with one row per
    // simulation, hence the transposes below.
    const NEWMAT::Matrix& S = e->mySimData->statMatrix;
    NEWMAT::Matrix B = (X.t() * X).i() * X.t() * S.t();
    NEWMAT::Matrix R = S.t() - X * B;
    // The divisor is 10 retained simulations minus 4 parameters; the additional leading column of
    // the design matrix is not counted.
    NEWMAT::Matrix expected = (R.t() * R) / 6.0;
    for (int a = 1; a <= 2; ++a)
        for (int b = 1; b <= 2; ++b) EXPECT_NEAR(e->SigmaS(a, b), expected(a, b), 1e-9 * (1 + std::fabs(expected(a, b))));
}

}  // namespace

}  // namespace kestrune
