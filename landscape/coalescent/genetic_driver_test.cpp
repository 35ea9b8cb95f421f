// The genetic simulation driver on fixture worlds: the files it writes
// under GeneticsOutput/, their names and texts, and its refusals.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "coalescent/coalescent_state.h"
#include "coalescent/deme_collection.h"
#include "platform/colour.h"
#include "platform/colour_scale.h"
#include "support/tarnwick_genetics.h"
#include "world/population_source.h"
#include "world/random_numbers.h"
#include "world/settings.h"

namespace tarnwick {
namespace {

using test_support::hasLine;
using test_support::splitLines;

// A test calls make first, may then change the window's switches or entries of world->Settings,
// and then calls run. Settings are read again on each run, so one world can serve several runs.
// The window is declared before the world because the world is built with its address; members are
// destroyed in reverse order, so the observer outlives the world that reports to it.
struct Driver : ::testing::Test {
    test_support::RecordingObserver window;
    test_support::GeneticsWorld world{7, &window};
    // Ends in a slash because file names are appended to it as they are. The output folder lies
    // beside the sample file, so this value suits sample files directly under in/ and not a run
    // whose SampleFile points elsewhere.
    std::string out = "in/GeneticsOutput/";

    // The world of `settings` with the sample file in/s.sam and the genetic
    // data file in/g.par, and `more` settings lines.
    void make(const std::string& settings, const std::string& samples, const std::string& genes,
              const std::string& more = "") {
        world.dir.write("in/s.sam", samples);
        world.dir.write("in/g.par", genes);
        // The `more` lines come last, so a key repeated there follows the default of the same
        // name. Tests count on the later value winning, for example NumGeneticSimulations = 1
        // after the 2 given here. The helper returns void because ASSERT_TRUE leaves its function
        // with a plain return.
        ASSERT_TRUE(world.make(settings, "SampleFile = in/s.sam\nGeneticFile = in/g.par\nGenotypicData = 0\n"
                                         "NumGeneticSimulations = 2\n" +
                                             more));
    }
    bool run() { return world->SimulateGeneticData(); }

    // The names of the files of a folder, sorted.
    std::vector<std::string> files(const std::string& folder) const {
        std::vector<std::string> names;
        // directory_iterator throws on a folder that is not there, so a missing folder yields an
        // empty list. An empty result therefore does not tell a missing folder from an empty one;
        // tests that need the difference ask std::filesystem::exists.
        if (!std::filesystem::is_directory(world.dir / folder)) return names;
        for (const auto& entry : std::filesystem::directory_iterator(world.dir / folder))
            names.push_back(entry.path().filename().string());
        // The order of directory_iterator is unspecified, so without the sort a comparison with a
        // fixed list would depend on the file system.
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string read(const std::string& name) const { return world.dir.read(out + name); }
    std::vector<std::string> lines(const std::string& name) const { return splitLines(read(name)); }
    bool logHas(const std::string& line) const { return hasLine(world.dir.logLines(), line); }
    // Compares the whole recorded text, arguments included, so a message box counts only if its
    // title and its message both match exactly.
    bool called(const std::string& call) const {
        return std::find(window.calls.begin(), window.calls.end(), call) != window.calls.end();
    }
    // The data rows of a project file: the lines between "SampleData= {"
    // and "}".
    std::vector<std::string> dataRows(const std::string& name) const {
        std::vector<std::string> rows;
        // The flag is cleared before the line is stored and set after it, which keeps both
        // delimiters out of the result. It can be set again further down, so the rows of several
        // samples come back as one list, in file order and without their empty lines.
        bool in = false;
        for (const std::string& line : lines(name)) {
            if (line == "}") in = false;
            if (in && !line.empty()) rows.push_back(line);
            if (line.find("SampleData= {") != std::string::npos) in = true;
        }
        return rows;
    }
    // The lines of a file from the first that begins with `from` to the
    // first after it that begins with `to`, both included.
    std::string section(const std::string& name, const std::string& from, const std::string& to) const {
        const std::string text = read(name);
        const std::size_t a = text.find(from);
        // Without this return, substr would throw on npos. The marker text makes the caller's
        // comparison fail with a message that names what was not found.
        if (a == std::string::npos) return "<no " + from + ">";
        // The search starts behind `from`, so an end text that also occurs inside `from` cannot
        // match there. If the end is not found, the rest of the file is returned.
        const std::size_t b = text.find(to, a + from.size());
        return text.substr(a, b == std::string::npos ? std::string::npos : b + to.size() - a);
    }
};

// Restarts the program's one random sequence, so that two calls draw alike.
void restartRandomSequence() {
    // The seed must be negative: that is what makes ran3 set up its sequence anew instead of
    // drawing the next number. Both runs to be compared need this call directly before them.
    long seed = -4242;
    ran3(&seed);
}

// The pixel (x, y) of a 24-bit BMP file image, rows stored bottom-up.
struct BmpImage {
    std::string bytes;
    int width = 0, height = 0;
    explicit BmpImage(const std::string& file) : bytes(file) {
        // 54 bytes are the two headers of such a file, 14 and 40. A shorter or empty text leaves
        // width and height at 0, so the size check in expectMap fails before a pixel is read.
        if (bytes.size() < 54) return;
        // Width and height are stored low byte first at offsets 18 and 22; the low two bytes of
        // each are enough for sizes up to 65535. The casts matter where char is signed: a byte of
        // 200 would otherwise become negative and spoil the combined value.
        width = static_cast<unsigned char>(bytes[18]) | static_cast<unsigned char>(bytes[19]) << 8;
        height = static_cast<unsigned char>(bytes[22]) | static_cast<unsigned char>(bytes[23]) << 8;
    }
    TColor pixel(int x, int y) const {
        // Each stored row is padded to a multiple of 4 bytes. A map 15 pixels wide has 45 bytes of
        // colour per row, and (45 + 3) / 4 * 4 gives a stride of 48.
        const int stride = (3 * width + 3) / 4 * 4;
        // The file's first row is the bottom of the picture, so y is counted from the end. With
        // height 15 and stride 48, pixel (13, 1) lies in stored row 13, at 54 + 13 * 48 + 39 =
        // 717. There is no range check here: x and y must lie inside the picture.
        const std::size_t at = 54 + static_cast<std::size_t>(height - 1 - y) * stride + 3 * x;
        // The bytes of a pixel are stored blue, green, red, so the red that rgb takes first is the
        // last of the three.
        return rgb(static_cast<unsigned char>(bytes[at + 2]), static_cast<unsigned char>(bytes[at + 1]),
                   static_cast<unsigned char>(bytes[at]));
    }
};

// Comparing texts instead of colours lets a failed check print the three channel values.
std::string colourText(TColor c) {
    return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
}

// Every pixel of a map of 3 x 3 squares against the colour of its cell.
template <class Expected>
void expectMap(const BmpImage& map, const World& w, Expected expected) {
    // The sizes are asserted before the loops because pixel trusts its coordinates; a picture of
    // another size, or none, ends the check here.
    ASSERT_EQ(map.width, 3 * w.NumCols);
    ASSERT_EQ(map.height, 3 * w.NumRows);
    for (int y = 0; y < map.height; ++y)
        for (int x = 0; x < map.width; ++x) {
            // Integer division takes the three pixels of a square to one cell: x = 12, 13 and 14
            // all give column 4. The matrix takes the row first. A null entry is sea, and
            // `expected` is not called for it, so callers may use the cell without a null check.
            const cell* c = w.WorldMatrix.at(y / 3, x / 3);
            const TColor want = c ? expected(*c) : colours::seaBlue;
            // ASSERT instead of EXPECT ends the comparison at the first wrong pixel, which keeps a
            // wrong map from printing a failure for each of its pixels.
            ASSERT_EQ(colourText(map.pixel(x, y)), colourText(want)) << "pixel " << x << ", " << y;
        }
}

// The first line is the number of chromosomes. Each chromosome then has a #chromosome line, its
// number of blocks and one line per block: type, number of loci, recombination rate, mutation rate
// and the values of the type. For DNA that last value is the share of transitions.
const std::string OneChromosome = "1\n#chromosome\n1\nDNA 5 0 0.01 0.5\n";
// Both chromosomes have a recombination rate of 0, so their trees have a single common ancestor
// and get coalescence times, node tables and maps. The last two MICROSAT values govern the step
// size and the range constraint; 0 and 0 mean steps of one repeat and no constraint.
const std::string TwoChromosomes = "2\n#chromosome\n1\nDNA 5 0 0.01 0.5\n#chromosome\n1\nMICROSAT 2 0 0.01 0 0\n";

// The three settings and the two window switches ask for the optional outputs together, and the
// folder is compared as a complete list. A file too many fails the test just as a missing one
// does.
TEST_F(Driver, OneSourceWorldWritesEveryFileOfTheRun) {
    make("square.txt", "2\nA 4 0 2.5 2.5\nB 2 0 0.5 0.5\n", TwoChromosomes,
         "NexusFile = 1\nGenealogiesFile = 1\nImmigDistrFile = 1\n");
    window.tempCoal = true;
    window.coalDist = true;
    ASSERT_TRUE(run());
    std::vector<std::string> expected = {"square_s.bat",
                                         "square_s.coal",
                                         "square_s_1.omp",
                                         "square_s_2.omp",
                                         "square_s_TotMRCADensity.bmp",
                                         "square_s_TotNumCoal.bmp",
                                         "square_s_mut_trees.trees",
                                         "square_s_true_trees.trees"};
    // Two simulations of two chromosomes make four combinations, each with a PAUP file, a node
    // table and a coalescence map, so twelve names are added here.
    for (int s = 1; s <= 2; ++s)
        for (int c = 1; c <= 2; ++c) {
            const std::string sc = "sim" + std::to_string(s) + "_chrom" + std::to_string(c);
            expected.push_back("square_s_" + sc + ".pau");
            expected.push_back("square_s_tree_" + sc + ".tri");
            expected.push_back("square_s_NumCoal_" + sc + ".bmp");
        }
    const TDemeCollection& demes = world.demes();
    // Immigrant files are named by the cell number of a sampled deme, which is taken from the
    // world instead of being written out here. This world has one layer, hence P1 alone.
    for (int i = 0; i < demes.numSampleDemes; ++i)
        expected.push_back("square_s_Immigrants_" + std::to_string(demes.sampleDemes[i].cell) + "_P1.nm");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files(out), expected);
    EXPECT_TRUE(logHas("Genetic simulation done."));
    // A single source and no recombination let the run finish its trees in continuous time. Other
    // tests expect this line to be absent with two sources and with recombination.
    EXPECT_TRUE(logHas("Entering continuous time function (saving time)!"));
    const std::string log = world.dir.log();
    // The measured time differs from run to run, so only the text before it is looked for.
    EXPECT_NE(log.find("Duration of SimulateGeneticData function: "), std::string::npos);
    EXPECT_TRUE(called("RunSimul disabled"));
    EXPECT_TRUE(called("LabelNumberOfGenetSimul visible"));
    EXPECT_TRUE(called("LabelNumberOfGenetSimul 1"));
    EXPECT_TRUE(called("LabelNumberOfGenetSimul 2"));
    EXPECT_EQ(world->GeneticsOutputFolder, "in/GeneticsOutput/");
    EXPECT_EQ(world->GeneticsOutputStem, "square_s");
}


TEST_F(Driver, NamesTakeTheSettingsAndSampleBases) {
    struct Case {
        std::string settingsName, sampleFile, folder, stem;
    };
    // Each row shows one rule of naming. The folder of the settings file is dropped. A settings
    // name without .txt contributes nothing, which leaves the stem "_s". A sample file that does
    // not end in .sam contributes neither its base nor its folder, so the output goes to
    // GeneticsOutput/ at the top and the stem ends in the underscore.
    const std::vector<Case> cases = {
        {"square.txt", "in/s.sam", "in/GeneticsOutput/", "square_s"},
        {"square", "in/s.sam", "in/GeneticsOutput/", "_s"},
        {"/some/where/square.txt", "in/s.sam", "in/GeneticsOutput/", "square_s"},
        {"square.txt", "in/s.smp", "GeneticsOutput/", "square_"},
        {"square.txt", "in/deeper/s.sam", "in/deeper/GeneticsOutput/", "square_s"},
    };
    make("square.txt", "1\nA 2 0 2.5 2.5\n", OneChromosome, "NumGeneticSimulations = 1\n");
    for (const Case& c : cases) {
        // The sample file has to exist under each case's own name, since a run that cannot open it
        // is refused.
        world.dir.write(c.sampleFile, "1\nA 2 0 2.5 2.5\n");
        world->Settings.settingsFileName = c.settingsName.c_str();
        world->Settings.mapParameter["SampleFile"] = c.sampleFile.c_str();
        ASSERT_TRUE(run()) << c.settingsName;
        EXPECT_EQ(std::string(world->GeneticsOutputFolder.c_str()), c.folder);
        EXPECT_EQ(std::string(world->GeneticsOutputStem.c_str()), c.stem);
        // Looks through world.dir and not through read, which would put the fixture's fixed folder
        // before the name.
        EXPECT_TRUE(world.dir.exists(c.folder + c.stem + "_1.omp")) << c.folder + c.stem;
    }
}

// Both runs start from the same point of the random sequence, so equal project files show that
// writing the Nexus output neither draws random numbers nor alters the simulated data.
TEST_F(Driver, WithoutNexusFileTheSameProjectFilesAndNoPaupOrTreeFiles) {
    make("square.txt", "1\nA 4 0 2.5 2.5\n", TwoChromosomes, "NexusFile = 1\n");
    restartRandomSequence();
    ASSERT_TRUE(run());
    const std::string first = read("square_s_1.omp"), second = read("square_s_2.omp");
    // The first run's files must go before the second run; otherwise its PAUP and tree files would
    // still be listed afterwards.
    std::filesystem::remove_all(world.dir / out);
    // The entry is removed, not set to 0, which also shows that a missing NexusFile counts as off.
    // A missing PropFile, by contrast, makes a run with two layers throw.
    world->Settings.mapParameter.erase("NexusFile");
    restartRandomSequence();
    ASSERT_TRUE(run());
    EXPECT_EQ(files(out), (std::vector<std::string>{"square_s_1.omp", "square_s_2.omp", "square_s_TotMRCADensity.bmp",
                                                    "square_s_TotNumCoal.bmp"}));
    EXPECT_EQ(read("square_s_1.omp"), first);
    EXPECT_EQ(read("square_s_2.omp"), second);
}

TEST_F(Driver, ASecondCallRewritesTheSameFilesAndStartsAfresh) {
    make("square.txt", "1\nA 4 0 2.5 2.5\n", TwoChromosomes, "NexusFile = 1\n");
    window.tempCoal = true;
    ASSERT_TRUE(run());
    const std::vector<std::string> names = files(out);
    const std::string coal = read("square_s.coal");
    ASSERT_TRUE(run());
    EXPECT_EQ(files(out), names);
    // One header line and one line per simulation and chromosome, not two
    // runs' worth; the tips are numbered from 1 again.
    EXPECT_EQ(lines("square_s.coal").size(), 5u);
    EXPECT_NE(read("square_s_true_trees.trees").find("1.1:"), std::string::npos);
    // An entry is the place of a tree's common ancestor, and -1 stands for a recombining
    // chromosome. Neither chromosome recombines here, so each entry must be a real place. Two
    // simulations of two chromosomes make four entries; a list carried over from the first call
    // would hold eight.
    for (int entry : world.demes().mrcaLocations) EXPECT_GE(entry, 0);
    EXPECT_EQ(world.demes().mrcaLocations.size(), 4u);
}

// A count of 0 is accepted, not refused. The files that belong to the run as a whole are still
// made: an empty command list, the two tree files and the two summary maps.
TEST_F(Driver, NoSimulationsWriteNoProjectFile) {
    make("square.txt", "1\nA 4 0 2.5 2.5\n", OneChromosome, "NumGeneticSimulations = 0\nNexusFile = 1\n");
    ASSERT_TRUE(run());
    EXPECT_EQ(files(out), (std::vector<std::string>{"square_s.bat", "square_s_TotMRCADensity.bmp",
                                                    "square_s_TotNumCoal.bmp", "square_s_mut_trees.trees",
                                                    "square_s_true_trees.trees"}));
    EXPECT_EQ(read("square_s.bat"), "");
    EXPECT_TRUE(logHas("Genetic simulation done."));
}

TEST_F(Driver, ARefusedSampleFileStopsTheRunBeforeItsFilesAreMade) {
    make("square.txt", "1\nA 4 0 2.5 2.5\n", OneChromosome, "NexusFile = 1\n");
    // The setting is changed after make, so the world itself is built with a valid sample file.
    // The missing one also lies in in/, which means that the folder looked at below is the one
    // this run would have used.
    world->Settings.mapParameter["SampleFile"] = "in/missing.sam";
    window.tempCoal = true;
    EXPECT_FALSE(run());
    EXPECT_TRUE(called("messageBox [ERROR: sample file] The sample file 'in/missing.sam' cannot be opened"));
    EXPECT_EQ(files(out), std::vector<std::string>{});
    EXPECT_FALSE(logHas("Genetic simulation done."));
}

TEST_F(Driver, SourcesThatDoNotSuitAGeneticRunAreRefusedBeforeAnythingIsMade) {
    make("square.txt", "1\nA 4 0 2.5 2.5\n", OneChromosome);
    // A source that starts later than generation 0 does not suit a genetic run; the value 5 alone
    // turns an otherwise valid world into a refused one.
    world->IOUtils.PopVector[0].expansionTime = 5;
    EXPECT_FALSE(run());
    EXPECT_TRUE(logHas("****ERROR: Population source C must start at generation 0! Genetic simulation aborted!"));
    // Asks for the folder itself, which is stricter than an empty list from files: the refusal has
    // to come before the folder is created.
    EXPECT_FALSE(std::filesystem::exists(world.dir / "in/GeneticsOutput"));
}

// The density file has one source, in the first layer. Layers are counted from 0 in the message,
// so its "layer 1" is the second layer.
TEST_F(Driver, TwoLayersNeedASourceInTheSecond) {
    world.dir.write("first_only.txt", "1\nP1 100 0.5 0.5 0 0 0 0 0 0\n");
    make("layers.txt", "1\nA 4 0 0.5 0.5\n", OneChromosome, "PopDensityFile = first_only.txt\n");
    EXPECT_FALSE(run());
    EXPECT_TRUE(logHas(
        "****ERROR: At least one population source must be located in layer 1! Genetic simulation aborted!"));
    EXPECT_FALSE(std::filesystem::exists(world.dir / "in/GeneticsOutput"));
}

TEST_F(Driver, AChromosomeCountThatDoesNotReadOrIsBelowOneIsAnError) {
    make("square.txt", "1\nA 4 0 2.5 2.5\n", OneChromosome);
    const std::string line = "****ERROR:{World::SimulateGeneticData()} [Number of chromosome < 1!]";
    // Ends inside an open bracket on purpose; each case adds its own reason and the closing "]".
    const std::string unread = "****ERROR:{World::SimulateGeneticData()} [Line 1 of the genetic data file 'in/g.par': ";
    // Two kinds of refusal are told apart. 0, -2 and 0.0 can be read and are below one. 1.5 and
    // 0x1 are not accepted as decimal integers, and the message quotes the first field alone,
    // '1.5' and not '1.5 chromosomes'. An empty file is reported as a missing number.
    const std::pair<std::string, std::string> cases[] = {
        {"0\n", line},
        {"-2\n", line},
        {"0.0\n", line},
        {"chromosomes\n", unread + "its number of chromosomes 'chromosomes' is not a decimal integer within an int]"},
        {"1.5 chromosomes\n", unread + "its number of chromosomes '1.5' is not a decimal integer within an int]"},
        {"0x1\n", unread + "its number of chromosomes '0x1' is not a decimal integer within an int]"},
        {"", unread + "its number of chromosomes is missing]"},
    };
    for (const auto& [first, message] : cases) {
        world.dir.write("in/g.par", first);
        // Cleared for each case so that the message of an earlier case cannot satisfy this one.
        // The log is not cleared, which is why its check stands after the loop.
        window.calls.clear();
        EXPECT_FALSE(run()) << first;
        EXPECT_TRUE(called("messageBox [ERROR: genetic simulation] " + message)) << first;
        EXPECT_FALSE(std::filesystem::exists(world.dir / "in/GeneticsOutput")) << first;
    }
    EXPECT_TRUE(logHas(line));
    // The same world then completes a normal run, so the refusals above leave nothing behind that
    // stands in the way of a later call.
    world.dir.write("in/g.par", OneChromosome);
    EXPECT_TRUE(run());
    EXPECT_TRUE(world.dir.exists(out + "square_s_2.omp"));
}

TEST_F(Driver, AChromosomeThatCannotBeReadEndsTheRun) {
    // Announced and not described: refused before anything is made.
    make("square.txt", "1\nA 4 0 2.5 2.5\n", "2\n#chromosome\n1\nDNA 2 0 0.01 0.5\n");
    EXPECT_FALSE(run());
    const std::string announced = "****ERROR:{World::SimulateGeneticData()} [The genetic data file 'in/g.par' "
                                  "announces 2 chromosomes and describes 1 (a line holding #chromosome before each)]";
    // The same text must reach both the log and the message box, and the box adds its title in
    // front.
    EXPECT_TRUE(logHas(announced));
    EXPECT_TRUE(called("messageBox [ERROR: genetic simulation] " + announced));
    EXPECT_EQ(files(out), std::vector<std::string>{});
    // Described and unreadable: the project begun for it is removed.
    world.dir.write("in/g.par", "2\n#chromosome\n1\nDNA 2 0 0.01 0.5\n#chromosome\n1\nDNA 2 0 2 0.5\n");
    EXPECT_FALSE(run());
    const std::string line =
        "****ERROR:{World::SimulateGeneticData()} [Chromosome 2 of the genetic data file 'in/g.par' cannot be read!]";
    EXPECT_TRUE(logHas(line));
    EXPECT_TRUE(called("messageBox [ERROR: genetic data file] Line 7 of the genetic data file 'in/g.par' is no block "
                       "line of chromosome 2 (a type, a number of loci of 1 or more, then rates of recombination and "
                       "mutation within [0, 1] and the type's values): its mutation rate '2' is not within [0, 1]"));
    EXPECT_TRUE(called("messageBox [ERROR: genetic simulation] " + line));
    EXPECT_FALSE(logHas("Genetic simulation done."));
    // Only project files are ruled out here. The first chromosome could be read, so other outputs
    // of the run may already exist when the second one fails.
    for (const std::string& name : files(out)) EXPECT_EQ(name.find(".omp"), std::string::npos) << name;
}

TEST_F(Driver, AnOutputFolderThatCannotBeMadeIsAnError) {
    make("square.txt", "1\nA 4 0 2.5 2.5\n", OneChromosome);
    // An ordinary file that already has the folder's name makes the creation fail, without any
    // need to change access rights.
    world.dir.write("in/GeneticsOutput", "a file where the folder should be");
    EXPECT_FALSE(run());
    EXPECT_TRUE(logHas("****ERROR:{World::SimulateGeneticData()} [The output folder 'in/GeneticsOutput/' cannot be "
                       "created!]"));
}

TEST_F(Driver, AProjectFileThatCannotBeMadeIsAnError) {
    make("square.txt", "1\nA 4 0 2.5 2.5\n", OneChromosome);
    // A folder with the name of the second project file blocks its creation. create_directories
    // also makes the output folder above it, which the run must accept as already there. The
    // project file of the first simulation stays.
    std::filesystem::create_directories(world.dir / (out + "square_s_2.omp"));
    EXPECT_FALSE(run());
    EXPECT_TRUE(logHas("****ERROR:{World::SimulateGeneticData()} [The project file 'in/GeneticsOutput/square_s_2.omp' "
                       "cannot be created!]"));
    EXPECT_TRUE(world.dir.exists(out + "square_s_1.omp"));
}

TEST_F(Driver, ProjectFileCommentHeader) {
    make("square.txt", "2\nA 4 0 2.5 2.5\nB 2 0 1.5 2.5\n",
         "2\n#chromosome\n2\nMICROSAT 2 0.5 0.002 0 3\nMICROSAT 1 0 0.004 0 0\n#chromosome\n2\nSNP 3 0 0.1\nDNA 4 0 "
         "0.01 0.7\n",
         "NumGeneticSimulations = 1\n");
    ASSERT_TRUE(run());
    // The constraint 3 is printed with its window around 500, 500 - 3 = 497 to 500 + 3 = 503, and
    // a constraint of 0 as no constraint. An SNP line has a minimum frequency where other types
    // have a mutation rate, so its mutation rate is printed as 0.
    const std::string expected =
        "#Ombrelin input file written by the simulation program PELTERRA ver2 (the Tarnwick developers, 2026)\n\n"
        "#Simulation parameters:\n#======================\n\n#Deme sizes\n\n#Sample sizes (in number of genes)\n"
        "#Deme #1\t4\n#Deme #2\t2\n\n#Number of chromosome        : 2\n\n"
        "\n#Chromosome no 1\n#---------------\n#Num Linkage Blocks: 2\n"
        "\n#Blocks n 1\n#MICROSAT (Range constraint : 3 [497;503])\n#Num linked loci      : 2\n"
        "#Recombination rate per generation      : 0.5\n#Mutation rate per generation      : 0.002\n"
        "\n#Blocks n 2\n#MICROSAT (No range constraint)\n#Num linked loci      : 1\n"
        "#Recombination rate per generation      : 0\n#Mutation rate per generation      : 0.004\n"
        "\n#Chromosome no 2\n#---------------\n#Num Linkage Blocks: 2\n"
        "\n#Blocks n 1\n#SNP Minimum Frequency = 0.1\n#Num linked loci      : 3\n"
        "#Recombination rate per generation      : 0\n#Mutation rate per generation      : 0\n"
        "\n#Blocks n 2\n#DNA\n#Num linked loci      : 4\n"
        "#Recombination rate per generation      : 0\n#Mutation rate per generation      : 0.01\n"
        "\n[Profile]\n";
    // Only the beginning of the file is compared; the sample rows further down depend on random
    // draws.
    EXPECT_EQ(read("square_s_1.omp").substr(0, expected.size()), expected);
    // The first chromosome recombines, the second does not.
    EXPECT_TRUE(logHas("WARNING: Recombination occuring, MRCA location map can not be trusted!"));
    // Entries follow the order of the chromosomes within a simulation. The first chromosome has a
    // rate of 0.5 in one block and is marked -1, while the second, with rates of 0, keeps a real
    // place.
    EXPECT_EQ(world.demes().mrcaLocations[0], -1);
    EXPECT_GE(world.demes().mrcaLocations[1], 0);
}

// A range constraint R keeps every allele within R repeats of the root's
// 500, the window the header states; at a high mutation rate every locus
// still varies, with one-repeat and with geometric steps.
TEST_F(Driver, RangeConstrainedMicrosatellitesStayWithinTheirHeadersBounds) {
    make("square.txt", "1\nA 12 0 2.5 2.5\n", OneChromosome);
    // The value is held as text because it goes straight into the genetic data file: 0 asks for
    // steps of one repeat, 0.6 for geometric ones. The 2 after it is the constraint.
    for (const char* q : {"0", "0.6"}) {
        world.dir.write("in/g.par", std::string("1\n#chromosome\n1\nMICROSAT 4 0 0.2 ") + q + " 2\n");
        ASSERT_TRUE(run());
        for (int s = 1; s <= 2; ++s) {
            const std::string project = "square_s_" + std::to_string(s) + ".omp";
            std::smatch bounds;
            const std::string text = read(project);
            // The match results are iterators into the searched string, so the text has to be a
            // named variable that lives as long as the bounds are read.
            ASSERT_TRUE(std::regex_search(text, bounds, std::regex("#MICROSAT \\(Range constraint : 2 \\[(\\d+);(\\d+)\\]\\)")))
                << q;
            EXPECT_EQ(bounds[1], "498");
            EXPECT_EQ(bounds[2], "502");
            std::vector<std::set<int>> alleles(4);
            const std::vector<std::string> rows = dataRows(project);
            ASSERT_EQ(rows.size(), 12u);
            for (const std::string& row : rows) {
                std::istringstream fields(row);
                std::string label, count;
                // The first two fields are the row's label and its count. The four alleles follow,
                // one for each set in `alleles`.
                fields >> label >> count;
                for (std::set<int>& locus : alleles) {
                    int allele = 0;
                    ASSERT_TRUE(fields >> allele) << row;
                    EXPECT_GE(allele, 498) << "q " << q << ": " << row;
                    EXPECT_LE(allele, 502) << "q " << q << ": " << row;
                    locus.insert(allele);
                }
            }
            // Staying in the window would also hold if nothing ever mutated. Two or more different
            // alleles at each locus show that the constraint limits mutation without stopping it.
            for (const std::set<int>& locus : alleles) EXPECT_GE(locus.size(), 2u) << "q " << q << ", simulation " << s;
        }
    }
}

TEST_F(Driver, ProfileAndDataRowsOfEachDataType) {
    struct Case {
        std::string genes, dataType, separator, row;
    };
    // A chromosome of one type is declared as that type, except that SNP is declared as RFLP with
    // alleles 0 to 2. Blocks of different types make it STANDARD. In mixed rows the letters or
    // digits of one block run together, and spaces set the microsatellite alleles apart from their
    // neighbours.
    const std::vector<Case> cases = {
        {"MICROSAT 2 0 0.01 0 0", "MICROSAT", "TAB", "(\\d+ ){2}"},
        {"RFLP 4 0 0.05", "RFLP", "NONE", "[01]{4}"},
        {"DNA 5 0 0.01 0.5", "DNA", "NONE", "[AGCT]{5}"},
        {"SNP 3 0 0.1", "RFLP", "NONE", "([012] ){3}"},
        {"RFLP 2 0 0.05\nMICROSAT 1 0 0.01 0 0", "STANDARD", "WHITESPACE", "[01]{2} \\d+ "},
        {"DNA 3 0 0.01 0.5\nMICROSAT 1 0 0.01 0 0\nDNA 2 0 0.01 0.5", "STANDARD", "WHITESPACE",
         "[AGCT]{3} \\d+ [AGCT]{2}"},
    };
    make("square.txt", "1\nA 3 0 2.5 2.5\n", OneChromosome, "NumGeneticSimulations = 1\n");
    for (const Case& c : cases) {
        // The block lines are joined by newlines with none at the end, so there is one block more
        // than newlines: the last case has two newlines and three blocks.
        const int blocks = static_cast<int>(std::count(c.genes.begin(), c.genes.end(), '\n')) + 1;
        world.dir.write("in/g.par", "1\n#chromosome\n" + std::to_string(blocks) + "\n" + c.genes + "\n");
        ASSERT_TRUE(run()) << c.genes;
        // The newline in front ties the match to the start of a line. The whole stretch is
        // compared, so an added or reordered profile entry fails too.
        EXPECT_EQ(section("square_s_1.omp", "\n[Profile]", "[[Samples]]\n\n"),
                  "\n[Profile]\n\tTitle=\"A series of simulated samples\"\n\tNbSamples=1\n\tGenotypicData=0\n"
                  "\tGameticPhase=1\n\tRecessiveData=0\n\tDataType=" +
                      c.dataType + "\n\tLocusSeparator=" + c.separator +
                      "\n\tMissingData='?'\n\n[Data]\n\t[[Samples]]\n\n")
            << c.genes;
        const std::vector<std::string> rows = dataRows("square_s_1.omp");
        // The size is asserted because the loop indexes three rows. regex_match must cover a
        // complete row, including the tab at its end.
        ASSERT_EQ(rows.size(), 3u) << c.genes;
        for (int r = 0; r < 3; ++r)
            EXPECT_TRUE(std::regex_match(rows[r], std::regex("1_" + std::to_string(r + 1) + "\t1\t" + c.row + "\t")))
                << c.genes << ": " << rows[r];
    }
}

// With genotypic data two genes form one individual, so A with 4 genes has a SampleSize of 2 and
// fills four rows.
TEST_F(Driver, GenotypicRowsAndTheStructureSection) {
    // A second sample on the first deme, and an empty sample that still
    // counts in the labels.
    make("square.txt", "4\nA 4 0 2.5 2.5\nZ 0 0 0.5 0.5\nB 2 0 1.5 2.5\nA2 2 0 2.5 2.5\n", OneChromosome,
         "NumGeneticSimulations = 1\nGenotypicData = 1\n");
    ASSERT_TRUE(run());
    const std::string text = read("square_s_1.omp");
    // The empty sample Z is not counted in NbSamples, which makes it 3 for four sample lines. The
    // gametic phase is 0 here, whereas the haplotypic runs write 1.
    EXPECT_NE(text.find("\tNbSamples=3\n\tGenotypicData=1\n\tGameticPhase=0\n"), std::string::npos);
    const std::regex dna("[AGCT]{5}\t");
    std::vector<std::string> labels;
    for (const std::string& row : dataRows("square_s_1.omp")) {
        const std::size_t tab = row.find('\t');
        labels.push_back(row.substr(0, tab));
        // Skips the label and the count by cutting after the second tab, since both can be empty
        // on the second row of an individual.
        EXPECT_TRUE(std::regex_match(row.substr(row.find('\t', tab + 1) + 1), dna)) << row;
    }
    // Only the first row of each individual has a label. Z keeps its number 2 although it writes
    // no rows, so B is labelled 3 and A2 is labelled 4, even though A2 was taken from the same
    // deme as A.
    EXPECT_EQ(labels, (std::vector<std::string>{"1_1", "", "1_2", "", "3_1", "", "4_1", ""}));
    std::vector<std::string> sizes;
    for (const std::string& line : splitLines(text))
        if (line.find("SampleName=") != std::string::npos || line.find("SampleSize=") != std::string::npos)
            sizes.push_back(line);
    EXPECT_EQ(sizes, (std::vector<std::string>{"\t\tSampleName=\"A\"", "\t\tSampleSize=2", "\t\tSampleName=\"B\"",
                                               "\t\tSampleSize=1", "\t\tSampleName=\"A2\"", "\t\tSampleSize=1"}));
    const std::string structure = "\n[[Structure]]\n\n\tStructureName=\"Simulated data\"\n\tNbGroups=1\n\tGroup={"
                                  "\n\t   \"A\"\n\t   \"B\"\n\t   \"A2\"\n\t}\n";
    // Guards the subtraction below: for a shorter text the unsigned difference would wrap round
    // and substr would throw. The comparison then shows that the structure section ends the file.
    ASSERT_GE(text.size(), structure.size());
    EXPECT_EQ(text.substr(text.size() - structure.size()), structure);
}

TEST_F(Driver, PaupFileCommentsAndBatList) {
    make("square.txt", "1\nA 3 0 2.5 2.5\n", "1\n#chromosome\n1\nDNA 4 0 0.02 1\n",
         "NumGeneticSimulations = 1\nNexusFile = 1\n");
    ASSERT_TRUE(run());
    EXPECT_EQ(read("square_s.bat"), "paup in/GeneticsOutput/square_s_sim1_chrom1.pau\n");
    const std::string paup = read("square_s_sim1_chrom1.pau");
    // The rate in the genetic data file holds for the whole block: 0.02 over 4 loci is printed as
    // 0.005 per locus. A transition share of 1 becomes 100 percent, for which the ratio of
    // transitions to transversions is infinite.
    const std::string head =
        "#NEXUS\n\n[Simulated data generated by program PELTERRA ver2 the Tarnwick developers, 2026\n"
        "\tSimulation conditions:\n\tNo. of taxa   : 3\n\tNo. of loci   : 4\n\tNo. of demes  : 1\n"
        "\tMutation rate : 0.005 per locus (site) per generation\n\tAlpha         : 0 (0=homogeneity)\n"
        "\t%Transitions  : 100 (ts/tv=inf)\n]\n\n"
        "\nbegin paup; [header to log results into a log file]\n"
        "\tlog start file=in/GeneticsOutput/square_s_sim1_chrom1.log repl=yes;\nend;\n"
        "\n[Replicate # 1 ]\n"
        "\nbegin data;\n\tdimensions ntax=3 nchar=4;\n\tformat datatype=dna;\n\tmatrix\n";
    EXPECT_EQ(paup.substr(0, head.size()), head);
    // The matrix names its taxa as the trees do.
    const std::vector<std::string> rows = splitLines(paup.substr(head.size()));
    // Three taxa take two lines each, a name and a sequence, which fills rows 0 to 5. Rows 6 to 8
    // close the matrix and open the trees, so nine rows are needed.
    ASSERT_GE(rows.size(), 9u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[2 * i], std::to_string(i + 1) + ".1");
        EXPECT_TRUE(std::regex_match(rows[2 * i + 1], std::regex("[AGCT]{4}"))) << rows[2 * i + 1];
    }
    EXPECT_EQ(rows[6], "\t;");
    EXPECT_EQ(rows[7], " end;");
    EXPECT_EQ(rows[8], "begin trees;");
    const std::string tail =
        "\nbegin paup;\n\tset autoclose=yes warnreset=no increase=auto; [turns off user prompts]\n"
        "\tset crit=likelihood;\n\tlset nst=2 tratio=est base=equal rates=equal;\n\tlscore;\n"
        "\tsavetree brlens=yes maxdec=5 append=yes;\nend;\n"
        "\nbegin paup;  [footer to stop]\n\tlog stop;\nend;\nquit;\n";
    ASSERT_GE(paup.size(), tail.size());
    EXPECT_EQ(paup.substr(paup.size() - tail.size()), tail);
    // Every tree line names its own taxa, and the tree length is the mutation
    // rate times the branch lengths.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(paup, m, std::regex("_Loc_0 = \\[&U\\] (.*);\n")));
    // Copied out because m is used again for the tree length further down.
    const std::string tree = m[1];
    for (const char* taxon : {"1.1:", "2.1:", "3.1:"}) EXPECT_NE(tree.find(taxon), std::string::npos) << tree;
    double branches = 0;
    // Branch lengths are whole generations, and in the tree text a colon stands before each of
    // them and nowhere else, so the sum of these numbers is the total length of the tree.
    const std::regex length(":(\\d+)");
    for (std::sregex_iterator it(tree.begin(), tree.end(), length), end; it != end; ++it)
        branches += std::stod((*it)[1]);
    ASSERT_TRUE(std::regex_search(paup, m, std::regex("\n\t\\[Tree length = ([^\n]*)\n\tNumber of sites hit by "
                                                      "mutations = (\\d+)\\]\n")));
    // The factor is the block's rate of 0.02, not the 0.005 per locus. The tolerance is half a
    // percent of the expected value: branches of 1000 generations in total must give 20, within
    // 0.1.
    EXPECT_NEAR(std::stod(m[1]), 0.02 * branches, 1e-4 * branches);
    // Sites are counted, not mutations, so the number cannot exceed the four loci however often a
    // site is hit.
    EXPECT_LE(std::stoi(m[2]), 4);
}

TEST_F(Driver, TreeFilesOfOneSimulationAndOfSeveral) {
    make("square.txt", "1\nA 3 0 2.5 2.5\n", "1\n#chromosome\n1\nMICROSAT 2 0 0.01 0 0\n",
         "NumGeneticSimulations = 1\nNexusFile = 1\n");
    ASSERT_TRUE(run());
    const std::string header =
        "#NEXUS\nbegin trees;  [Treefile generated by PELTERRA ver2, the Tarnwick developers, 2026 ]\n\n";
    const std::vector<std::string> trueTrees = lines("square_s_true_trees.trees");
    const std::string text = read("square_s_true_trees.trees");
    EXPECT_EQ(text.substr(0, header.size()), header);
    EXPECT_TRUE(std::regex_match(trueTrees[3], std::regex("\ttree Num_generations_simul_1_chrom_1_Loc_0 = \\[&U\\] "
                                                          "\\(.*\\);")))
        << trueTrees[3];
    EXPECT_EQ(trueTrees[4].substr(0, 46), "\ttree Num_generations_simul_1_chrom_1_Loc_1 = ");
    EXPECT_EQ(trueTrees[5], "end;");
    EXPECT_EQ(trueTrees[6], "");
    EXPECT_TRUE(std::regex_match(trueTrees[7], std::regex("Mean length of the trees : [0-9.e-]+"))) << trueTrees[7];
    // With one simulation there is no deviation to give, and the file ends directly after the
    // mean. With several, the deviation follows and the file ends in a newline, as the last check
    // of this test shows.
    EXPECT_NE(text.back(), '\n');
    const std::vector<std::string> mutTrees = lines("square_s_mut_trees.trees");
    EXPECT_EQ(mutTrees[3].substr(0, 44), "\ttree Num_mutations_simul_1_chrom_1_Loc_0 = ");

    world->Settings.mapParameter["NumGeneticSimulations"] = "3";
    ASSERT_TRUE(run());
    const std::vector<std::string> again = lines("square_s_true_trees.trees");
    // 3 header lines, 3 simulations * 2 loci = 6 trees, and 3 closing lines.
    ASSERT_EQ(again.size(), 3u + 6 + 3);
    EXPECT_TRUE(std::regex_match(again.back(), std::regex("Mean length of the trees : [0-9.e-]+ \\+- [ 0-9]{4}\\.\\d{5} "
                                                          "\\(standard deviation computed over simulations, not over "
                                                          "chromosomes if more than one\\)")))
        << again.back();
    EXPECT_EQ(read("square_s_true_trees.trees").back(), '\n');
}

// Per locus, the branch values of the locus's tree in a mutation-trees file
// of one simulation and chromosome; the values after each ":".
std::vector<std::vector<int>> mutationTreeValues(const std::vector<std::string>& lines) {
    std::vector<std::vector<int>> loci;
    for (const std::string& line : lines) {
        // rfind with position 0 tests whether the line begins with this text. The header, the
        // closing lines and the mean are passed over.
        if (line.rfind("\ttree Num_mutations_simul_1_chrom_1_Loc_", 0) != 0) continue;
        loci.emplace_back();
        // The tree's name holds no colon, so the first one found belongs to a branch. stoi stops
        // at the first character that is not a digit, which lets it read the value out of the
        // middle of the line.
        for (std::size_t at = line.find(':'); at != std::string::npos; at = line.find(':', at + 1))
            loci.back().push_back(std::stoi(line.substr(at + 1)));
    }
    return loci;
}

int sumOf(const std::vector<int>& values) {
    int sum = 0;
    for (int v : values) sum += v;
    return sum;
}

TEST_F(Driver, EachLocusOfTheMutationTreesShowsItsOwnMutations) {
    // A locus without mutations beside one with many, on one shared tree;
    // then three recombining loci, whose trees run through the products'
    // nodes. With one simulation the file's mean is the number of mutations
    // of all loci, which their trees share out.
    struct Case {
        std::string genes;
        int loci;
    };
    for (const Case& c : {Case{"1\n#chromosome\n2\nMICROSAT 1 0 0 0 0\nMICROSAT 1 0 0.05 0 0\n", 2},
                          Case{"1\n#chromosome\n1\nMICROSAT 3 0.05 0.05 0 0\n", 3}}) {
        make("square.txt", "1\nA 4 0 2.5 2.5\n", c.genes, "NumGeneticSimulations = 1\nNexusFile = 1\n");
        ASSERT_TRUE(run()) << c.genes;
        const std::vector<std::string> text = lines("square_s_mut_trees.trees");
        const std::vector<std::vector<int>> loci = mutationTreeValues(text);
        ASSERT_EQ(loci.size(), static_cast<std::size_t>(c.loci)) << c.genes;
        const std::string mean = "Mean length of the trees : ";
        // Checked before the number is cut out, since the substr below assumes that the last line
        // starts with exactly this text.
        ASSERT_EQ(text.back().rfind(mean, 0), 0u) << text.back();
        const int mutations = std::stoi(text.back().substr(mean.size()));
        int total = 0;
        for (const std::vector<int>& values : loci) total += sumOf(values);
        // A mutation shown on the tree of another locus as well, or on none, would make this sum
        // differ from the total the file reports.
        EXPECT_EQ(total, mutations) << c.genes;
        if (c.loci == 2) {
            // The locus with rate 0 must show 0 on each of its branches, although its neighbour on
            // the same tree has mutations there. Merely comparing totals would not notice
            // mutations credited to the wrong locus.
            EXPECT_EQ(loci[0], std::vector<int>(loci[0].size(), 0)) << c.genes;
            EXPECT_GT(sumOf(loci[1]), 0) << c.genes;
        }
    }
}

TEST_F(Driver, SnpDataWriteNoMutationTrees) {
    make("square.txt", "1\nA 3 0 2.5 2.5\n", "1\n#chromosome\n1\nSNP 2 0 0.1\n",
         "NumGeneticSimulations = 1\nNexusFile = 1\n");
    ASSERT_TRUE(run());
    // The file is still opened and closed with a mean of 0, but holds no tree lines. The true
    // trees are not affected: 3 header lines, 2 loci and 3 closing lines.
    EXPECT_EQ(read("square_s_mut_trees.trees"),
              "#NEXUS\nbegin trees;  [Treefile generated by PELTERRA ver2, the Tarnwick developers, 2026 ]\n\n"
              "end;\n\nMean length of the trees : 0");
    EXPECT_EQ(lines("square_s_true_trees.trees").size(), 3u + 2 + 3);
}

TEST_F(Driver, MixedChromosomeNexusRowsFollowEachLocusType) {
    make("square.txt", "1\nA 3 0 2.5 2.5\n", "1\n#chromosome\n2\nDNA 3 0 0.01 0.5\nMICROSAT 1 0 0.01 0 0\n",
         "NumGeneticSimulations = 1\nNexusFile = 1\n");
    ASSERT_TRUE(run());
    const std::vector<std::string> paup = lines("square_s_sim1_chrom1.pau");
    const auto matrix = std::find(paup.begin(), paup.end(), "\tmatrix");
    // Asserted because the iterator is dereferenced below; the matrix rows start on the line after
    // it.
    ASSERT_NE(matrix, paup.end());
    for (int i = 0; i < 3; ++i) {
        // Each taxon takes two lines, its name and then its row. In the row the DNA letters run on
        // directly into the microsatellite allele, which is written as five digits beginning with
        // 1 and followed by a space.
        EXPECT_EQ(*(matrix + 1 + 2 * i), std::to_string(i + 1) + ".1");
        EXPECT_TRUE(std::regex_match(*(matrix + 2 + 2 * i), std::regex("[AGCT]{3}1\\d{4} "))) << *(matrix + 2 + 2 * i);
    }
    EXPECT_NE(read("square_s_1.omp").find("DataType=STANDARD"), std::string::npos);
}

// The heights above the tips (all at time 0) of the inner nodes of a
// Newick text with whole branch lengths, in the order the text closes them.
struct NewickHeights {
    explicit NewickHeights(const std::string& text) : t(text) { node(); }
    std::string t;
    std::size_t k = 0;
    std::vector<int> inner;

    int node() {
        // Anything other than an opening bracket is the name of a tip. It is skipped up to its
        // colon, and its height is 0 because the tips were sampled at time 0. The access with at
        // throws if the text ends where a node should begin.
        if (t.at(k) != '(') {
            while (k < t.size() && t[k] != ':' && t[k] != ';') ++k;
            return 0;
        }
        ++k;
        const int left = node() + length();
        EXPECT_EQ(t.substr(k, 2), ", ");
        k += 2;
        const int right = node() + length();
        EXPECT_EQ(t.at(k), ')');
        ++k;
        // Both ways down from a node must be equally long, because the tips share one time. This
        // checks the branch lengths of the tree against each other.
        EXPECT_EQ(left, right) << "tips at different times";
        // Stored after both children, so a node comes after the nodes inside it and the root comes
        // last. The list is therefore not sorted by height.
        inner.push_back(left);
        return left;
    }
    int length() {
        EXPECT_EQ(t.at(k), ':');
        std::size_t used = 0;
        // Steps over the colon first. stoi reports how many characters it used, so for ":12, " the
        // position ends on the comma.
        const int value = std::stoi(t.substr(++k), &used);
        k += used;
        return value;
    }
};

// Each coalescence-time line lists the generations of its own tree's
// coalescences, EndTime + 1 - height going forward, also those the
// continuous-time finish makes below generation 0.
TEST_F(Driver, CoalescenceTimesAreThoseOfTheSameRunsTrees) {
    make("deme.txt", "1\nA 10 0 0.5 0.5\n",
         "2\n#chromosome\n1\nDNA 5 0 0.01 0.5\n#chromosome\n1\nMICROSAT 1 0 0.01 0 0\n",
         "EndTime = 5\nNexusFile = 1\nNumGeneticSimulations = 4\n");
    window.tempCoal = true;
    ASSERT_TRUE(run());
    EXPECT_TRUE(logHas("Entering continuous time function (saving time)!"));
    const std::vector<std::string> coal = lines("deme_s.coal");
    ASSERT_EQ(coal.size(), 9u);
    std::vector<std::string> trees;
    // One line per simulation and chromosome is enough: without recombination the loci of a
    // chromosome share their tree, so locus 0 stands for the five of the DNA chromosome. The 5
    // added to the position is the length of "[&U] ".
    for (const std::string& line : lines("deme_s_true_trees.trees"))
        if (line.find("\ttree Num_generations_simul_") == 0 && line.find("_Loc_0 = [&U] ") != std::string::npos)
            trees.push_back(line.substr(line.find("[&U] ") + 5));
    ASSERT_EQ(trees.size(), 8u);
    int belowZero = 0;
    // k counts the trees across both loops. The coalescence file has a header line, so its line
    // for tree k is k + 1.
    for (int s = 1, k = 0; s <= 4; ++s)
        for (int c = 1; c <= 2; ++c, ++k) {
            NewickHeights heights(trees[k]);
            std::vector<int> sorted = heights.inner;
            // Ascending height is the order from the most recent coalescence back to the oldest,
            // the order in which the coalescence file lists them.
            std::sort(sorted.begin(), sorted.end());
            std::string expected = "Sim_" + std::to_string(s) + "_Chrom_" + std::to_string(c);
            for (int h : sorted) {
                // Appended in two steps: the optimiser misreads the
                // temporary of " " + text as overlapping copies.
                expected += ' ';
                // With EndTime 5 a height of 1 is generation 5 and a height of 6 is generation 0.
                // A height of 8 gives -2, a time before the simulated walk began.
                expected += std::to_string(5 + 1 - h);
                belowZero += 5 + 1 - h < 0;
            }
            EXPECT_EQ(coal[k + 1], expected) << trees[k];
        }
    // In a deme of 100 the walk of 5 generations leaves most coalescences
    // to the finish.
    EXPECT_GT(belowZero, 8 * 5);
}

TEST_F(Driver, CoalescenceTimesNodeTablesAndMaps) {
    make("square.txt", "2\nA 4 0 2.5 2.5\nB 3 0 0.5 0.5\n", TwoChromosomes, "GenealogiesFile = 1\n");
    window.tempCoal = true;
    window.coalDist = true;
    ASSERT_TRUE(run());
    const std::vector<std::string> coal = lines("square_s.coal");
    ASSERT_EQ(coal.size(), 5u);
    EXPECT_EQ(coal[0], "Coalescence times for every simulations");
    for (int s = 1, k = 1; s <= 2; ++s)
        for (int c = 1; c <= 2; ++c, ++k) {
            const std::string sc = "Sim_" + std::to_string(s) + "_Chrom_" + std::to_string(c);
            std::vector<std::string> fields = test_support::splitFields(coal[k], ' ');
            // The samples have 4 + 3 = 7 genes, so a tree has 6 coalescences; with the label in
            // front that makes 7 fields.
            ASSERT_EQ(fields.size(), 7u) << coal[k];
            EXPECT_EQ(fields[0], sc);
            // The node table's coalescence nodes, in order, with the same
            // generations.
            const std::vector<std::string> tri =
                lines("square_s_tree_sim" + std::to_string(s) + "_chrom" + std::to_string(c) + ".tri");
            // A tree of 7 tips has 13 nodes, and the first line gives that number, hence 14 lines.
            ASSERT_EQ(tri.size(), 14u);
            EXPECT_EQ(tri[0], "13");
            for (int node = 7; node < 13; ++node) {
                const std::vector<std::string> columns = test_support::splitFields(tri[node + 1], '\t');
                EXPECT_EQ(columns[0], std::to_string(node + 1));
                EXPECT_EQ(columns[2], "1");
                EXPECT_EQ(test_support::splitFields(columns[3], ' ')[1], fields[node - 6]) << tri[node + 1];
            }
        }
    const World& w = *world;
    const TDemeCollection& demes = world.demes();
    int maximum = 0;
    for (int count : demes.coalescencesAllSims) maximum = std::max(maximum, count);
    // The colours are scaled to the largest count in any cell, so a maximum of 0 would leave
    // nothing to compare.
    ASSERT_GT(maximum, 0);
    expectMap(BmpImage(read("square_s_TotNumCoal.bmp")), w,
              [&](const cell& c) { return levelColour(demes.coalescencesAllSims[c.demeIndex], maximum); });
    // Every continuous-time finish ends in the source, which holds the four
    // common ancestors.
    const cell* source = w.WorldMatrix.at(2, 2);
    for (int entry : demes.mrcaLocations) EXPECT_EQ(entry, source->demeIndex);
    // As the four ancestors lie in one cell, the density map has a single coloured square; the
    // other land is white and the sea stays blue.
    expectMap(BmpImage(read("square_s_TotMRCADensity.bmp")), w,
              [&](const cell& c) { return &c == source ? rgb(0, 250, 0) : colours::white; });
    // Settings that promise more trees than were made read no further
    // than the entries there are.
    world->Settings.mapParameter["NumGeneticSimulations"] = "40";
    // Draws again from the entries the last run left. 40 simulations of 2 chromosomes would
    // promise 80 trees, but there are 4 entries, and the map must come out the same as before.
    world->DrawMRCADensity2();
    expectMap(BmpImage(read("square_s_TotMRCADensity.bmp")), w,
              [&](const cell& c) { return &c == source ? rgb(0, 250, 0) : colours::white; });
    const BmpImage perTree(read("square_s_NumCoal_sim2_chrom2.bmp"));
    // Pixel (13, 1) belongs to row 0, column 4, a sea square, so the map of a single tree is
    // coloured like the summary maps there.
    EXPECT_EQ(colourText(perTree.pixel(13, 1)), colourText(colours::seaBlue));
}

TEST_F(Driver, RecombiningChromosomesHaveNoCoalescenceSummaries) {
    make("square.txt", "1\nA 4 0 2.5 2.5\n", "1\n#chromosome\n1\nMICROSAT 3 0.05 0.01 0 0\n",
         "GenealogiesFile = 1\nNexusFile = 1\n");
    window.tempCoal = true;
    window.coalDist = true;
    window.coalescentTree = true;
    ASSERT_TRUE(run());
    // The file is still made, but each of the two simulations writes a notice in place of its
    // times.
    EXPECT_EQ(read("square_s.coal"),
              "Coalescence times for every simulations\n No coalescence distribution when recombination occurs!\n"
              " No coalescence distribution when recombination occurs!\n");
    EXPECT_TRUE(logHas("WARNING: Recombination occuring, MRCA location map can not be trusted!"));
    EXPECT_FALSE(logHas("Entering continuous time function (saving time)!"));
    for (int entry : world.demes().mrcaLocations) EXPECT_EQ(entry, -1);
    for (const std::string& name : files(out)) {
        EXPECT_EQ(name.find(".tri"), std::string::npos) << name;
        EXPECT_EQ(name.find("_NumCoal_sim"), std::string::npos) << name;
    }
    // Entries of -1 mark no place, so the land of the density map stays white.
    expectMap(BmpImage(read("square_s_TotMRCADensity.bmp")), *world, [](const cell&) { return colours::white; });
    // No tree picture of a recombining chromosome.
    for (const std::string& call : window.calls) EXPECT_EQ(call.find("DrawCoalescentTree"), std::string::npos);
    // Each locus has its own tree in the tree files.
    EXPECT_EQ(lines("square_s_true_trees.trees").size(), 3u + 6 + 3);
}

TEST_F(Driver, TheTreeIsDrawnWithoutRecombinationAndARefreshRateBelowOneCountsAsOne) {
    make("square.txt", "1\nA 4 0 2.5 2.5\n", OneChromosome, "NumGeneticSimulations = 1\n");
    window.coalescentTree = true;
    // The rate arrives as the text of an input field. It is raised to 1 before it is stored as a
    // number, which the last check reads back.
    window.refreshRate = "0";
    ASSERT_TRUE(run());
    EXPECT_TRUE(called("DrawCoalescentTree 1 0"));
    EXPECT_EQ(window.coalescenceRefreshRate, 1);
}

// With two sources the lineages may end up in different demes, so the continuous-time finish,
// which the other tests see with a single source, is not entered and the trees are completed
// generation by generation.
TEST_F(Driver, TwoSourcesGoThroughTheBackwardLoop) {
    make("origins.txt", "2\nA 3 0 0.5 0.5\nB 3 0 0.5 2.5\n", OneChromosome, "NexusFile = 1\n");
    window.tempCoal = true;
    ASSERT_TRUE(run());
    EXPECT_FALSE(logHas("Entering continuous time function (saving time)!"));
    EXPECT_EQ(lines("origins_s.coal").size(), 3u);
    // Rows of both samples come back together, 3 + 3.
    EXPECT_EQ(dataRows("origins_s_1.omp").size(), 6u);
    for (int entry : world.demes().mrcaLocations) EXPECT_GE(entry, 0);
}

TEST_F(Driver, AGeneTreeThatCannotBeFinishedEndsTheRunWithoutItsProject) {
    // Two demes that only meet at tau; the bound stops some walks first.
    make("origins.txt", "1\nA 2 0 0.5 0.5\n", OneChromosome, "MaxNumGenerations = 12\nNumGeneticSimulations = 12\n");
    window.tempCoal = true;
    EXPECT_FALSE(run());
    const std::vector<std::string> log = world.dir.logLines();
    int failed = 0;
    for (int s = 1; s <= 12 && failed == 0; ++s)
        if (hasLine(log, "****ERROR:{World::SimulateGeneticData()} [The gene tree of simulation " + std::to_string(s) +
                             ", chromosome 1 could not be finished: its lineages found no common ancestor within "
                             "MaxNumGenerations (12 generations), or its times exceed what a tree can count]"))
            failed = s;
    ASSERT_GT(failed, 0);
    // The message must be the last call the window received, so nothing more is reported after the
    // run has given up.
    EXPECT_EQ(window.calls.back().rfind("messageBox [ERROR: genetic simulation] ****ERROR:{World::SimulateGeneticData()} "
                                        "[The gene tree of simulation " + std::to_string(failed),
                                        0),
              0u);
    // The simulations before it are whole; its own project is not left.
    for (int s = 1; s < failed; ++s) {
        const std::vector<std::string> rows = dataRows("origins_s_" + std::to_string(s) + ".omp");
        ASSERT_EQ(rows.size(), 2u) << s;
        for (const std::string& row : rows) EXPECT_NE(row.find("\t1\t"), std::string::npos) << s << ": " << row;
    }
    // Neither the failed simulation's project nor one for the next may exist: the first is
    // removed, and the second is never begun because the run ends.
    EXPECT_FALSE(world.dir.exists(out + "origins_s_" + std::to_string(failed) + ".omp"));
    EXPECT_FALSE(world.dir.exists(out + "origins_s_" + std::to_string(failed + 1) + ".omp"));
}

TEST_F(Driver, TwoLayersWriteProportionsAndImmigrantsOfBothLayers) {
    // The number after the sample size is the layer, counted from 0. A and B are taken from the
    // same place in different layers, so one cell number serves both immigrant files; file names
    // count layers from 1.
    make("layers.txt", "2\nA 4 0 0.5 0.5\nB 4 1 0.5 0.5\n", OneChromosome, "ImmigDistrFile = 1\n");
    ASSERT_TRUE(run());
    const int cellNumber = world.demes().sampleDemes[0].cell;
    const std::string immigrants = "layers_s_Immigrants_" + std::to_string(cellNumber);
    const std::vector<std::string> names = files(out);
    for (const std::string& name : {immigrants + "_P1.nm", immigrants + "_P2.nm", std::string("layers_s_Proportion_1.prop"),
                                    std::string("layers_s_Proportion_2.prop")})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    const int end = world->Settings.getintParameter("EndTime", true);
    for (const char* layer : {"_P1.nm", "_P2.nm"}) {
        const std::vector<std::string> rows = lines(immigrants + layer);
        // One line for each generation from 1 to EndTime, and the header. Generation 0 has no
        // line.
        ASSERT_EQ(static_cast<int>(rows.size()), end + 1);
        EXPECT_EQ(rows[0], "Generation Immigrants");
        const cell* c = world->WorldMatrix.at(0, 0);
        const int l = std::string(layer) == "_P1.nm" ? 0 : 1;
        // The value in the file is the sum of the arrivals from the four directions, recomputed
        // here from the counts the cell keeps for that layer.
        for (int g = 1; g <= end; ++g)
            EXPECT_EQ(rows[g], std::to_string(g) + " " +
                                   std::to_string(c->getImmigrantsFromNorth(g, l) + c->getImmigrantsFromSouth(g, l) +
                                                  c->getImmigrantsFromEast(g, l) + c->getImmigrantsFromWest(g, l)));
    }
    const std::vector<std::string> prop = lines("layers_s_Proportion_1.prop");
    ASSERT_GE(prop.size(), 3u);
    EXPECT_EQ(prop[0], "Proportion of lineages sampled in P2 which derived from the P2 source population");
    EXPECT_EQ(prop[2].substr(0, 8), "Chrom_1\t");
}

TEST_F(Driver, TwoLayersWithoutPropFileThrow) {
    make("layers.txt", "1\nA 4 0 0.5 0.5\n", OneChromosome);
    world->Settings.mapParameter.erase("PropFile");
    // A missing parameter surfaces as an exception and not as a false result, so it leaves run
    // before the closing log line is written.
    EXPECT_EQ(test_support::thrownTarnwickMessage([&] { run(); }),
              "The parameter 'PropFile' is not defined in the inputfile!");
    EXPECT_FALSE(logHas("Genetic simulation done."));
}
TEST_F(Driver, EveryLineageRecombinesIntoProductsThatShareItsLoci) {
    // Rates of 1 between three loci: every span of two loci or more breaks;
    // a first product takes its lineage's place and is not visited again,
    // a second one joins the end of the list and is.
    make("deme.txt", "1\nA 2 0 0.5 0.5\n", "1\n#chromosome\n1\nMICROSAT 3 1 0.01 0 0\n");
    test_support::GeneticRun genetic(*world);
    ASSERT_TRUE(genetic.setUp());
    TDemeCollection& demes = world.demes();
    // This test works on a deme directly instead of going through SimulateGeneticData, so the
    // global pointer to the current collection is set by hand.
    CurrentDemeCollection = &demes;
    TDeme& deme = *demes.demeAt(demes.sampleDemes[0].cell, 0);
    deme.setSize(100);
    const int before = demes.tree().nodeCount();
    const int added = deme.recombination_per_lineage(7, demes.tree());
    // A lineage of three loci either breaks into 1 + 2, where the second product is visited and
    // breaks again, adding 2 lineages, or into 2 + 1, adding 1. Two lineages therefore add between
    // 2 and 4.
    EXPECT_GE(added, 2);
    EXPECT_LE(added, 4);
    EXPECT_EQ(deme.curNumLineages, 2 + added);
    // Each break makes two new nodes, one for each product, while the number of lineages grows by
    // one.
    EXPECT_EQ(demes.tree().nodeCount(), before + 2 * added);
    std::vector<int> carriers(3, 0);
    int position = 0;
    for (TNode* lineage : deme.lineages) {
        int carried = 0;
        for (int l = 0; l < 3; ++l)
            if (lineage->carries(l)) {
                ++carried;
                ++carriers[l];
                EXPECT_GE(l, lineage->firstLocus);
                EXPECT_LE(l, lineage->lastLocus);
            }
        // The count equals the width of the span, so the loci a product carries are contiguous and
        // its limits are tight.
        EXPECT_EQ(carried, lineage->lastLocus - lineage->firstLocus + 1);
        // Only a product in its lineage's place keeps two loci.
        if (position >= 2) {
            EXPECT_EQ(carried, 1) << position;
        }
        EXPECT_EQ(lineage->isInternal, 2);
        EXPECT_EQ(lineage->time, 7);
        EXPECT_EQ(lineage->right, nullptr);
        ++position;
    }
    // Both sampled lineages hand each locus on to exactly one product, so each locus still has two
    // carriers: none is lost or doubled.
    EXPECT_EQ(carriers, (std::vector<int>{2, 2, 2}));
    for (int tip = 0; tip < 2; ++tip) {
        const TNode* t = demes.tree().node(tip);
        // One product is the tip's ancestor and the other its recombination partner. Both point
        // back to the tip as their left descendant and have no right one, unlike the node of a
        // coalescence.
        ASSERT_NE(t->recombinationPartner, nullptr);
        EXPECT_EQ(t->ancestor, t->secondAncestor);
        EXPECT_EQ(t->ancestor->left, t);
        EXPECT_EQ(t->recombinationPartner->left, t);
    }
    // A lone lineage never recombines, nor does a deme of size 0.
    deme.setSize(0);
    // A return of 0 could also mean that no lineage was left to break, so the log line is what
    // shows that the size of 0 was the cause.
    EXPECT_EQ(deme.recombination_per_lineage(8, demes.tree()), 0);
    EXPECT_TRUE(logHas("TDeme::recombination_per_lineage(CoalNode,time,GeneTree,pos) : deme size of population 0 is "
                       "zero !"));
}

}  // namespace
}  // namespace tarnwick
