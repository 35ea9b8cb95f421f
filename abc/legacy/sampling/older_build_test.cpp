// The older build's own operations where a program run cannot show them:
// the seed formula, the token readers, the template copy and the child runner.
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "sampling/execute_program.h"
#include "sampling/log.h"
#include "sampling/my_string.h"
#include "sampling/prior_vector.h"
#include "sampling/random_generator.h"
#include "sampling/simulation_program_input_file.h"
#include "sampling/template_model_for_tests.h"
#include "support/scratch_dir.h"
#include "support/thrown_message.h"

namespace kestrune {

using test_support::ScratchDir;
using test_support::thrownMessage;

namespace {

// Tests the seed formula, the token readers, the template rewrite and the child runner by calling
// them directly. The seed tests recompute the generator's arithmetic step by step. The reader
// tests fix which characters end a token and which are skipped, and the template tests show what
// those rules do to a copied file. File-based tests work in a scratch directory and compare whole
// texts or messages.
TEST(OlderSeed, SingleprecisionProductOfTheRemainderModulo11AndTheSum) {
    struct Case {
        int64_t t, add, seed;
    } cases[] = {
        {0, 5, 0},  // t a multiple of 11
        {22, 1000, 0},
        {603374387, 12, 0},
        {1, 0, 1},
        {12, 3, 15},                // 1 * 15
        {10, -10, 0},               // 10 * 0
        {21, -100, -790},           // 10 * (-79): negative before the sign is dropped
        {603374388, 0, 603374400},  // 1 * 603374388, a multiple of 64 in single precision
        {603374405, 0, 4223620864}, // 7 * 603374405 = 4223620835 exactly
    };
    for (const Case& c : cases)
        EXPECT_EQ(TRandomGenerator::randomSeedAt(c.t, c.add), c.seed) << c.t << " " << c.add;
    // The single-precision product, exactly.
    EXPECT_EQ(TRandomGenerator::randomSeedAt(603374405, 0), static_cast<int64_t>(7.0f * 603374405.0f));
}

TEST(OlderSeed, TheClockSeedOfTheSecondAndTheFirstNumberDiscarded) {
    // The generator reads the clock itself, so the second it used is known only when the readings
    // before and after agree. If they differ in all three attempts the test is skipped, not
    // failed.
    for (int attempt = 0; attempt < 3; ++attempt) {
        int64_t before = static_cast<int64_t>(std::time(nullptr)) - 1198368000;
        TRandomGenerator generator(4);
        int64_t after = static_cast<int64_t>(std::time(nullptr)) - 1198368000;
        if (before != after) continue;  // the second changed in between
        int64_t raw = TRandomGenerator::randomSeedAt(before, 4);
        // Mirrors the constructor, which passes its own zero result as the addition. When the
        // seconds are a multiple of 11 the product is 0 for both additions, so the seed stays 0.
        if (raw == 0) raw = TRandomGenerator::randomSeedAt(before, 0);
        if (raw < 0) raw = -raw;
        // The divisor is one less than the limit: 603374400, for example, becomes 117964209, while
        // 161803398 itself is left as it is.
        if (raw > 161803398) raw %= 161803397;
        EXPECT_EQ(generator.getUsedSeed(), raw);
        // A seed of 0 does not initialise a table that this process has
        // initialised already (a program's first generator always does).
        if (raw == 0) return;
        // The constructor has already drawn the first number, so this is the second. It must be
        // drawn before ran3() is restarted below with a negative argument, because the table is
        // shared within the process.
        double second = generator.getRand();
        long int idum = -raw;
        generator.ran3(&idum);
        EXPECT_EQ(second, generator.ran3(&idum));
        return;
    }
    GTEST_SKIP() << "the clock's second changed during every attempt";
}

// Reads exactly count tokens even when the text has run out, so a count above the number of fields
// shows the empty token at the end.
std::vector<std::string> tokens(const std::string& text, int count) {
    std::istringstream in(text);
    std::vector<std::string> found;
    my_string token;
    for (int i = 0; i < count; ++i) {
        token.read_to_delim(in);
        found.emplace_back(token.c_str());
    }
    return found;
}

TEST(OlderTokenReaders, RunsOfSeparatorsAreOneAndAnEmptyTokenComesAtTheEnd) {
    EXPECT_EQ(tokens("a\t\tb", 3), (std::vector<std::string>{"a", "b", ""}));
    EXPECT_EQ(tokens("a \t", 2), (std::vector<std::string>{"a", ""}));
    // The carriage return ends "x", and the newline after it is skipped as white space before "y",
    // so the pair leaves no empty token.
    EXPECT_EQ(tokens("  x\r\ny z", 4), (std::vector<std::string>{"x", "y", "z", ""}));

    std::istringstream in("  one;two words\nthree");
    my_string token;
    // With a given delimiter, blanks inside a token are kept, but leading ones are still skipped
    // and a newline still ends the token.
    token.read_to_delim(in, ';');
    EXPECT_EQ(token, "one");
    token.read_to_delim(in, ';');
    EXPECT_EQ(token, "two words");
    token.read_to_delim(in, ';');
    EXPECT_EQ(token, "three");
}

TEST(OlderTokenReaders, ThePlusReaderReportsWhatEndedTheToken) {
    std::istringstream in("\n  NPOP\r\n1\tx");
    my_string token;
    EXPECT_EQ(token.read_to_delim_plus(in), '\n');
    // The carriage return does not end a token for this reader, so it stays in the text, and the
    // template copy has to deal with it.
    EXPECT_EQ(token, "NPOP\r");
    EXPECT_EQ(token.read_to_delim_plus(in), '\t');
    EXPECT_EQ(token, "1");
    EXPECT_EQ(token.read_to_delim_plus(in), my_string::noEndCharacter);
    EXPECT_EQ(token, "x");
    in.setstate(std::ios::failbit);
    // A failed stream reports a blank, not noEndCharacter, and the earlier token is cleared.
    EXPECT_EQ(token.read_to_delim_plus(in), ' ');
    EXPECT_TRUE(token.empty());
}

TEST(OlderTokenReaders, ExtractBeforeWhiteSplitsAtTheKindThatComesFirst) {
    my_string s("  1 2");
    EXPECT_EQ(s.extract_sub_str_before_ws(), "1");
    EXPECT_EQ(s, " 2");
    my_string blankFirst("1 2\t3");
    EXPECT_EQ(blankFirst.extract_sub_str_before_ws(), "1");
    // The rest still starts with a blank, so blank is chosen again as the separator and the tab
    // stays inside the merged field.
    EXPECT_EQ(blankFirst.extract_sub_str_before_ws(), "2\t3");
    my_string tabFirst("1\t2 3");
    EXPECT_EQ(tabFirst.extract_sub_str_before_ws(), "1");
    EXPECT_EQ(tabFirst.extract_sub_str_before_ws(), "2 3");
}

class OlderTemplate : public ::testing::Test, protected TemplateTestModel {
protected:
    // The argument is added to the clock's seed, so the random sequence differs between runs and
    // the expected texts must not depend on it.
    void SetUp() override { readModel(std::make_unique<TRandomGenerator>(3)); }
};

TEST_F(OlderTemplate, TokensAreCopiedEachWithTheCharacterThatEndedIt) {
    struct Case {
        std::string text, rewritten;
    } cases[] = {
        {"two  words\n", "two words\n"},
        {"\n  NPOP 1\n", "1000 1\n"},
        {"1 2 \n3\n", "1 2 3\n"},
        {"size NPOP", "size 1000"},
        {"theta\tmu\n", "250\t0.25\n"},
        {"a NPOP\r\nb mu\r\n", "a 1000\r\nb 0.25\r\n"},
        {"NPOPS NPOP\r\r\n", "NPOPS NPOP\r\r\n"},
    };
    // In "1 2 \n3\n" the blank after 2 ends that token and the newline is skipped before 3, so the
    // two lines join. One carriage return at the end of a name is set aside and put back, but
    // "NPOP\r\r" no longer matches a name and is copied unchanged.
    for (const Case& c : cases) EXPECT_EQ(rewrite(c.text), c.rewritten) << c.text;
}

TEST_F(OlderTemplate, TheTemplateIsReadAtEveryRewrite) {
    // Made before the template exists: the error must come from the rewrite, and the same object
    // must then pick up both later versions.
    TSimulationProgramInputFile file(my_string((dir / "later.par").c_str()), priors.get());
    EXPECT_EQ(thrownMessage([&] { file.createNewSimulationProgramInputFile(); }),
              "The simulation program input file '" + dir.file("later.par") + "' could not be read!");
    dir.write("later.par", "x NPOP\n");
    file.createNewSimulationProgramInputFile();
    EXPECT_EQ(dir.read("later-temp.par"), "x 1000\n");
    dir.write("later.par", "y mu\n");
    file.createNewSimulationProgramInputFile();
    EXPECT_EQ(dir.read("later-temp.par"), "y 0.25\n");
}

TEST_F(OlderTemplate, ARewrittenFileThatCannotBeCreatedIsAnError) {
    dir.write("t.par", "NPOP\n");
    // A directory with the output's name makes opening it for writing fail even for a user whom
    // file permissions would not stop.
    std::filesystem::create_directory(dir / "t-temp.par");
    TSimulationProgramInputFile file(my_string((dir / "t.par").c_str()), priors.get());
    EXPECT_EQ(thrownMessage([&] { file.createNewSimulationProgramInputFile(); }),
              "Unable to open '" + dir.file("t-temp.par") + "' for writing!");
}

TEST(OlderChildRunner, ExitStatusSignalAndAProgramThatCannotStart) {
    ScratchDir dir;
    dir.writeExecutable("three.sh", "#!/bin/sh\nexit 3\n");
    dir.writeExecutable("killed.sh", "#!/bin/sh\nkill -9 $$\n");
    dir.writeExecutable("zero.sh", "#!/bin/sh\nexit 0\n");
    EXPECT_EQ(TExecuteProgram(my_string(dir.file("three.sh").c_str())).execute(), 3);
    EXPECT_EQ(TExecuteProgram(my_string(dir.file("zero.sh").c_str())).execute(), 0);
    EXPECT_EQ(TExecuteProgram(my_string(dir.file("killed.sh").c_str())).execute(), TExecuteProgram::signalledResult);
    std::string missing = dir.file("absent");
    // The reason is the errno of execv, sent back through the pipe. Without it, the child's exit
    // status 127 would look like the program's own result.
    EXPECT_EQ(thrownMessage([&] { TExecuteProgram(my_string(missing.c_str())).execute(); }),
              "Unable to start program '" + missing + "': No such file or directory!");
}

}  // namespace

}  // namespace kestrune
