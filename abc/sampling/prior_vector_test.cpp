/*
 * Writes small model files, loads them through TPriorVector and checks what was parsed, drawn,
 * computed or written, or the message of the error raised. A test hands its text to model() to get
 * an object to work with, or to error() when loading itself must fail. Parameters get their values
 * from a draw or a set call, so tests do one of these before they compare values. Ranges with
 * equal ends, such as "unif 2 2", pin a draw to one number and allow exact comparison. Rules are
 * checked over many draws, because a single one could satisfy them by chance.
 */
#include "sampling/prior_vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>

#include "support/scratch_dir.h"
#include "support/thrown_message.h"

namespace kestrune {

using test_support::ScratchDir;
using test_support::thrownMessage;

namespace {

// GoogleTest builds a new fixture for each test, so no scratch directory, log or generator state
// passes from one test to the next.
class PriorVectorTest : public ::testing::Test {
protected:
    ScratchDir dir;
    TLog log;
    // The model keeps plain pointers to the log and the generator. They are fixture members, so
    // they outlive the models, which are locals of the test bodies.
    TRandomGenerator generator{7, true};

    // The file name is the same on every call, so a second call within a test overwrites the model
    // text of the first.
    std::unique_ptr<TPriorVector> model(const std::string& text) {
        dir.write("model.est", text);
        return std::make_unique<TPriorVector>(my_string((dir / "model.est").c_str()), &log, &generator);
    }
    // The object is dropped unused, so the message can only come from the constructor: faults in a
    // model must surface at loading, not at the first draw.
    std::string error(const std::string& text) {
        return thrownMessage([&] { model(text); });
    }
    static std::string header(const TPriorVector& priors) {
        std::ostringstream out;
        priors.writeHeader(out);
        return out.str();
    }
    // Uses the same column order as header(), so the two strings can be matched position by
    // position.
    static std::string values(const TPriorVector& priors) {
        std::ostringstream out;
        priors.writeParameters(out);
        return out.str();
    }
};

// Mixes what the reader must tolerate: a comment line, text before the first section, leading
// blanks, a tab between fields and a trailing comment. The leading 1 marks an integer parameter, 0
// a real one. The numbers after norm are minimum, maximum, mean and standard deviation.
const char* const exampleModel =
    "// a model\n"
    "ignored before any section\n"
    "[PARAMETERS]\n"
    "1 N_anc unif 100 10000\n"
    "  0\tmu logunif 1e-8 1e-6\n"
    "0 T norm 0 500 200 50 // comment\n"
    "[RULES]\n"
    "T < N_anc\n"
    "[COMPLEX PARAMETERS]\n"
    "0 theta = 4 * N_anc * mu\n";

TEST_F(PriorVectorTest, ReadsTheModelFile) {
    auto priors = model(exampleModel);
    EXPECT_EQ(priors->numSimplePrior, 3);
    EXPECT_EQ(priors->numCombinedPrior, 1);
    EXPECT_EQ(priors->simplePriors[0]->getName(), "N_anc");
    EXPECT_EQ(priors->simplePriors[2]->getName(), "T");
    EXPECT_TRUE(priors->simplePriors[0]->isInteger());
    EXPECT_NE(dynamic_cast<TLogUniformPrior*>(priors->simplePriors[1]), nullptr);
    auto* normal = dynamic_cast<TNormalPrior*>(priors->simplePriors[2]);
    // The cast gives null for any other prior class; ASSERT leaves the test here, before the
    // pointer is used below.
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(normal->mean, 200);
    EXPECT_EQ(normal->sigma, 50);
    EXPECT_EQ(normal->upperLimit, 500);
    EXPECT_EQ(priors->getRules().size(), 1);
    // File order is N_anc, mu, T, but in byte order capitals come before small letters, so T moves
    // ahead of mu. The complex parameter follows the simple ones.
    EXPECT_EQ(header(*priors), "\tN_anc\tT\tmu\ttheta");

    for (int i = 0; i < 500; ++i) {
        priors->getNewValues();
        double n = priors->getValue("N_anc"), t = priors->getValue("T"), mu = priors->getValue("mu");
        EXPECT_LT(t, n);
        EXPECT_EQ(n, std::floor(n));
        EXPECT_DOUBLE_EQ(priors->getValue("theta"), 4 * n * mu);
    }
    // An unknown name raises no error but yields this marker value, so a caller that needs
    // certainty must check the name first.
    EXPECT_EQ(priors->getValue("nothing"), -99999);
}

TEST_F(PriorVectorTest, OutputColumnsAreInByteOrder) {
    auto priors = model("[PARAMETERS]\n0 b unif 1 1\n1 B unif 3 3.2\n0 a unif 0.5 0.5\n"
                        "[COMPLEX PARAMETERS]\n0 z = b\n1 Z = 12.7\n");
    priors->getNewValues();
    EXPECT_EQ(header(*priors), "\tB\ta\tb\tZ\tz");
    // Sorting works within each group: B, a, b, then the complex Z, z. B is 3, the only integer
    // from 3 to 3.2. Z is flagged as an integer, so 12.7 is rounded to 13, not cut to 12.
    EXPECT_EQ(values(*priors), "\t3\t0.5\t1\t13\t1");
}

// Fields are split at single blanks, so a doubled blank shifts the prior type out of its place.
// Type names are case-sensitive and '<=' is no valid rule sign. In the quoted line the comment is
// cut off, but the blank before it stays.
TEST_F(PriorVectorTest, ReadingErrors) {
    struct Case {
        std::string text, message;
    } cases[] = {
        {"[RULES]\n[PARAMETERS]\n0 a unif 0 1\n", "Section '[PARAMETERS]]' is missing in the .est file '"},
        {"[PARAMETERS]\n2 a unif 0 1\n", "Problems reading prior (Line:' 2 a unif 0 1')!"},
        {"[PARAMETERS]\nx a unif 0 1 // c\n", "Problems reading prior (Line:' x a unif 0 1 ')!"},
        {"[PARAMETERS]\n0 a  unif 0 1\n", "Unknown prior type (Line: '0 a  unif 0 1')!"},
        {"[PARAMETERS]\n0 a Unif 0 1\n", "Unknown prior type (Line: '0 a Unif 0 1')!"},
        {"[PARAMETERS]\n0 a unif 2 1\n", "Prior 'a' initialized with min > max!"},
        {"[PARAMETERS]\n0 a unif 0 1\n[RULES]\na <= 2\n", "Problems reading rule (Line: 'a <= 2')!"},
        {"[PARAMETERS]\n0 a unif 0 1\n[RULES]\na <\n", "Problems reading rule (Line: 'a <')!"},
        {"[PARAMETERS]\n0 a unif 0 1\n[RULES]\nb < a\n", "Problems reading rule: parameter 'b' does not exist!"},
        {"[PARAMETERS]\n0 a unif 0 1\n[COMPLEX PARAMETERS]\n0 c := a\n",
         "Problems reading complex parameter (Line: '0 c := a')!"},
        {"[PARAMETERS]\n0 a unif 0 1\n[COMPLEX PARAMETERS]\n0 c =\n",
         "Problems reading complex parameter (Line: '0 c =')!"},
    };
    // Only the start of the message is compared, since the first case continues with the path of
    // the model file.
    for (const Case& c : cases) EXPECT_EQ(error(c.text).substr(0, c.message.size()), c.message) << c.text;
    EXPECT_EQ(thrownMessage([&] { TPriorVector("absent.est", &log, &generator); }),
              "The .est file 'absent.est' could not be opened!");
}

// A field must be a number to its last character, so '1abc' fails as 'x' does. A missing field
// counts as faulty too: 'norm 0 1 0.5' has a mean but no standard deviation.
TEST_F(PriorVectorTest, EveryNumberOfAPriorLineMustBeAFiniteNumber) {
    struct Case {
        const char* line;
        const char* what;
    } cases[] = {
        {"0 a unif  5 9", "minimum"},  // two blanks leave the minimum empty
        {"0 a unif x y", "minimum"},      {"0 a unif 0", "maximum"},      {"0 a unif 0 1abc", "maximum"},
        {"0 a unif -inf 1", "minimum"},   {"0 a unif 0 nan", "maximum"},  {"0 a norm 0 1 0.5", "standard deviation"},
        {"0 a lognorm 0 9 x 1", "mean"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(error(std::string("[PARAMETERS]\n") + c.line + "\n"),
                  std::string("The ") + c.what + " of prior 'a' is not a finite number (Line: '" + c.line + "')!")
            << c.line;
    // Here the numbers are finite but do not suit the prior: a logarithm needs a minimum above 0,
    // and no integer lies between 0.2 and 0.8.
    EXPECT_EQ(error("[PARAMETERS]\n0 a logunif 0 1\n"), "Log uniform prior 'a' initialized with min <= 0!");
    EXPECT_EQ(error("[PARAMETERS]\n1 a unif 0.2 0.8\n"),
              "Integer prior 'a' initialized with no integer of 1 or more between min and max!");
    auto priors = model("[PARAMETERS]\n0 a unif 2.5e-8 1E+3\n");
    EXPECT_EQ(priors->simplePriors[0]->lowerLimit, 2.5e-8);
    EXPECT_EQ(priors->simplePriors[0]->upperLimit, 1000);
}

// Without parameters or rules nothing can be rejected, so the draw must simply return.
TEST_F(PriorVectorTest, EmptyModelDrawsAtOnce) {
    auto priors = model("[PARAMETERS]\n");
    priors->getNewValues();
    EXPECT_EQ(priors->numSimplePrior, 0);
    EXPECT_EQ(header(*priors), "");
}

TEST_F(PriorVectorTest, CarriageReturnLineEnds) {
    auto priors = model("[PARAMETERS]\r\n0 a unif 0 1\r\n0 b unif 0 1\r\n[RULES]\r\na < b\r\n"
                        "[COMPLEX PARAMETERS]\r\n0 c = a + b\r\n");
    EXPECT_EQ(priors->simplePriors[0]->upperLimit, 1);
    // A carriage return left on 'b' would keep it from matching the parameter name; a plain
    // parameter comparison shows that it was stripped.
    EXPECT_FALSE(priors->getRules().begin()->isEquation);
    priors->getNewValues();
    EXPECT_DOUBLE_EQ(priors->getValue("c"), priors->getValue("a") + priors->getValue("b"));
}

// A rule whose right side is a simple parameter is compared directly; anything else is kept as
// equation text. C is defined only after the rule that uses it, so names on the right must be
// resolved once the whole file is read.
TEST_F(PriorVectorTest, RuleKinds) {
    auto priors = model("[PARAMETERS]\n0 A unif 0 10\n0 B unif 0 10\n[RULES]\nA < 2*B\nB > C\n"
                        "[COMPLEX PARAMETERS]\n0 C = 1\n");
    auto rule = priors->getRules().begin();
    EXPECT_TRUE(rule->isEquation);
    EXPECT_EQ(rule->equation, "2*B");
    ++rule;
    EXPECT_TRUE(rule->isEquation);  // a complex parameter is compared as an equation
    EXPECT_EQ(rule->equation, "C");
    for (int i = 0; i < 300; ++i) {
        priors->getNewValues();
        EXPECT_LT(priors->getValue("A"), 2 * priors->getValue("B"));
        EXPECT_GT(priors->getValue("B"), priors->getValue("C"));
    }
}

// Of the four pairs of 1 and 2, only A = 1 with B = 2 passes a strict comparison. If equality
// counted, (1, 1) and (2, 2) would turn up as well.
TEST_F(PriorVectorTest, EqualValuesNeverSatisfyARule) {
    auto priors = model("[PARAMETERS]\n1 A unif 1 2\n1 B unif 1 2\n[RULES]\nA < B\n");
    for (int i = 0; i < 100; ++i) {
        priors->getNewValues();
        EXPECT_EQ(priors->getValue("A"), 1);
        EXPECT_EQ(priors->getValue("B"), 2);
    }
}

// The ranges 5 to 6 and 0 to 1 do not overlap, so every attempt fails. Loading still succeeds; the
// error comes from the draw, after the full million attempts.
TEST_F(PriorVectorTest, RulesThatNeverHoldEndWithAnError) {
    auto priors = model("[PARAMETERS]\n0 A unif 5 6\n0 B unif 0 1\n[RULES]\nA < B\n");
    EXPECT_EQ(thrownMessage([&] { priors->getNewValues(); }),
              "No parameter values that satisfy the rules of the .est file '" + (dir / "model.est").string() +
                  "' were drawn in 1000000 attempts (rule 'A < B' failed last)!");
}

TEST_F(PriorVectorTest, ComplexParametersInTheOrderOfTheirDependencies) {
    auto priors = model("[PARAMETERS]\n0 a unif 2 2\n[COMPLEX PARAMETERS]\n0 late = early + 100\n"
                        "0 c1 = a + 1\n0 c2 = c1 * 2\n0 early = c2 + a * 10\n");
    priors->getNewValues();
    EXPECT_EQ(priors->getValue("c1"), 3);
    EXPECT_EQ(priors->getValue("c2"), 6);
    // Operators apply from left to right without precedence: 'c2 + a * 10' is (6 + 2) * 10 = 80,
    // not 6 + 20 = 26. Model files that need another grouping must use brackets.
    EXPECT_EQ(priors->getValue("early"), 80);  // (6 + 2) * 10
    EXPECT_EQ(priors->getValue("late"), 180);  // computed after early, which it uses
    // Setting a value does not hold it to the prior's range, here 2 to 2. The update then gives c1
    // = 4, c2 = 8, early = (8 + 3) * 10 = 110 and late = 210.
    priors->setSimplePriorValue("a", 3);
    priors->updateCombinedParameters();
    EXPECT_EQ(priors->getValue("late"), 210);  // ((3 + 1) * 2 + 3) * 10 + 100
}

// A cycle leaves no order in which to compute the parameters. The message names only the members
// of the cycle, closing with the one it began with: in the third case e uses nothing but a and is
// left out.
TEST_F(PriorVectorTest, ComplexParametersThatDependOnThemselvesAreRefused) {
    std::string file = (dir / "model.est").string();
    struct Case {
        const char* complex;
        std::string cycle;
    } cases[] = {
        {"0 x = x + 1\n", "'x' -> 'x'"},
        {"0 c = d + 1\n0 d = c + 1\n", "'c' -> 'd' -> 'c'"},
        {"0 e = a\n0 c = e + d\n0 d = f\n0 f = c * 2\n", "'c' -> 'd' -> 'f' -> 'c'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            error(std::string("[PARAMETERS]\n0 a unif 0 1\n[COMPLEX PARAMETERS]\n") + c.complex),
            "The complex parameters of the .est file '" + file + "' depend on each other in a cycle: " + c.cycle + "!")
            << c.complex;
}

// There is no unary minus, so '-N' lacks an operand. A name directly before a bracket is taken as
// a function, while with a blank between, as in 'log (N)', it is an operand. In '1e-' no digit
// follows the sign, so the minus is an operator and '1e' is left as a faulty operand.
TEST_F(PriorVectorTest, MalformedEquationsAreRefusedAtReading) {
    std::string file = (dir / "model.est").string();
    struct Case {
        const char* equation;
        const char* fault;
    } cases[] = {
        {"NN * 2", "'NN' is neither a parameter nor a number"},
        {"4N", "'4N' is neither a parameter nor a number"},
        {"4 * N) * 2", "closing bracket without an opening one"},
        {"(4 * N", "closing bracket missing"},
        {"N * ()", "empty brackets"},
        {"* N", "operator '*' where an operand is expected"},
        {"-N", "operator '-' where an operand is expected"},
        {"N + + 1", "operator '+' where an operand is expected"},
        {"N N", "'N' follows an operand without an operator"},
        {"N (2)", "'(...)' follows an operand without an operator"},
        {"N +", "operator '+' without a second operand"},
        {"sqrt(N)", "function 'sqrt' not known"},
        {"log (N)", "'log' is neither a parameter nor a number"},
        {"N * (2 +)", "operator '+' without a second operand in '2 +'"},
        {"1e-", "'1e' is neither a parameter nor a number"},
    };
    for (const Case& c : cases) {
        std::string expected =
            std::string("Problems reading equation '") + c.equation + "' of the .est file '" + file + "': " + c.fault + "!";
        EXPECT_EQ(error(std::string("[PARAMETERS]\n0 N unif 1 2\n[COMPLEX PARAMETERS]\n0 c = ") + c.equation + "\n"),
                  expected)
            << c.equation;
    }
    // Equations in rules are checked as well. The minus in '1e-1' belongs to the exponent and the
    // plus is an operator, which leaves NN as the only fault.
    EXPECT_EQ(error("[PARAMETERS]\n0 N unif 1 2\n0 g unif 0 1\n[RULES]\ng < 1e-1+NN\n"),
              "Problems reading equation '1e-1+NN' of the .est file '" + file + "': 'NN' is neither a parameter nor a number!");
}

TEST_F(PriorVectorTest, NumbersWithExponentsInEquationsAndRules) {
    auto priors = model("[PARAMETERS]\n0 N unif 1000 1000\n0 growth unif 0 0.2\n[RULES]\ngrowth < 1e-1\n"
                        "[COMPLEX PARAMETERS]\n0 theta = N * 2.5e-8\n0 k = 1e+3 + 1E3\n0 m = 2.5E-1 * 4\n");
    for (int i = 0; i < 200; ++i) {
        priors->getNewValues();
        // Growth ranges up to 0.2, so the rule has to reject about half of the draws; reading
        // '1e-1' wrongly would show here.
        EXPECT_LT(priors->getValue("growth"), 0.1);
        EXPECT_GT(priors->getValue("growth"), 0.0);
    }
    EXPECT_DOUBLE_EQ(priors->getValue("theta"), 2.5e-5);
    EXPECT_EQ(priors->getValue("k"), 2000);
    EXPECT_EQ(priors->getValue("m"), 1);
}

// The clash is found across sections and when a section is opened a second time. The quoted line
// is the later definition, where the name is met again.
TEST_F(PriorVectorTest, ANameDefinesOneParameterOnly) {
    std::string file = (dir / "model.est").string();
    struct Case {
        const char* model;
        const char* line;
    } cases[] = {
        {"[PARAMETERS]\n0 a unif 0 1\n0 b unif 0 1\n[RULES]\na < b\n[PARAMETERS]\n0 a unif 5 5\n", "0 a unif 5 5"},
        {"[PARAMETERS]\n0 a unif 0 1\n[COMPLEX PARAMETERS]\n0 a = a + 1\n", "0 a = a + 1"},
        {"[PARAMETERS]\n0 b unif 0 1\n[COMPLEX PARAMETERS]\n0 a = b\n[PARAMETERS]\n0 a unif 0 1\n", "0 a unif 0 1"},
        {"[PARAMETERS]\n0 b unif 0 1\n[COMPLEX PARAMETERS]\n0 a = b\n1 a = b * 2\n", "1 a = b * 2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(error(c.model),
                  "The parameter 'a' is defined twice in the .est file '" + file + "' (Line: '" + c.line + "')!")
            << c.model;
    // Names differ by their case.
    auto priors = model("[PARAMETERS]\n0 a unif 1 1\n[COMPLEX PARAMETERS]\n0 A = a + 1\n");
    priors->getNewValues();
    // The simple a comes first with 1, then the complex A with 2, although A precedes a in byte
    // order.
    EXPECT_EQ(values(*priors), "\t1\t2");
}

TEST_F(PriorVectorTest, HyperpriorTags) {
    auto priors = model("[PARAMETERS]\n0 N unif 1000 1000\n0 s unif 0.5 0.5\n0 f unif 0.3 0.3\n");
    priors->getNewValues();
    // A tag is a bare name, a name behind a value between two '$' marks, or a name behind '&'. The
    // name must match a parameter exactly, so the comma in 'N,' is enough to refuse it.
    EXPECT_TRUE(priors->isPriorTag("N"));
    EXPECT_TRUE(priors->isPriorTag("$10$N"));
    EXPECT_TRUE(priors->isPriorTag("&f"));
    EXPECT_FALSE(priors->isPriorTag("$10$M"));
    EXPECT_FALSE(priors->isPriorTag("N,"));
    EXPECT_FALSE(priors->isPriorTag("*N"));

    std::ostringstream out;
    EXPECT_TRUE(priors->writeCurValueToFileFromName("N", out));
    EXPECT_EQ(out.str(), "1000");
    EXPECT_FALSE(priors->writeCurValueToFileFromName("M", out));
    // Standard deviation given by a parameter: values close to N.
    double sum = 0;
    for (int i = 0; i < 2000; ++i) {
        std::ostringstream one;
        ASSERT_TRUE(priors->writeCurValueWithHyperprior("$s$N", one));
        sum += std::stod(one.str());
    }
    // The tolerance is four standard errors of the mean: 4 * 0.5 / sqrt(2000) is about 0.045, so
    // chance alone should hardly ever fail the test.
    EXPECT_NEAR(sum / 2000, 1000, 4 * 0.5 / std::sqrt(2000.0));
    std::ostringstream beta;
    EXPECT_TRUE(priors->writeCurValueWithHyperprior("&f", beta));
    double b = std::stod(beta.str());
    EXPECT_GT(b, 0.0);
    EXPECT_LT(b, 1.0);
    std::ostringstream none;
    // A bare name is no hyperprior tag: the call returns false and leaves the stream untouched, so
    // the caller can still write the plain value instead.
    EXPECT_FALSE(priors->writeCurValueWithHyperprior("N", none));
    EXPECT_EQ(none.str(), "");
}

TEST_F(PriorVectorTest, SingleParameterProposalsRespectTheRules) {
    auto priors = model("[PARAMETERS]\n0 A unif 0 10\n0 B unif 0 10\n[RULES]\nA < B\n");
    // The chain starts from 2 and 3, a state that satisfies the rule.
    priors->setSimplePriorValue(0, 2.0);
    priors->setSimplePriorValue(1, 3.0);
    priors->setSimplePriorMCMCStep(0, 0.5);
    // The step is given as a proportion of the prior's range: 0.5 * (10 - 0) = 5.
    EXPECT_EQ(priors->simplePriors[0]->mcmcStep, 5.0);
    for (int i = 0; i < 300; ++i) {
        // Only the parameter at index 0 moves, so B stays at 3 and bounds A. With a step of 5
        // around a value below 3, proposals often cross a limit or break the rule, and none of
        // those may remain.
        priors->getNewValuesMcmc(0);
        EXPECT_LT(priors->getValue("A"), 3.0);
        EXPECT_GE(priors->getValue("A"), 0.0);
    }
}

TEST_F(PriorVectorTest, ProposalsThatAreNoFiniteNumbersAreRefused) {
    auto priors = model("[PARAMETERS]\n0 A unif 0 10\n0 B unif 0 10\n");
    priors->setSimplePriorValue(0, 2.0);
    priors->setSimplePriorValue(1, 3.0);
    // An infinite width makes the proposal itself not finite. Moving the whole vector and moving
    // one parameter must both refuse it in the same way.
    priors->simplePriors[1]->mcmcStep = INFINITY;
    const std::string whole = thrownMessage([&] { priors->getNewValuesMcmc(); });
    const std::string single = thrownMessage([&] { priors->getNewValuesMcmc(1); });
    for (const std::string& message : {whole, single}) {
        // A result of 0 means the message begins with this text. The refused value that follows is
        // not compared.
        EXPECT_EQ(message.find("The MCMC proposal for the parameter 'B' around 3 is "), 0u) << message;
        EXPECT_NE(message.find("its proposal width inf ('rangeProp' times"), std::string::npos) << message;
    }
    // Nothing of the refused proposal stays.
    EXPECT_EQ(priors->getValue("B"), 3.0);
}

TEST_F(PriorVectorTest, VectorsHandedIn) {
    auto priors = model("[PARAMETERS]\n0 B unif 0 10\n0 A unif 0 4\n[RULES]\nA < B\n[COMPLEX PARAMETERS]\n0 S = A + B\n");
    // Vectors handed in follow file order, here B then A, so this is B = 5, A = 1. Read in name
    // order it would break the rule.
    double good[] = {5, 1};
    EXPECT_TRUE(priors->getNewValuesPMC(good));
    EXPECT_EQ(priors->getValue("S"), 6);
    double bad[] = {1, 2};
    EXPECT_FALSE(priors->getNewValuesPMC(bad));
    // The refused vector has already replaced the simple values, as B = 1 shows, but S still
    // belongs to the previous one. After false, simple and complex values do not fit together and
    // should not be used as one state.
    EXPECT_EQ(priors->getValue("S"), 6);
    EXPECT_EQ(priors->getValue("B"), 1);
    // Densities: 1/10 * 1/4 inside, 0 outside.
    EXPECT_DOUBLE_EQ(priors->getPriorDensity(good), 0.025);
    // A = 4.5 lies above its maximum of 4, and one factor of 0 makes the whole product 0.
    double outside[] = {5, 4.5};
    EXPECT_EQ(priors->getPriorDensity(outside), 0.0);
    // The refused vector is still in place, so a valid one must be set before it is saved.
    priors->getNewValuesPMC(good);
    priors->saveOldValues();
    // 9 is outside A's range, so the current density drops to 0 while the saved one stays at
    // 0.025. This shows that the two states are held apart until the reset copies the saved values
    // back.
    priors->setSimplePriorValue("A", 9.0);
    EXPECT_EQ(priors->getPriorDensity(), 0.0);
    EXPECT_DOUBLE_EQ(priors->getOldPriorDensity(), 0.025);
    priors->resetOldValues();
    EXPECT_EQ(priors->getValue("A"), 1);
}

}  // namespace

}  // namespace kestrune
