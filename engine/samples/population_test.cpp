/*
 * Builds small samples by hand and checks what the sample classes do with them: writing, pooling,
 * turning individuals into gametes, estimating work, building allele vectors and copying. The
 * helpers fill a Population directly, without the block readers, so each test controls its counts
 * and definitions. Definitions live in a Haplo_DB and samples refer to them by pointer, which lets
 * several samples share one. Tests that depend on alleles must first build the vectors against a
 * TAlleleDB. The work total and the BMat table are static, so the tests using them set a starting
 * state first.
 */
#include "samples/population.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/report_capture.h"
#include "support/scratch_dir.h"
#include "support/text_tables.h"
#include "project/haplo_db.h"
#include "run/settings.h"
#include "samples/pop_genetics.h"
#include "samples/popul_dna.h"
#include "samples/popul_microsat.h"
#include "samples/popul_rflp.h"
#include "samples/popul_standard.h"
#include "samples/sample_kinds.h"

namespace {

using namespace ombrecalc;
using test_support::report_codes;
using test_support::ReportCapture;

// The returned pointer is the one held by the list, so a test can put the same definition into
// several samples. The allele vector stays empty until build_haplovect is called, and totalCount
// is not raised when an entry is added.
HaploDef* define(Haplo_DB& list, const char* id, const char* content) {
    HaploDef* d = new HaploDef();
    d->id = id;
    d->content = content;
    list.add(d);
    return d;
}

// Keeps the size and the number of haplotypes in step with the entries, one haplotype per entry
// whatever its count. The inverse size is left alone.
void add_entry(Population& p, HaploDef* d, int count) {
    p.haplotypes.Add(new PHaploDef{d, count});
    p.sampleSize += count;
    ++p.numHaplotypes;
}

// An individual carries two gene copies, so the size grows by twice its count: a count of 3 adds
// 6. The number of haplotypes does not change.
TPhenotype* add_individual(Population& p, const char* id, double count, const char* first, const char* second) {
    TPhenotype* t = new TPhenotype();
    t->name = id;
    t->abs_freq = count;
    t->data_lines[0] = first;
    t->data_lines[1] = second;
    p.phenotypes.add(t);
    p.sampleSize += 2 * count;
    return t;
}

// Reads the definition of every entry, so it must not be given a sample holding an entry with a
// null definition.
std::string entries(const Population& p) {
    std::string out;
    for (long i = 0; i < p.haplotypes.count(); ++i)
        out += std::string("[") + p.haplotypes[i]->haploDef->id.c_str() + "x" + std::to_string(p.haplotypes[i]->count) + "]";
    return out;
}

// The form depends on the data: haplotypes on one line each, individuals on two lines under a
// genotypic profile, and individuals under a gametic profile with each gene copy as its own
// haplotype.
TEST(SampleWriter, TheThreeDataLineForms) {
    Haplo_DB list;
    Population haplotypes(my_string("north"));
    add_entry(haplotypes, define(list, "h1", "ACGT"), 3);
    // An entry without a definition is written under the name ERROR with empty content. It is
    // added directly, so the size in the header remains 3.
    haplotypes.haplotypes.Add(new PHaploDef{nullptr, 1});
    std::ostringstream a;
    a << haplotypes;
    EXPECT_EQ(a.str(),
              "\t\tSampleName=\"north\"\n\t\tSampleSize=3\n\t\tSampleData={\n"
              "              h1         3\tACGT\n           ERROR         1\t\n\t\t}\n");

    Population diploid(my_string("lake"));
    // The header of genotypic data gives individuals, not gene copies: the sample holds 2 * (3 +
    // 2) = 10 copies and writes 5.
    diploid.profile.GenotypicData = 1;
    add_individual(diploid, "ind1", 3, " 102 104", " 106 108");
    add_individual(diploid, "ind2", 2, " 102 102", " 102 102");
    std::ostringstream b;
    b << diploid;
    EXPECT_EQ(b.str(),
              "\t\tSampleName=\"lake\"\n\t\tSampleSize=5\n\t\tSampleData={\n"
              "            ind1      3.00\t 102 104\n                          \t 106 108\n"
              "            ind2      2.00\t 102 102\n                          \t 102 102\n\t\t}\n");

    // Gene copies are named after the sample, with the blank turned into an underscore. The
    // numbering skips the empty second copy of x, so the two copies of y become 2 and 3. The
    // header still says 6, as the size counts that empty copy.
    Population individuals(my_string("the lake"));
    add_individual(individuals, "x", 1, "AC", "");
    add_individual(individuals, "y", 2, "GT", "GA");
    std::ostringstream c;
    c << individuals;
    EXPECT_EQ(c.str(),
              "\t\tSampleName=\"the lake\"\n\t\tSampleSize=6\n\t\tSampleData={\n"
              "                    the_lake_1      1.00\tAC\n"
              "                    the_lake_2      2.00\tGT\n"
              "                    the_lake_3      2.00\tGA\n\t\t}\n");

    // Each form reads back as the block reader sees it.
    struct Back {
        const Population* written;
        int genotypic;
        // Empty for genotypic data, because reading individuals fills the phenotypes and leaves
        // the haplotypes alone.
        const char* entries;
        double size;  // the empty gene copy is not written
    };
    for (Back b : {Back{&individuals, 0, "[the_lake_1x1][the_lake_2x2][the_lake_3x2]", 5}, Back{&diploid, 1, "", 10}}) {
        std::ostringstream block;
        block << *b.written;
        std::string text = block.str();
        // The block readers start after the opening brace, so the header lines are cut off and the
        // closing brace is kept.
        std::istringstream in(text.substr(text.find("{\n") + 2));
        Population again;
        again.profile.DataType = STANDARD;
        again.profile.GenotypicData = b.genotypic;
        // The genotypic reader expects the declared size in individuals, so 10 gene copies are
        // halved to 5.
        again.sampleSize = b.written->sampleSize / (b.genotypic ? 2 : 1);
        Haplo_DB read_list;
        my_string line;
        int counter = 0;
        ASSERT_EQ(b.genotypic ? again.New_read_genotypic_data(in, 0, counter, line)
                              : again.New_read_gametic_data(in, read_list, 0, counter, line),
                  1);
        EXPECT_EQ(entries(again), b.entries);
        EXPECT_DOUBLE_EQ(again.sampleSize, b.size);
        if (b.genotypic) {
            ASSERT_EQ(again.phenotypes.count(), 2);
            EXPECT_EQ(again.phenotypes[0]->data_lines[1], " 106 108");
            EXPECT_DOUBLE_EQ(again.phenotypes[1]->abs_freq, 2);
        } else {
            // The content was written as GA; reading puts the separator in front of each token.
            EXPECT_EQ(read_list[2]->content, " GA");
        }
    }
}

TEST(Pooling, HaplotypesMergeByTheirAlleles) {
    Haplo_DB list;
    TAlleleDB db;
    HaploDef* h1 = define(list, "h1", "AC");
    HaploDef* h2 = define(list, "h2", "AC");
    HaploDef* h3 = define(list, "h3", "GC");
    // Pooling compares allele vectors, so they must exist beforehand. Without them h2 would match
    // nothing but itself and stay a separate entry.
    for (HaploDef* d : {h1, h2, h3}) d->build_haplovect(&db, '\0', 0, 0.1);
    Population a, b;
    add_entry(a, h1, 2);
    add_entry(b, h2, 3);
    add_entry(b, h3, 1);
    b.alleleDB = &db;
    b.recessiveAlleles = 1;
    Population group;
    group += a;
    // The inverse is brought up to date by each addition, here 1 / 2, although add_entry had not
    // set it.
    EXPECT_DOUBLE_EQ(group.inverseSampleSize, 0.5);
    group += b;
    // h2 carries the alleles of h1, met first.
    EXPECT_EQ(entries(group), "[h1x5][h3x1]");
    EXPECT_EQ(group.numHaplotypes, 2);
    EXPECT_DOUBLE_EQ(group.sampleSize, 6);
    // The group had no allele database after the first sample and takes it, with the recessive
    // setting, from the second.
    EXPECT_EQ(group.alleleDB, &db);
    EXPECT_EQ(group.recessiveAlleles, 1);

    // Pooling two empty samples leaves an inverse of 0, unlike the block readers, which give an
    // empty sample 1.
    Population empty1, empty2;
    empty1 += empty2;
    EXPECT_DOUBLE_EQ(empty1.sampleSize, 0);
    EXPECT_DOUBLE_EQ(empty1.inverseSampleSize, 0);
}

// All three allele vectors are empty and would compare as equal, so matching falls back on the
// definition itself. The t2 entries join as 2 + 1 = 3, while t1 and t3 stay apart.
TEST(Pooling, DefinitionsWithoutAllelesMatchOnlyThemselves) {
    Haplo_DB list;
    HaploDef* t1 = define(list, "t1", "");
    HaploDef* t2 = define(list, "t2", "");
    HaploDef* t3 = define(list, "t3", "");
    Population a, b;
    add_entry(a, t1, 4);
    add_entry(a, t2, 2);
    add_entry(b, t2, 1);
    add_entry(b, t3, 2);
    Population group;
    group += a;
    group += b;
    EXPECT_EQ(entries(group), "[t1x4][t2x3][t3x2]");
}

// Individuals are not merged: adding the same sample twice gives two entries and a size of 4 + 4 =
// 8. Each is a new object, so the group does not depend on the lifetime of the source.
TEST(Pooling, PhenotypesAreCopiedWhole) {
    Population a, group;
    add_individual(a, "i1", 2, "AC", "GT");
    group += a;
    group += a;
    ASSERT_EQ(group.phenotypes.count(), 2);
    EXPECT_EQ(group.phenotypes[1]->data_lines[1], "GT");
    EXPECT_NE(group.phenotypes[0], a.phenotypes[0]);
    EXPECT_DOUBLE_EQ(group.sampleSize, 8);
}

TEST(GametesFromPhenotypes, DefinitionsFoundByContentOrAdded) {
    Haplo_DB list;
    define(list, "a", " 1  2");
    define(list, "b", "x");
    define(list, "c", "y");
    Population p;
    p.profile.LocusSeparator = ' ';
    // The fraction is dropped, so this individual counts as 2. With i3 adding one copy of each, h4
    // and h5 both reach 3.
    add_individual(p, "i1", 2.7, " 1  2", " 3 4");
    add_individual(p, "i2", 1, " 5 6", " 5 6");
    add_individual(p, "i3", 1, " 3 4", " 1 2");
    settings run;
    // Bit 512 asks for the list of single gametes as well as the merged entries.
    run.TaskNumber = 512;
    p.phen_to_gam(&list, nullptr, &run);
    // Runs of separators count as one; new definitions are numbered from the
    // list's size.
    ASSERT_EQ(list.count(), 6);
    EXPECT_EQ(list[3]->id, "h4");
    EXPECT_EQ(list[3]->content, " 1 2");
    EXPECT_EQ(list[3]->number, 4);
    EXPECT_EQ(list[4]->id, "h5");
    EXPECT_EQ(list[5]->content, " 5 6");
    EXPECT_EQ(entries(p), "[h4x3][h5x3][h6x2]");
    EXPECT_EQ(list[3]->totalCount, 3);
    EXPECT_EQ(list[5]->totalCount, 2);
    // The stored content of "a" keeps its doubled blank, while the sample's text is reduced to
    // single blanks before the search. The two differ, so h4 is created and "a" gains no count.
    EXPECT_EQ(list[0]->totalCount, 0);
    EXPECT_EQ(p.gametesFromPhenotypes, 1);
    EXPECT_EQ(p.numHaplotypes, 3);
    // One element per gene copy, in the order of the individuals: 4 from i1, 2 from i2 and 2 from
    // i3. Index 4 is therefore the first copy of i2.
    ASSERT_EQ(p.individualGametes.count(), 8);
    EXPECT_EQ(p.individualGametes[0]->haploDef->id, "h4");
    EXPECT_EQ(p.individualGametes[1]->haploDef->id, "h5");
    EXPECT_EQ(p.individualGametes[4]->haploDef->id, "h6");

    Population without_amova;
    add_individual(without_amova, "i1", 1, "AC", "GT");
    // Without bit 512 the single gametes are left out, but the merged entries are still made. The
    // list already holds 6 definitions, so the new ones are h7 and h8.
    run.TaskNumber = 1;
    without_amova.phen_to_gam(&list, nullptr, &run);
    EXPECT_EQ(without_amova.individualGametes.count(), 0);
    EXPECT_EQ(entries(without_amova), "[h7x1][h8x1]");
}

TEST(HaplotypeTransforms, AllHaplotypesOfAListAndMergedEntries) {
    Haplo_DB list;
    HaploDef* h1 = define(list, "h1", "A");
    HaploDef* h2 = define(list, "h2", "C");
    h1->totalCount = 4;
    h2->totalCount = 1;
    Population p;
    {
        ReportCapture capture;
        p.haplotype_transf(list);
        EXPECT_EQ(report_codes(capture), std::vector<int>{});
        EXPECT_EQ(entries(p), "[h1x4][h2x1]");
        // The sample already has entries, so the second call reports message 56 and adds nothing.
        // Had it added them again, h1 would end at 9 below rather than 5.
        p.haplotype_transf(list);
        test_support::Report r;
        ASSERT_TRUE(test_support::parse_report(capture.lines().at(0), r));
        EXPECT_EQ(r.where, "Population::haplotype_transf()");
        EXPECT_EQ(r.text, E.message_text(56));
        Haplo_DB empty;
        Population nothing;
        nothing.haplotype_transf(empty);
        EXPECT_EQ(nothing.haplotypes.count(), 0);
    }
    // Both definitions now occur twice. Merging adds the later count to the first entry and keeps
    // the order: 4 + 1 for h1 and 1 + 2 for h2.
    add_entry(p, h2, 2);
    add_entry(p, h1, 1);
    EXPECT_EQ(p.check_phaplodef_redond(), 1);
    EXPECT_EQ(entries(p), "[h1x5][h2x3]");
}

TEST(SampleBookkeeping, NumberOfLoci) {
    Population dna;
    dna.profile.GenotypicData = 1;
    // With no separator each character is a locus, so 120 letters make 120 loci.
    dna.profile.LocusSeparator = '\0';
    add_individual(dna, "i", 1, std::string(120, 'A').c_str(), std::string(120, 'C').c_str());
    EXPECT_EQ(dna.evaluate_nb_loci(), 120);
    Population micro;
    micro.profile.GenotypicData = 1;
    // The blank before the first allele does not count as an extra locus.
    add_individual(micro, "i", 1, " 112 124 130", " 112 124 130");
    EXPECT_EQ(micro.evaluate_nb_loci(), 3);
    Haplo_DB list;
    TAlleleDB db;
    Population haploid;
    EXPECT_EQ(haploid.evaluate_nb_loci(), 0);
    HaploDef* d = define(list, "h", "ACG");
    add_entry(haploid, d, 1);
    EXPECT_EQ(haploid.evaluate_nb_loci(), 0);  // no allele vector yet
    d->build_haplovect(&db, '\0', 0, 0.1);
    EXPECT_EQ(haploid.evaluate_nb_loci(), 3);
}

// Each case changes a fresh settings object and compares the growth of the shared total. Values a
// case leaves unset come from the defaults, so a changed default for a simulation or permutation
// count alters the expected work.
TEST(SampleBookkeeping, WorkEstimate) {
    struct Case {
        const char* what;
        void (*set)(settings&);
        int genotypic, phase, loci;
        double work;
    };
    const Case cases[] = {
        {"Tajima only", [](settings& s) { s.TaskNumber = 64; }, 0, 1, 3, 20},
        {"Hardy-Weinberg both",
         [](settings& s) {
             s.TaskNumber = 32;
             s.MakeHWExactTest = 1;
             s.TypeOfTestHW = 2;
             s.MarkovChainStepsHW = 100000;
         },
         1, 1, 10, 1100},
        {"zipper window 0 counts as 1",
         [](settings& s) {
             s.TaskNumber = 8;
             s.ComputeAllHaplotypesEM = 1;
             s.EMUseZipper = 1;
             s.EMWinSize = 0;
             s.InitialConditionsEM = 2;
         },
         1, 0, 10, 100 * 2 * 10},
        {"64-bit products",
         [](settings& s) {
             s.TaskNumber = 8;
             s.NumBootstrapReplicatesEM = 100000;
             s.NumInitCondBootstrapEM = 100000;
         },
         1, 0, 10, 100.0 * 10 * 1e10},
        {"linkage disequilibrium, phase known",
         [](settings& s) {
             s.TaskNumber = 16;
             s.MakeExactTestLD = 1;
             s.MarkovChainStepsLD = 100000;
         },
         0, 1, 4, 4 * 3 * 100000 * 0.5 / 1000},
        {"FST, Ewens-Watterson, Fu",
         [](settings& s) { s.TaskNumber = 1024 | 128 | 16384; }, 0, 1, 2, 1 + 10 + 20},
    };
    for (const Case& c : cases) {
        Population p;
        p.profile.GenotypicData = c.genotypic;
        p.profile.GameticPhase = c.phase;
        p.profile.LocusSeparator = ' ';
        std::string first;
        for (int l = 0; l < c.loci; ++l) first += " 1";
        Haplo_DB list;
        TAlleleDB db;
        // The number of loci comes from the text for individuals but from the allele vector for
        // haplotypes, so only the second branch has to build one.
        if (c.genotypic) {
            add_individual(p, "i", 1, first.c_str(), first.c_str());
        } else {
            HaploDef* d = define(list, "h", first.c_str());
            d->build_haplovect(&db, ' ', 0, 0.1);
            add_entry(p, d, 1);
        }
        settings run;
        c.set(run);
        // Starting from 1 and not 0 shows that the estimate is added to the total and does not
        // replace it.
        settings::global_work_to_do = 1.0;
        p.evaluate_work(&run);
        EXPECT_DOUBLE_EQ(settings::global_work_to_do, 1.0 + c.work) << c.what;
    }
}

TEST(SampleBookkeeping, WorkingTablesAreFreed) {
    Population p;
    p.contingencyTable = new int*[3];
    for (int i = 0; i < 3; ++i) p.contingencyTable[i] = new int[2];
    int last = 1;
    p.clear_table(&last);
    EXPECT_EQ(p.contingencyTable, nullptr);
    // A table made in place of another, then freed without its size: the
    // leak checker sees every row go.
    p.allocate_table(4, 3);
    p.allocate_table(3, 5);
    // The last cell of the new table of 3 rows and 5 columns; a fresh table starts at zero.
    EXPECT_EQ(p.contingencyTable[2][4], 0);
    p.clear_table(nullptr);
    EXPECT_EQ(p.contingencyTable, nullptr);
    p.allocate_table(2, 2);  // the destructor frees it
    p.permCounts.assign(4, 1.0);
    p.permLength = 4;
    // The vector and its recorded length must be cleared together, or the length would describe
    // counts that are gone.
    p.DeletePermutationVectors();
    EXPECT_TRUE(p.permCounts.empty());
    EXPECT_EQ(p.permLength, 0);
}

// The recessive allele is registered before the sample's own alleles, which gives it index 0 at
// each locus. The second locus then holds null, 104 and 106. A second registration would have made
// four.
TEST(AlleleVectors, BlankSeparatedContentsAndTheRecessiveAllele) {
    TAlleleDB db;
    Population p;
    p.alleleDB = &db;
    p.profile.GenotypicData = 1;
    p.profile.RecessiveAllele = "null";
    add_individual(p, "i", 1, " 102 104", " 102 106");
    p.make_all_blanks(' ');
    p.make_all_blanks(' ');  // once per database
    EXPECT_EQ(p.build_allele_vectors(' '), 1);
    ASSERT_EQ(db.count(), 2);
    const TLocus& second = *db[1];
    ASSERT_EQ(second.count(), 3);
    EXPECT_EQ(second[0]->name, "null");
    EXPECT_DOUBLE_EQ(second[0]->total, 0);
    // One of the two gene copies carries 104, hence 1 / 2; the recessive allele was not seen and
    // stays at 0.
    EXPECT_DOUBLE_EQ(second[1]->total, 0.5);
    const TPhenotype& t = *p.phenotypes[0];
    ASSERT_EQ(t.hapl2->alleles.count(), 2);
    EXPECT_EQ(t.hapl2->alleles[1], second[2]);
    EXPECT_EQ(t.hapl1->locus_separator, ' ');
    EXPECT_EQ(t.hapl1->name, "UNKNOWN");
}

TEST(AlleleVectors, TheRecessiveAlleleComesFirstOrIsReported) {
    {
        // With a separator, a locus holding alleles already is reported.
        TAlleleDB db;
        // Position 1 is the second locus. It is the one place already occupied, so 153 appears
        // once and the other two loci are filled without a report.
        db.InsertAllPos(1, my_string("A"), 1.0);
        Population p;
        p.alleleDB = &db;
        p.profile.GenotypicData = 1;
        add_individual(p, "i", 1, " A B C", " A B C");
        ReportCapture capture;
        p.make_all_blanks(' ');
        EXPECT_EQ(report_codes(capture), std::vector<int>({153}));
        EXPECT_EQ(db.count(), 3);
        EXPECT_EQ((*db[2])[0]->name, "null");
    }
    {
        // Without one the database starts empty.
        TAlleleDB db;
        // This allele would leave two at the first locus if it survived; the count of 1 below
        // shows that the old contents were dropped.
        db.InsertAllPos(0, my_string("A"), 1.0);
        Haplo_DB list;
        Population p;
        p.alleleDB = &db;
        add_entry(p, define(list, "h", "ACG"), 1);
        ReportCapture capture;
        p.make_all_blanks('\0');
        EXPECT_EQ(report_codes(capture), std::vector<int>{});
        ASSERT_EQ(db.count(), 3);
        EXPECT_EQ(db[0]->count(), 1);
        EXPECT_EQ(db.recessive_registered, 1);
    }
    {
        TAlleleDB db;
        Population empty;
        empty.alleleDB = &db;
        ReportCapture capture;
        empty.make_all_blanks(' ');
        // With no data there are no loci to fill, which is reported, yet the database is still
        // marked as registered.
        EXPECT_EQ(report_codes(capture), std::vector<int>({152}));
        EXPECT_EQ(db.recessive_registered, 1);
    }
}

// The class follows the type argument, not the profile of the sample read, which stays MICROSAT
// throughout. Types other than DNA, RFLP and MICROSAT give PopulStandard.
TEST(SampleClasses, LeavesByDataTypeAndTheirStartingValues) {
    Population read(my_string("s"));
    read.sampleIndex = 4;
    read.profile.DataType = MICROSAT;
    Haplo_DB list;
    add_entry(read, define(list, "h", "1"), 2);
    for (int type : {0, 1, 2, 3, 4, 9}) {
        Population* leaf = new_sample_of_type(type, read);
        EXPECT_EQ(leaf->name, "s") << type;
        EXPECT_EQ(leaf->sampleIndex, 4) << type;
        EXPECT_EQ(leaf->haplotypes.count(), 1) << type;
        EXPECT_EQ(leaf->haplotypes[0]->haploDef, read.haplotypes[0]->haploDef);
        // The leaf has its own entry objects but points to the same definitions, so the list must
        // outlive both samples.
        EXPECT_NE(leaf->haplotypes[0], read.haplotypes[0]);
        EXPECT_EQ(leaf->profile.DataType, MICROSAT);
        PopGenetics* g = dynamic_cast<PopGenetics*>(leaf);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->thetaK, -1.0);
        EXPECT_EQ(g->geneDiversity, -1.0);
        EXPECT_EQ(g->tajimaD, 0.0);
        // A p-value cannot be negative, so -1 is distinct from a computed one. The statistic
        // itself may have either sign and starts at 0.
        EXPECT_EQ(g->tajimaDPValue, -1.0);
        EXPECT_EQ(g->fuFs, 0.0);
        EXPECT_EQ(g->fuFsPValue, -1.0);
        EXPECT_EQ(g->mmTau, 0.0);
        EXPECT_EQ(g->demTheta1Q975, 0.0);
        EXPECT_EQ(g->distanceMatrix, nullptr);
        bool right_class = type == DNA        ? dynamic_cast<PopulDNA*>(leaf) != nullptr
                           : type == RFLP     ? dynamic_cast<PopulRFLP*>(leaf) != nullptr
                           : type == MICROSAT ? dynamic_cast<PopulMicrosat*>(leaf) != nullptr
                                              : dynamic_cast<PopulStandard*>(leaf) != nullptr;
        EXPECT_TRUE(right_class) << type;
        // The caller owns the new sample and deletes it through the base class.
        delete leaf;
    }
    PopulDNA dna;
    // The eleven nucleotide codes that stand for more than one base, from R for a purine to N for
    // any base.
    ASSERT_EQ(dna.ambiguityCodes.count(), 11);
    EXPECT_EQ(dna.ambiguityCodes[0], 'R');
    EXPECT_EQ(dna.ambiguityCodes[10], 'N');
    EXPECT_EQ(dna.transitionWeight, 1.0);
    EXPECT_EQ(PopulMicrosat().distanceMethod, 1);
    EXPECT_EQ(PopulRFLP().deletionWeight, 1.0);
}

TEST(SampleClasses, AssignmentCopiesTheDataOnly) {
    Haplo_DB list;
    TAlleleDB db;
    Population source(my_string("s"));
    add_entry(source, define(list, "h", "ACG"), 2);
    source.alleleDB = &db;
    source.individualGametes.Add(new PHaploDef{list[0], 1});
    source.gametesFromPhenotypes = 1;
    source.polymorphicLoci = {1, 0, 1, 1, 0};  // longer than the definition's loci
    add_individual(source, "i", 1, "A", "C");
    Population copy;
    copy = source;
    EXPECT_EQ(copy.name, "s");
    EXPECT_EQ(copy.haplotypes.count(), 1);
    EXPECT_EQ(copy.phenotypes.count(), 1);
    EXPECT_EQ(copy.polymorphicLoci, source.polymorphicLoci);
    // The database, the single gametes and their flag belong to the source's own processing, so a
    // copy starts without them.
    EXPECT_EQ(copy.alleleDB, nullptr);
    EXPECT_EQ(copy.individualGametes.count(), 0);
    EXPECT_EQ(copy.gametesFromPhenotypes, 0);
    // Assignment must cope with its own object: clearing the target before copying would lose the
    // entry.
    copy = copy;
    EXPECT_EQ(copy.haplotypes.count(), 1);
    // A source without data does not pass on its polymorphic loci, even if the vector is filled.
    Population empty;
    empty.polymorphicLoci = {1};
    Population from_empty;
    from_empty = empty;
    EXPECT_TRUE(from_empty.polymorphicLoci.empty());
    EXPECT_EQ(from_empty.numHaplotypes, 0);
}

TEST(SampleClasses, TheStirlingTableShrinksAfterALevel) {
    // BMat is shared by all samples, so its size is fixed here to keep the result independent of
    // earlier tests.
    PopGenetics::BMat.re_allocate_matrix(50, 20);
    Population plain;
    // The base class leaves the table alone; the call on a PopulStandard below cuts it to 5 by 5.
    plain.clean_bnum();
    EXPECT_EQ(PopGenetics::BMat.rows(), 50);
    PopulStandard sample;
    sample.clean_bnum();
    EXPECT_EQ(PopGenetics::BMat.rows(), 5);
    EXPECT_EQ(PopGenetics::BMat.cols(), 5);
}

}  // namespace
