/*
 * Checks how genetic data text becomes a GeneticDescription, and how one chromosome of that
 * description fills the per-locus and per-block arrays of a deme collection. Each test writes its
 * text to a scratch file; describe() stops at the parsed result, while read() passes it on, sizes
 * the collection's tables and loads one chromosome. Refusals are compared word for word, line
 * number included, so rewording a message in the reader means changing the expected text here. The
 * tests also look at log text, taken from a mark that read() sets just before loading.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coalescent/coalescent_state.h"
#include "coalescent/deme_collection.h"
#include "coalescent/genetic_data_file.h"
#include "support/tarnwick_genetics.h"

namespace tarnwick {
namespace {

// Sits between line(n) and the reason in an expected lineRefusal. The chromosome number is fixed
// at 1, so a fault in a later chromosome needs its own text.
const std::string BlockLine =
    " is no block line of chromosome 1 (a type, a number of loci of 1 or more, then rates of recombination and "
    "mutation within [0, 1] and the type's values): ";

// The genetic data file read into a description, and a chromosome of it
// into the collection of the reader world.
struct GeneticFile : ::testing::Test {
    test_support::GeneticsWorld world;
    // A reference into world, so world has to be declared before it: members are initialised in
    // order of declaration.
    TDemeCollection& demes = world.demes();
    // Length of the log when the step under test begins; newLog() returns what was added after it.
    std::size_t logStart = 0;

    void SetUp() override {
        ASSERT_TRUE(world.make("reader.txt"));
        demes.world = world.world.get();
    }
    GeneticDescription describe(const std::string& text) {
        // Uses the same file name as line(), which builds the expected messages; change one and
        // the other must follow.
        return readGeneticDescription(world.dir.write("genes.par", text));
    }
    // The text described and chromosome c put into the collection.
    double read(const std::string& text, int chromosome = 0) {
        demes.describeGenetics(describe(text));
        // Room for two chromosomes whatever the text announces, matching allocateBlockSizes(2)
        // below. The tests load index 0 or 1, so a text using a higher index would need both
        // numbers raised.
        world->Settings.mapParameter["NumIndeLoci"] = "2";
        demes.allocateBlocksPerChromosome();
        demes.allocateRecombinationPerChromosome();
        demes.allocateBlockSizes(2);
        demes.resetLocusArrays();
        // Marked after the set-up calls, so that newLog() holds the messages of readGeneticParams
        // alone.
        logStart = world.dir.log().size();
        return demes.readGeneticParams(chromosome);
    }
    std::string newLog() { return world.dir.log().substr(logStart); }
    // "Line <n> of the genetic data file '<path>'".
    std::string line(int n) {
        return "Line " + std::to_string(n) + " of the genetic data file '" + world.dir.file("genes.par") + "'";
    }
};

TEST_F(GeneticFile, BlocksOfThreeAndTwoLoci) {
    const double total = read("1\n#chromosome 1\n2\nMICROSAT 3 0.1 0.0005 0.3 7\nDNA 2 0.2 0.001 0.6\n");
    // Equals the first four entries of recombinationRates, 0.1 + 0.1 + 0.1 + 0.2 = 0.5: five loci
    // have four gaps between them, and the last locus's rate does not count. Compared as float
    // because the sum of doubles carries rounding.
    EXPECT_FLOAT_EQ(static_cast<float>(total), 0.5f);
    EXPECT_EQ(demes.totalRecombinationRate, total);
    EXPECT_EQ(demes.numLoci, 5);
    // The global NumLoci must follow the collection's own count.
    EXPECT_EQ(NumLoci, 5);
    EXPECT_EQ(demes.numBlocks, 2);
    EXPECT_EQ(demes.blocksPerChromosome[0], 2);
    // Not the total above: 0.3 is 0.1 + 0.2, the rate of each block taken once.
    EXPECT_FLOAT_EQ(demes.recombinationPerChromosome[0], 0.3f);
    EXPECT_EQ(demes.getBlockSizes(0), (TIntVect{3, 2}));
    EXPECT_EQ(demes.recombinationRates, (TRecRateArray{0.1, 0.1, 0.1, 0.2, 0.2}));
    EXPECT_EQ(demes.dataTypes, (TIntVect{0, 0, 0, 2, 2}));
    // The f suffix matters: GeneticBlock holds mutation as a float, and transitions too, whereas
    // recombination, geometric and minFrequency are doubles and are expected without it.
    EXPECT_EQ(demes.mutationRates, (TRecRateArray{0.0005f, 0.0005f, 0.0005f, 0.001f, 0.001f}));
    // The DNA line gives no geometric value, yet its two loci hold the 0.3 of the MICROSAT block
    // before them. The range constraint of 7 carries over in the same way.
    EXPECT_EQ(demes.geometricParams, (TRecRateArray{0.3, 0.3, 0.3, 0.3, 0.3}));
    EXPECT_EQ(demes.rangeConstraints, (TRecRateArray{7, 7, 7, 7, 7}));
    // One entry per block, not per locus: 0 for the MICROSAT block, then the DNA block's 0.6. The
    // minimum frequencies below are laid out alike.
    EXPECT_EQ(demes.transitionFractions, (TRecRateArray{0.0, 0.6f}));
    EXPECT_EQ(demes.snpMinFrequencies, (TRecRateArray{0.0, 0.0}));
    for (int locus : {0, 1, 2}) EXPECT_EQ(demes.blockOfLocus(locus), 0);
    for (int locus : {3, 4}) EXPECT_EQ(demes.blockOfLocus(locus), 1);
    // Locus 5 lies past the last one, 4, and gets block 0 rather than an error value, so a caller
    // cannot tell it from a locus of the first block.
    EXPECT_EQ(demes.blockOfLocus(5), 0);
    EXPECT_EQ(newLog(),
              "\nNumber of linkage blocks to simulate : 2\n"
              "\nNumber of partially linked MICROSAT, recombination and mutation rates: 3 0.1 0.0005\n"
              "\nNumber of partially linked DNA, recombination and mutation rates: 2 0.2 0.001\n");
    // Read again for the next simulation, the chromosome adds its rates
    // once more and keeps its first block sizes.
    EXPECT_FLOAT_EQ(static_cast<float>(demes.readGeneticParams(0)), 0.5f);
    EXPECT_FLOAT_EQ(demes.recombinationPerChromosome[0], 0.6f);
    // The sizes are appended, so the list grows with each reading; code indexing by block number
    // still finds 3 and 2 at the front.
    EXPECT_EQ(demes.getBlockSizes(0), (TIntVect{3, 2, 3, 2}));
    // The tables have room for a second chromosome but the text describes one, so index 1 gives
    // the failure value.
    EXPECT_EQ(demes.readGeneticParams(1), -1.0);
}

// A block's type is its first field, a type word in capitals, and only a
// comment may follow the type's values.
TEST_F(GeneticFile, TheTypeIsTheFirstFieldAndOnlyACommentFollowsTheValues) {
    struct Case {
        const char* lines;
        std::vector<int> types;  // the loci's, when the lines read
        std::string why;          // else why line 4 or 5 does not
        int line = 4;
    };
    const std::vector<Case> cases = {
        {"RFLP 3 0 0.01 # like SNP", {1, 1, 1}, ""},
        {"DNA 2 0 0.01 0.6 #", {2, 2}, ""},
        {"MICROSAT 1 0 0.002 0 0\t# a comment", {0}, ""},
        {"SNP 30 0 0.05 0.5 # not DNA", {},
         "the field '0.5' after its minimum frequency is no comment (a comment begins with #)"},
        {"DNA 3 0 0.01 0.6 RFLP", {}, "the field 'RFLP' after its fraction of transitions is no comment (a comment "
                                      "begins with #)"},
        {"MICROSAT 1 0 0.002 0 0 1", {}, "the field '1' after its range constraint is no comment (a comment begins "
                                         "with #)"},
        {"RFLP 1 0 0.003 x", {}, "the field 'x' after its mutation rate is no comment (a comment begins with #)"},
        {"SNP/DNA 2 0 0.001 0.5", {}, "its first field 'SNP/DNA' is no data type (MICROSAT, DNA, SNP or RFLP, in "
                                      "capitals)"},
        {"MICROSAT-DNA 1 0 0.002 0 0", {}, "its first field 'MICROSAT-DNA' is no data type (MICROSAT, DNA, SNP or "
                                           "RFLP, in capitals)"},
        {"dna 2 0 0.01 0.6", {}, "its first field 'dna' is no data type (MICROSAT, DNA, SNP or RFLP, in capitals)"},
        {"2 0 0.01 0.6 DNA", {}, "its first field '2' is no data type (MICROSAT, DNA, SNP or RFLP, in capitals)"},
        {"# DNA 2 0 0.01 0.6", {}, "its first field '#' is no data type (MICROSAT, DNA, SNP or RFLP, in capitals)"},
        {"", {}, "its data type is missing"},
        // A second block of another case: no longer of the first's type.
        {"DNA 10 0 0.01 0.6\nsnp 20 0 0.1", {}, "its first field 'snp' is no data type (MICROSAT, DNA, SNP or RFLP, "
                                                "in capitals)", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        const std::string text = c.lines;
        // A newline inside the case means two block lines: the comparison adds 1, so the announced
        // count matches and a wrong count cannot be what is refused.
        const int blocks = 1 + (text.find('\n') != std::string::npos);
        const GeneticDescription d = describe("1\n#chromosome\n" + std::to_string(blocks) + "\n" + text + "\n");
        EXPECT_EQ(d.refusal, "");
        if (c.why.empty()) {
            EXPECT_EQ(d.lineRefusal, "");
            ASSERT_EQ(d.chromosomes.size(), 1u);
            std::vector<int> types;
            // Repeats each block's type once per locus, so RFLP 3 becomes 1, 1, 1 and the block's
            // number of loci is checked along with its type.
            for (const GeneticBlock& b : d.chromosomes[0].blocks)
                for (int l = 0; l < b.loci; ++l) types.push_back(b.type);
            EXPECT_EQ(types, c.types);
        } else {
            EXPECT_EQ(d.lineRefusal, line(c.line) + BlockLine + c.why);
            EXPECT_EQ(d.refusedChromosome, 0);
            EXPECT_TRUE(d.chromosomes.empty());
        }
    }
}

TEST_F(GeneticFile, ChromosomesAndTheirLoci) {
    const std::string two = "2\n#chromosome 1\n1\nMICROSAT 10 0 0.0005 0 0\n#chromosome 2\n2 blocks\n"
                            "DNA 3 0 0.001 0.5\nSNP 2 0 0.1\n";
    // Success with no recombination returns 0.0, which must stay distinct from the failure value
    // -1.0. The count line "2 blocks" also shows that words after the number are accepted.
    EXPECT_EQ(read(two, 1), 0.0);
    EXPECT_EQ(demes.numLoci, 5);
    EXPECT_EQ(demes.snpMinFrequencies, (TRecRateArray{0.0, 0.1}));
    // Counts the whole file, 10 + 3 + 2 = 15, while numLoci above covers just the loaded
    // chromosome, 3 + 2 = 5.
    EXPECT_EQ(demes.countGeneticLoci(), 15);
    // Blank lines and comments before a chromosome and after the last.
    const GeneticDescription d = describe("2\n\n#chromosome 1\n1\nMICROSAT 10 0 0.0005 0 0\n# the second\n"
                                          "#chromosome 2\n1\nDNA 3 0 0.001 0.5\n\n  # end\n");
    EXPECT_TRUE(d.usable());
    EXPECT_EQ(d.announced, 2);
    EXPECT_EQ(d.totalLoci(), 13);
    EXPECT_EQ(d.largestLoci(), 10);
    ASSERT_EQ(d.chromosomes.size(), 2u);
    EXPECT_EQ(d.chromosomes[1].blocks[0].type, DNA);
    EXPECT_FLOAT_EQ(d.chromosomes[1].blocks[0].transitions, 0.5f);
}

// Each line is one the first line and the count lines announce: a block
// line beyond its chromosome's count, a chromosome beyond the file's, or a
// line before the first chromosome would be passed over.
TEST_F(GeneticFile, LinesBeyondWhatTheFileAnnouncesAreRefused) {
    struct Case {
        const char* what;
        std::string text;
        std::string refusal;  // after "Line <n> of the genetic data file '<path>'", or the whole of it
        // Left at 0 when the fault belongs to no single line; refusal then holds the complete
        // message.
        int line = 0;
    };
    const std::string announcing = "The genetic data file '" + world.dir.file("genes.par") + "' announces ";
    const std::vector<Case> cases = {
        {"a second block line of a count of one", "1\n#chromosome\n1\nDNA 5 0 0.01 0.5\nRFLP 5 0 0.01\n",
         " follows the 1 block line that chromosome 1 announces (line 3): between chromosomes only blank lines and "
         "comments may stand",
         5},
        {"a block line between two chromosomes",
         "2\n#chromosome\n1\nDNA 5 0 0.01 0.5\nRFLP 5 0 0.01\n#chromosome\n1\nRFLP 2 0 0.01\n",
         " follows the 1 block line that chromosome 1 announces (line 3): between chromosomes only blank lines and "
         "comments may stand",
         5},
        {"a third block of a count of two", "1\n#chromosome\n2\nDNA 5 0 0.01 0.5\nDNA 1 0 0.01 0.5\n\nSNP 2 0 0.1\n",
         " follows the 2 block lines that chromosome 1 announces (line 3): between chromosomes only blank lines and "
         "comments may stand",
         7},
        {"a line before the first chromosome", "1\nDNA 5 0 0.01 0.5\n#chromosome\n1\nDNA 5 0 0.01 0.5\n",
         " stands before its first chromosome (a line holding #chromosome): only blank lines and comments may", 2},
        {"a second chromosome of a count of one",
         "1\n#chromosome\n1\nDNA 5 0 0.01 0.5\n#chromosome\n1\nRFLP 5 0 0.01\n",
         announcing + "1 chromosomes and describes 2 (a line holding #chromosome before each)"},
        {"one chromosome of two", "2\n#chromosome\n1\nRFLP 1 0 0.1\n",
         announcing + "2 chromosomes and describes 1 (a line holding #chromosome before each)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GeneticDescription d = describe(c.text);
        EXPECT_EQ(d.refusal, c.line ? line(c.line) + c.refusal : c.refusal);
        // A fault of the file as a whole fills refusal alone; the two kinds of message are not set
        // together.
        EXPECT_EQ(d.lineRefusal, "");
        EXPECT_FALSE(d.usable());
    }
}

TEST_F(GeneticFile, FilesThatDoNotDescribeTheChromosome) {
    struct Case {
        const char* what;
        std::string text;
        std::string refusal, lineRefusal;
        int chromosome = -1;
    };
    // The tail of BlockLine without its chromosome number, for the case whose fault lies in
    // chromosome 2.
    const std::string none = "(a type, a number of loci of 1 or more, then rates of recombination and mutation within "
                             "[0, 1] and the type's values): ";
    const std::vector<Case> cases = {
        {"no count", "1\n#chromosome\nblocks\nRFLP 1 0 0.1\n", "",
         line(3) + " does not give the number of linkage blocks of chromosome 1: its number of linkage blocks 'blocks' "
                   "is not a decimal integer within an int",
         0},
        {"a count of none", "1\n#chromosome\n0\n", "",
         line(3) + " does not give the number of linkage blocks of chromosome 1: its number of linkage blocks '0' is "
                   "not 1 or more",
         0},
        {"a block line unreadable", "1\n#chromosome\n1\nRFLP many 0 0.1\n", "",
         line(4) + BlockLine + "its number of loci 'many' is not a decimal integer within an int", 0},
        {"a block line missing", "1\n#chromosome\n2\nRFLP 1 0 0.1\n", "",
         line(5) + BlockLine + "the file ends before it", 0},
        {"a block line of the second chromosome", "2\n#chromosome\n1\nRFLP 1 0 0.1\n#chromosome\n1\nRFLP 1 0 2\n", "",
         line(7) + " is no block line of chromosome 2 " + none + "its mutation rate '2' is not within [0, 1]", 1},
        {"a first line without a count", "chromosomes\n#chromosome\n1\nRFLP 1 0 0.1\n",
         line(1) + ": its number of chromosomes 'chromosomes' is not a decimal integer within an int", ""},
        {"a count of 0 chromosomes", "0\n", "Number of chromosome < 1!", ""},
        {"an empty file", "", line(1) + ": its number of chromosomes is missing", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The chromosomes before the one refused are described.
        const bool first = c.chromosome == 0 || !c.refusal.empty();
        // Loads chromosome 0 in each case. With the fault in chromosome 2, the first is still
        // described and loads with a total of 0.0.
        EXPECT_EQ(read(c.text), first ? -1.0 : 0.0);
        const GeneticDescription& d = demes.geneticDescription();
        EXPECT_EQ(d.refusal, c.refusal);
        EXPECT_EQ(d.lineRefusal, c.lineRefusal);
        EXPECT_EQ(d.refusedChromosome, c.chromosome);
        EXPECT_EQ(d.chromosomes.size(), first ? 0u : 1u);
        EXPECT_EQ(newLog().find("\nthe .par file has not been read\n") != std::string::npos, first);
    }
    const GeneticDescription missing = readGeneticDescription(world.dir.file("none.par"));
    EXPECT_EQ(missing.refusal, "The genetic data file '" + world.dir.file("none.par") + "' cannot be opened");
    // A directory must be refused like a missing file; on Linux a file stream can open one and
    // fail only at the first read.
    const GeneticDescription folder = readGeneticDescription(world.dir.path().string());
    EXPECT_EQ(folder.refusal, "The genetic data file '" + world.dir.path().string() + "' cannot be opened");
    demes.describeGenetics(missing);
    logStart = world.dir.log().size();
    // With no usable description the count falls back to 1, not 0 or -1, so the result alone does
    // not reveal the failure; the log does.
    EXPECT_EQ(demes.countGeneticLoci(), 1);
    EXPECT_EQ(demes.readGeneticParams(0), -1.0);
    // The message appears twice, for the two calls made since the mark.
    EXPECT_EQ(newLog(), "\nthe .par file has not been read\n\nthe .par file has not been read\n");
}

}  // namespace
}  // namespace tarnwick
