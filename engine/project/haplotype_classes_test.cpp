/*
 * Checks how haplotype definitions are grouped into classes of identical ones, and how sample
 * entries and counts follow when a class is merged. The first tests hand small distance matrices
 * and class arrays to Samples; the DefinitionIdentity tests compare its answers, on hand-made and
 * random lists, with plain comparisons of pairs. A further test writes whole projects and takes
 * each through two routes, eliminate_redond_haplodef and the matrix of all pairs, whose final
 * states must read the same. The last tests build one-locus samples from fixture projects. A class
 * is named by the index of its head definition, and the random generators have fixed seeds.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <algorithm>
#include <string>
#include <vector>

#include "project/definition_identity.h"
#include "project/dist_mat.h"
#include "project/haplo_db.h"
#include "project/project.h"
#include "project/project_for_tests.h"
#include "project/samples.h"
#include "support/report_capture.h"
#include "support/scratch_dir.h"

namespace {

using namespace ombrecalc;
using test_support::parse_report;
using test_support::Report;
using test_support::ReportCapture;
using test_support::ScratchDir;

// Definitions named by the identifiers, in that order, without alleles.
void define(Haplo_DB& list, const std::vector<const char*>& ids) {
    for (const char* id : ids) {
        auto* def = new HaploDef();
        def->id = id;
        list.add(def);
    }
}

// A matrix with the labels in their order and the lower triangle row by row.
void fill(DistMat& m, const std::vector<const char*>& labels, const std::vector<double>& lower) {
    const int n = static_cast<int>(labels.size());
    m.initializeMatrixAndArrays(n);
    for (int i = 0; i < n; ++i) m.labels[static_cast<std::size_t>(i)] = labels[static_cast<std::size_t>(i)];
    // k runs through the triangle without a bounds check, so lower must hold n(n-1)/2 values. For
    // three labels {1, 0, 1} means d(1,0) = 1, d(2,0) = 0 and d(2,1) = 1.
    std::size_t k = 0;
    for (int i = 1; i < n; ++i)
        for (int j = 0; j < i; ++j) m.matrix(i, j) = lower[k++];
}

std::vector<std::string> codes(const ReportCapture& capture) {
    std::vector<std::string> found;
    for (const std::string& line : capture.lines()) {
        Report r;
        // Lines that do not parse as reports are skipped. One space joins the two fields, so the
        // double space in the expected "ERROR  Samples::..." means that one of the fields carries
        // a space of its own.
        if (parse_report(line, r)) found.push_back(r.level + " " + r.where);
    }
    return found;
}

TEST(HaplotypeClasses, IdenticalDefinitionsShareAClass) {
    struct Case {
        std::vector<const char*> labels;  // the matrix's rows
        std::vector<double> lower;
        int classes;
    };
    const Case cases[] = {
        {{"h1", "h2", "h3"}, {1, 0, 1}, 2},  // h1 and h3 at distance 0
        {{"h1", "h2", "h3"}, {1, 1, 1}, 3},
        {{"h1", "h2", "h3"}, {0, 0, 0}, 1},
        // h3 first: h1 and h3 are rows 1 and 0, looked up through their indices
        {{"h3", "h1", "h2"}, {0, 2, 2}, 2},
        {{"h2", "h3", "h1"}, {2, 2, 0}, 2},  // d(h2,h3) = 2, d(h2,h1) = 2, d(h3,h1) = 0
    };
    for (const Case& c : cases) {
        Haplo_DB list;
        define(list, {"h1", "h2", "h3"});
        DistMat m;
        fill(m, c.labels, c.lower);
        // The definitions are tied to the matrix rows before the classes are counted; without
        // this, the cases whose labels are in another order than the list could not be looked up.
        ASSERT_EQ(list.associate_with1(m), 1);
        Samples samples;
        samples.print_out_haplo_cl(nullptr, m, &list);
        // In the case h3, h1, h2 with {0, 2, 2}, row 1 against row 0 is d(h1,h3) = 0 and h2 is at
        // 2 from both, which leaves two classes. The label and first distance are printed to tell
        // which case failed.
        EXPECT_EQ(samples.totalNbHaplotypes, c.classes) << c.labels[0] << " " << c.lower[0];
    }
}

TEST(HaplotypeClasses, MatrixOfAnotherSizeChangesNothing) {
    Haplo_DB list;
    define(list, {"h1", "h2", "h3"});
    DistMat m;
    fill(m, {"h1", "h2"}, {0});
    Samples samples;
    // Seven is no possible result for three definitions, so finding it again after the call shows
    // that the count was not written at all.
    samples.totalNbHaplotypes = 7;
    ReportCapture capture;
    samples.print_out_haplo_cl(nullptr, m, &list);
    EXPECT_EQ(samples.totalNbHaplotypes, 7);
    // The list has three definitions and the matrix two rows; the call must report exactly one
    // error and nothing else.
    EXPECT_EQ(codes(capture), (std::vector<std::string>{"ERROR  Samples::print_out_haplo_cl()"}));

    m.matrix.set_constant_mode(1);  // a constant matrix fits any list: all differ
    // The association must succeed although only two rows were filled, and the count then becomes
    // 3, one class for each definition.
    ASSERT_EQ(list.associate_with2(m), 1);
    samples.print_out_haplo_cl(nullptr, m, &list);
    EXPECT_EQ(samples.totalNbHaplotypes, 3);
}

TEST(HaplotypeClasses, IdenticalEntriesOfOneClassMerge) {
    Haplo_DB list;
    define(list, {"A", "A2", "B"});
    DistMat m;
    fill(m, {"A", "A2", "B"}, {0, 0, 0});  // all at distance 0
    ASSERT_EQ(list.associate_with2(m), 1);
    // Each element is the index of the definition that heads the class. B is at distance 0 from
    // the others in the matrix and still stays apart, so the test shows that this array decides
    // what merges, not the distances.
    int classOf[] = {0, 0, 2};  // B in a class of its own
    // The totals start as 10, 20 and 30. Merging A2 into A must give 10 + 20 = 30 for A and leave
    // 0 for A2, while B keeps its 30.
    for (long i = 0; i < 3; ++i) list[i]->totalCount = 10 * static_cast<int>(i + 1);

    Samples samples;
    auto* sample = new Population(my_string("s"));
    // The sample holds A three times, A2 twice and B once, so the merged entry for A must count 3
    // + 2 = 5.
    for (auto [def, count] : std::vector<std::pair<long, int>>{{0, 3}, {1, 2}, {2, 1}})
        sample->haplotypes.Add(new PHaploDef{list[def], count});
    samples.pops.Add(sample);
    samples.IdentifyIdenticalHaplotypes(nullptr, m, &list, classOf);

    // A fatal check, because the lines below index entries 0 and 1.
    ASSERT_EQ(sample->haplotypes.count(), 2);
    EXPECT_EQ(sample->haplotypes[0]->haploDef, list[0]);
    EXPECT_EQ(sample->haplotypes[0]->count, 5);
    EXPECT_EQ(sample->haplotypes[1]->haploDef, list[2]);
    // origNumHaplotypes keeps the number of entries before the merge, numHaplotypes the number
    // left after it.
    EXPECT_EQ(sample->origNumHaplotypes, 3);
    EXPECT_EQ(sample->numHaplotypes, 2);
    EXPECT_EQ(list[0]->totalCount, 30);
    EXPECT_EQ(list[1]->totalCount, 0);
    EXPECT_EQ(list[2]->totalCount, 30);
}

// Definitions of one-letter alleles at three loci, "?" missing.
class Definitions {
public:
    void add(const std::string& alleles) {
        auto* def = new HaploDef();
        for (std::size_t l = 0; l < alleles.size(); ++l) {
            // The allele is inserted first and then fetched by the position returned, so the
            // definition points at the database's allele object. Equal letters at a locus must
            // share one object, since the pairwise checks further down compare pointers.
            const int at = db.InsertAllPos(static_cast<int>(l), std::string_view(&alleles[l], 1), 0.0);
            def->alleles.Add((*db[static_cast<int>(l)])[at]);
        }
        // The letters are kept as text too, and the random test copies earlier definitions from
        // it.
        def->content = alleles.c_str();
        list.add(def);
    }
    // Declared before the list so that it is destroyed after it: the definitions in the list point
    // to alleles taken from this database.
    TAlleleDB db;
    Haplo_DB list;
};

TEST(DefinitionIdentity, MissingDataMatchesAnyAlleleAndUnusableLociDoNotCount) {
    Definitions d;
    for (const char* a : {"AC-", "A?-", "AG-", "TC-", "AC-", "ACA", "??A"}) d.add(a);
    const DefinitionIdentity all(d.list, {1, 1, 1}, '?');
    EXPECT_FALSE(all.complete());
    struct Pair {
        long a, b;
        bool same;
    };
    // A gap is an allele like any other; missing data match anything, so
    // identity need not be transitive (0 ~ 1 ~ 2, but 0 and 2 differ).
    for (Pair p : {Pair{0, 4, true}, {0, 1, true}, {1, 2, true}, {0, 2, false}, {0, 3, false}, {0, 5, false},
                   {6, 5, true}, {6, 0, false}, {6, 6, true}})
        EXPECT_EQ(all.same(p.a, p.b), p.same) << p.a << " " << p.b;
    EXPECT_EQ(all.group(4), 0);

    // Only the third locus counts: a gap or A, no missing data there.
    const DefinitionIdentity third(d.list, {0, 0, 1}, '?');
    // At the third locus definitions 0 to 4 have a gap and 5 and 6 have A. That gives two groups,
    // headed by 0 and 5, so group(3) is 0 and group(6) is 5.
    EXPECT_TRUE(third.complete());
    EXPECT_EQ(third.groups(), 2);
    EXPECT_TRUE(third.same(0, 3));
    EXPECT_EQ(third.group(3), 0);
    EXPECT_FALSE(third.same(0, 5));
    EXPECT_EQ(third.group(6), 5);
}

// The identity that finds the usable loci on its walk, against the loci's
// missing copies summed one by one and the classes and pairs found by
// comparing every pair over the usable loci: random lists with missing
// data, gaps, ambiguity codes, null slots and definitions shorter than the
// first, weighed, over levels that leave every locus usable or not.
TEST(DefinitionIdentity, OneWalkAsTheMissingCopiesAndPairsOneByOne) {
    std::mt19937 random(40);
    // The missing symbol stands last on purpose: a draw modulo 8 can give it, modulo 7 cannot, and
    // modulo 4 gives plain bases only.
    const char letters[] = "ACGTNR-?";
    for (int round = 0; round < 300; ++round) {
        const int loci = 1 + static_cast<int>(random() % 23);
        const int n = 1 + static_cast<int>(random() % 30);
        // Rarity runs from 2 to 8, so a letter is redrawn with a chance between 1 in 6 and 1 in
        // 24. Low values scatter the definitions, high ones leave more of them identical.
        const unsigned rarity = 2 + static_cast<unsigned>(round % 7);
        const bool withMissing = round % 3 != 0;
        std::string base(static_cast<std::size_t>(loci), 'A');
        for (char& c : base) c = letters[random() % 4];
        Definitions d;
        std::vector<double> weights;
        for (int a = 0; a < n; ++a) {
            std::string text = base;
            // Copies of an earlier definition make classes.
            if (a > 0 && random() % 3 == 0) text = d.list[static_cast<long>(random() % static_cast<unsigned>(a))]->content.c_str();
            for (char& c : text)
                if (random() % (rarity * 3) == 0) c = letters[random() % (withMissing ? 8 : 7)];
            // The new length may be 0 but is always less than the old one. Definition 0 is never
            // cut, because its length sets the number of loci that are compared.
            if (a > 0 && !text.empty() && random() % 11 == 0) text.resize(random() % text.size());
            d.add(text);
            // The slot is emptied after the text was stored in content, so a later copy of this
            // definition gets the letter back, not the null.
            if (random() % 17 == 0 && !text.empty()) d.list[a]->alleles[static_cast<long>(random() % text.size())] = nullptr;
            // Weights are whole numbers from 1 to 4, so their sums are exact in a double and can
            // be compared for equality whatever the order of adding.
            weights.push_back(static_cast<double>(1 + random() % 4));
        }
        const double level = std::vector<double>{0.0, 0.05, 0.2, 1.0}[static_cast<std::size_t>(round % 4)];
        const HaploDef& first = *d.list[0];
        // For matching, three things count as missing: a locus past the end of a short definition,
        // a null slot and the "?" allele.
        auto missing_at = [&](long a, long l) {
            const HaploDef& def = *d.list[a];
            if (l >= def.alleles.count() || def.alleles[l] == nullptr) return true;
            return def.alleles[l]->name == "?";
        };
        // Only real "?" alleles add their weight here. Null slots and loci past the end match
        // anything too, but they must not enter the sums.
        std::vector<double> copies(static_cast<std::size_t>(first.alleles.count()), 0.0);
        for (long a = 0; a < n; ++a)
            for (long l = 0; l < first.alleles.count() && l < d.list[a]->alleles.count(); ++l)
                if (d.list[a]->alleles[l] != nullptr && d.list[a]->alleles[l]->name == "?")
                    copies[static_cast<std::size_t>(l)] += weights[static_cast<std::size_t>(a)];
        std::vector<int> usable(copies.size());
        // The divisor is a fixed 60, not the sum of the weights. At level 0.05 a locus with
        // missing weight 3 stays usable (3 / 60 = 0.05) and one with 4 does not. The callback
        // below must apply the same rule, or the two identities would work on different loci.
        for (std::size_t l = 0; l < copies.size(); ++l) usable[l] = copies[l] / 60.0 <= level ? 1 : 0;
        std::vector<double> handed;
        // This constructor sums the missing weights itself, hands them to the callback and takes
        // the usable flags from its answer. The sums are kept in handed for comparison with those
        // counted one by one.
        const DefinitionIdentity walked(d.list, weights, '?', [&](std::vector<double> sums) {
            handed = sums;
            std::vector<int> u(sums.size());
            for (std::size_t l = 0; l < sums.size(); ++l) u[l] = sums[l] / 60.0 <= level ? 1 : 0;
            return u;
        });
        ASSERT_EQ(handed, copies) << round;
        // The second identity gets the flags ready made, so both ways of construction are held to
        // the same expected groups and pairs.
        const DefinitionIdentity given(d.list, usable, '?');
        // Pairs and classes compared over the usable loci, one by one.
        auto same = [&](long a, long b) {
            for (long l = 0; l < first.alleles.count(); ++l)
                if (usable[static_cast<std::size_t>(l)] && !missing_at(a, l) && !missing_at(b, l) &&
                    d.list[a]->alleles[l] != d.list[b]->alleles[l])
                    return false;
            return true;
        };
        auto incomplete = [&](long a) {
            for (long l = 0; l < first.alleles.count(); ++l)
                if (usable[static_cast<std::size_t>(l)] && missing_at(a, l)) return true;
            return false;
        };
        long classes = 0;
        bool complete = true;
        for (long a = 0; a < n; ++a) {
            long head = a;
            // An incomplete definition heads a class of its own; a complete one joins the earliest
            // complete definition it equals. With A, ?, A at a single usable locus the heads are
            // 0, 1, 0, which makes two classes.
            if (incomplete(a))
                complete = false;
            else
                for (long b = 0; b < a && head == a; ++b)
                    if (!incomplete(b) && same(a, b)) head = b;
            if (head == a) ++classes;
            for (const DefinitionIdentity* identity : {&walked, &given}) {
                EXPECT_EQ(identity->group(a), head) << round << " " << a;
                // All ordered pairs are asked, including a with itself and both directions, so
                // same() must be reflexive and symmetric as well as right.
                for (long b = 0; b < n; ++b) EXPECT_EQ(identity->same(a, b), same(a, b)) << round << " " << a << " " << b;
            }
        }
        for (const DefinitionIdentity* identity : {&walked, &given}) {
            EXPECT_EQ(identity->groups(), classes) << round;
            EXPECT_EQ(identity->complete(), complete) << round;
        }
    }
}

// The classes and their count found through the index, against
// definition_classes and head_classes comparing every pair with same():
// random lists of families of definitions (copies of a few, with changes),
// short and long, with missing data from none to most loci (whole blocks
// of it too), null slots, shorter definitions and unusable loci.
TEST(DefinitionIdentity, ClassesWithoutEveryPairAsWithEveryPair) {
    std::mt19937 random(2024);
    const char letters[] = "ACGT-N?";
    // These count rounds with missing data at usable loci, definitions that joined an earlier one,
    // and definitions left alone in spite of an identical predecessor. The checks at the end use
    // them to prove that the random lists were varied enough.
    int incomplete = 0, merged = 0, split = 0;
    for (int round = 0; round < 400; ++round) {
        const int loci = 1 + static_cast<int>(random() % (round % 4 == 0 ? 200 : 30));
        const int n = 1 + static_cast<int>(random() % 120);
        const double missingRate = std::vector<double>{0.0, 0.002, 0.02, 0.1, 0.4}[static_cast<std::size_t>(round % 5)];
        std::vector<std::string> families(1 + random() % 6, std::string(static_cast<std::size_t>(loci), 'A'));
        // About two sites in three stay A in every family, so the families share much of their
        // sequence and differ at scattered loci.
        for (std::string& f : families)
            for (char& c : f) c = random() % 3 == 0 ? letters[random() % 4] : 'A';
        Definitions d;
        for (int a = 0; a < n; ++a) {
            std::string text = families[random() % families.size()];
            for (char& c : text) {
                // The draw covers the first six letters only; "?" comes from the missing rate or
                // from the stretch below, which also occurs in rounds with rate 0.
                if (random() % 50 == 0) c = letters[random() % 6];
                if (std::uniform_real_distribution<double>(0, 1)(random) < missingRate) c = '?';
            }
            if (random() % 15 == 0) {  // a stretch of missing data
                const std::size_t from = random() % text.size();
                // The upper limit is drawn again at each step, and the first site always passes.
                // Moving the draw out of the condition would change every random value after it.
                for (std::size_t l = from; l < text.size() && l < from + 1 + random() % 40; ++l) text[l] = '?';
            }
            if (a > 0 && random() % 20 == 0) text.resize(random() % text.size());
            d.add(text);
            // A shortened text may be empty, and the check keeps the modulo from dividing by zero.
            if (random() % 30 == 0 && !text.empty())
                d.list[a]->alleles[static_cast<long>(random() % text.size())] = nullptr;
        }
        std::vector<int> usable(static_cast<std::size_t>(loci), 1);
        // In every third round each locus is left out with a chance of 1 in 5; in the others all
        // loci count.
        if (round % 3 == 1)
            for (int& u : usable) u = random() % 5 != 0;
        const DefinitionIdentity identity(d.list, usable, '?');
        auto same = [&](long i, long j) { return identity.same(i, j); };
        std::vector<int> fast(static_cast<std::size_t>(n)), pairwise(static_cast<std::size_t>(n));
        // Both calls write one class index per definition into the caller's buffer, which must
        // hold n values. This one goes through the index, the next one asks same() pair by pair.
        identity.classes(fast.data());
        definition_classes(n, same, pairwise.data());
        ASSERT_EQ(fast, pairwise) << "round " << round << ", " << n << " definitions of " << loci << " loci";
        EXPECT_EQ(identity.head_count(), head_classes(n, same)) << "round " << round;
        incomplete += identity.complete() ? 0 : 1;
        for (int i = 0; i < n; ++i) {
            merged += pairwise[static_cast<std::size_t>(i)] != i;
            // A definition identical to an earlier one of its class in the
            // first pass yet sent back to its own.
            for (int j = 0; j < i && pairwise[static_cast<std::size_t>(i)] == i; ++j)
                if (same(j, i)) {
                    ++split;
                    break;
                }
        }
    }
    // The cases the rounds are meant to meet.
    EXPECT_GT(incomplete, 250);
    // The tallies depend on the seed and the order of the draws, so a change to the generator can
    // push them below these floors even when the classes agree.
    EXPECT_GT(merged, 1000);
    EXPECT_GT(split, 50);
}

// The state eliminate_redond_haplodef leaves: classes counted, and every
// sample's entries and the definitions' counts.
std::string merged_state(Project& p) {
    // Everything is written as one text, so a single comparison covers the class count, the
    // definitions and the samples, and a failure shows where they part. A sample entry reads like
    // "s0_4x5", the identifier, an x and the count.
    std::ostringstream out;
    out << "classes " << p.samples->totalNbHaplotypes << "\n";
    for (long i = 0; i < p.haploList.count(); ++i)
        out << p.haploList[i]->id << ":" << p.haploList[i]->totalCount << ":" << p.haploList[i]->number << " ";
    out << "\n";
    for (long s = 0; s < p.samples->count(); ++s) {
        const Population& pop = *(*p.samples)[s];
        out << pop.name << " " << pop.origNumHaplotypes << " " << pop.numHaplotypes << ":";
        for (long i = 0; i < pop.haplotypes.count(); ++i)
            out << " " << pop.haplotypes[i]->haploDef->id << "x" << pop.haplotypes[i]->count;
        out << "\n";
    }
    return out.str();
}

// What the matrix of all pairs gave: the allele-identity matrix of the whole
// list read as standard data, its zero entries grouped.
void merge_through_the_matrix(Project& p) {
    settings& s = p.runSettings;
    const int type = p.profile.DataType;
    // The data type is changed for the distance calculation alone and put back right after it, so
    // the later steps see the project's own type.
    p.profile.DataType = STANDARD;
    s.ComputeConventionalFST = 0;
    ASSERT_EQ(p.calc_dist_matrix(0, 0.0), 1);
    p.profile.DataType = type;
    ASSERT_EQ(p.haploList.associate_with2(p.distMat), 1);
    const long n = p.haploList.count();
    std::vector<int> classOf(static_cast<std::size_t>(n));
    // Definitions are grouped where the distance is exactly 0.0; no tolerance is applied.
    definition_classes(n, [&](long i, long j) { return p.distMat.matrix(static_cast<int>(i), static_cast<int>(j)) == 0.0; },
                       classOf.data());
    // The first call sets the class count and the second merges the entries and totals;
    // merged_state prints the results of both.
    p.samples->print_out_haplo_cl(nullptr, p.distMat, &p.haploList);
    p.samples->IdentifyIdenticalHaplotypes(nullptr, p.distMat, &p.haploList, classOf.data());
}

// A project of DNA samples drawn from a few ancestral sequences with a few
// changes, missing data and gaps at a rate.
std::string random_project(unsigned seed, int samples, int n, int length, double missingRate) {
    std::mt19937 rng(seed);
    auto below = [&](int k) { return static_cast<int>(rng() % static_cast<unsigned>(k)); };
    const char* bases = "ACGT";
    // There are n / 4 ancestors and at least 2: 30 sequences share 7, so repeated definitions are
    // certain to be common.
    std::vector<std::string> ancestors(static_cast<std::size_t>(std::max(2, n / 4)));
    for (std::string& a : ancestors)
        for (int i = 0; i < length; ++i) a += bases[below(4)];
    std::string out = "[Profile]\n\tTitle=\"r\"\n\tNbSamples=" + std::to_string(samples) +
                      "\n\tDataType=DNA\n\tGenotypicData=0\n\tLocusSeparator=NONE\n\tMissingData='?'\n\n[Data]\n\t[[Samples]]\n";
    for (int s = 0; s < samples; ++s) {
        out += "\t\tSampleName=\"pop" + std::to_string(s) + "\"\n\t\tSampleSize=" + std::to_string(n) + "\n\t\tSampleData={\n";
        for (int i = 0; i < n; ++i) {
            std::string seq = ancestors[static_cast<std::size_t>(below(static_cast<int>(ancestors.size())))];
            // Zero, one or two sites are redrawn, and a redraw may hit the same base again, so
            // many sequences stay equal to their ancestor.
            for (int c = below(3); c > 0; --c) seq[static_cast<std::size_t>(below(length))] = bases[below(4)];
            // A chosen site becomes "?" or a gap with equal chance, so a rate of 0.2 gives about
            // 0.1 of missing data proper.
            for (char& site : seq)
                if (std::uniform_real_distribution<double>(0, 1)(rng) < missingRate) site = "?-"[below(2)];
            out += "\t\t\ts" + std::to_string(s) + "_" + std::to_string(i) + " " + std::to_string(1 + below(2)) + " " +
                   seq + "\n";
        }
        out += "\t\t}\n";
    }
    return out;
}

TEST(IdenticalDefinitions, SameClassesAndMergesAsTheMatrixOfAllPairs) {
    ScratchDir dir;
    dir.enter();
    struct Case {
        const char* what;
        unsigned seed;
        int samples, n, length;
        double missingRate, allowedMissing;
    };
    const Case cases[] = {
        {"complete data", 1, 3, 30, 40, 0.0, 0.05},
        {"missing data and gaps, every site usable", 2, 3, 30, 40, 0.01, 1.0},
        {"missing data and gaps, some sites unusable", 3, 2, 40, 30, 0.03, 0.05},
        {"much missing data", 4, 3, 20, 12, 0.2, 0.5},
        {"short sequences", 5, 4, 25, 3, 0.05, 1.0},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file(std::string("r") + std::to_string(c.seed) + ".omp");
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is read.
        std::ofstream(path) << random_project(c.seed, c.samples, c.n, c.length, c.missingRate);
        // Each route changes its project in place, so each needs its own copy read from the same
        // file.
        Project viaIdentity, viaMatrix;
        for (Project* p : {&viaIdentity, &viaMatrix}) {
            ASSERT_EQ(for_tests::read_project(*p, path), 1) << c.what;
            ASSERT_EQ(for_tests::prepare_project(*p), 1) << c.what;
            // Both projects get the same allowed level, so a difference in the final state can
            // come only from the route taken.
            p->runSettings.AllowedLevelOfMissingData = c.allowedMissing;
            p->runSettings.InferHaplotypeDefinitionFromDistanceMatrix = 1;
        }
        ASSERT_EQ(viaIdentity.eliminate_redond_haplodef(), 1) << c.what;
        merge_through_the_matrix(viaMatrix);
        const std::string state = merged_state(viaIdentity);
        EXPECT_EQ(state, merged_state(viaMatrix)) << c.what;
        // Something merged, and not everything.
        EXPECT_LT(viaIdentity.samples->totalNbHaplotypes, viaIdentity.haploList.count()) << c.what;
        EXPECT_GT(viaIdentity.samples->totalNbHaplotypes, 1) << c.what;
    }
}

// One-locus copies of fixture projects read and prepared as a run does.
class OneLocusSamples : public ::testing::Test {
protected:
    ScratchDir dir;
    Project project;
    Samples oneLocus;
    Haplo_DB list;

    void SetUp() override { dir.enter(); }
    // Members are destroyed in reverse order, the list before oneLocus. Cleaning here empties the
    // samples while the definitions they were built with still exist.
    void TearDown() override { oneLocus.clean(); }
    void load(const std::string& fixture) {
        dir.copyFixture("ombrecalc/" + fixture);
        ASSERT_EQ(for_tests::read_project(project, dir.file(fixture)), 1);
        ASSERT_EQ(for_tests::prepare_project(project), 1);
    }
    // The locus is counted from 0. A call fills both oneLocus and list, and returns 1 on success
    // and 0 when a sample or the locus has no data.
    int build(int locus) { return oneLocus.build_one_loci_sample(locus, project.samples.get(), project.structure.get(), &list); }
};

// Definition content and count of each entry of a list.
std::vector<std::string> entries(const HaplotypeList& list) {
    std::vector<std::string> out;
    for (long i = 0; i < list.count(); ++i)
        out.push_back(std::string(list[i]->haploDef->content.c_str()) + ":" + std::to_string(list[i]->count));
    return out;
}

TEST_F(OneLocusSamples, HaploidEntriesKeepTheirCounts) {
    load("three_sites.omp");
    ASSERT_EQ(build(1), 1);
    ASSERT_EQ(oneLocus.count(), 1);  // "outside" is in no group
    const Population& copy = *oneLocus[0];
    EXPECT_STREQ(copy.name.c_str(), "west");
    EXPECT_EQ(entries(copy.haplotypes), (std::vector<std::string>{"C:3", "T:1"}));
    // The three C and one T make four gene copies in two distinct entries: origNumHaplotypes and
    // sampleSize count the copies, numHaplotypes the entries.
    EXPECT_EQ(copy.origNumHaplotypes, 4);
    EXPECT_EQ(copy.sampleSize, 4);
    EXPECT_EQ(copy.numHaplotypes, 2);
    ASSERT_EQ(list.count(), 2);
    EXPECT_STREQ(list[0]->id.c_str(), "h0");
    EXPECT_STREQ(list[1]->id.c_str(), "h1");
    EXPECT_EQ(list[1]->number, 1);
    // On this haploid data the definition's own total stays 0 and the counts are found only in the
    // sample's entries; the diploid test below expects a total of 2.
    EXPECT_EQ(list[0]->totalCount, 0);
}

TEST_F(OneLocusSamples, LocusBeyondTheData) {
    load("three_sites.omp");
    // The capture starts after loading, so the exact comparison sees only what the build prints.
    test_support::MessageStreamCapture notices;
    // The data have three sites, with indices 0 to 2, so 3 is the first one out of range.
    EXPECT_EQ(build(3), 0);
    EXPECT_EQ(notices.text(), "\t\tSamples::build_one_loci_sample(..): ERROR the selected loci is too large\n");
}

TEST_F(OneLocusSamples, SampleWithoutDataAtTheLocus) {
    load("three_sites.omp");
    Structure both;
    both.groups.reset(new TGroup[1]);
    // The size must match the two populations added below. They are the project's own objects,
    // passed by pointer, and not copies.
    both.groupSizes.reset(new int[1]{2});
    both.groups[0].Add((*project.samples)[0]);
    both.groups[0].Add((*project.samples)[1]);
    both.nbGroups = 1;
    test_support::MessageStreamCapture notices;
    EXPECT_EQ(oneLocus.build_one_loci_sample(1, project.samples.get(), &both, &list), 0);
    ASSERT_EQ(oneLocus.count(), 2);  // the empty copy stays
    EXPECT_EQ(oneLocus[1]->haplotypes.count(), 0);
    // The message counts loci from 1, so index 1 is reported as locus #2.
    EXPECT_EQ(notices.text(),
              "\t\tSamples::build_one_loci_sample(..): Population 'outside' does not contain any data at locus #2.\n"
              "\t\tIt is therefore impossible to make an AMOVA for this locus\n");
    both.reset();
}

TEST_F(OneLocusSamples, DiploidIndividualsGiveTheirGeneCopies) {
    load("diploid_microsat.omp");
    EXPECT_EQ(build(0), 0);  // "pond" has no data at the first locus
    // The build fails because of "pond", yet both copies exist and "lake", which comes first, is
    // complete enough to be examined.
    ASSERT_EQ(oneLocus.count(), 2);
    const Population& lake = *oneLocus[0];
    // i1 (count 2) gives 12 and 14 twice, i2 (count 2) 16 and 18 twice
    EXPECT_EQ(entries(lake.individualGametes),
              (std::vector<std::string>{"12:1", "14:1", "12:1", "14:1", "16:1", "18:1", "16:1", "18:1"}));
    // The eight single gametes collapse to one entry per allele: two individuals of count 2 with
    // two alleles each give 8 copies, and 8 / 4 alleles is 2 for each.
    EXPECT_EQ(entries(lake.haplotypes), (std::vector<std::string>{"12:2", "14:2", "16:2", "18:2"}));
    EXPECT_EQ(lake.origNumHaplotypes, 8);
    EXPECT_EQ(lake.numHaplotypes, 4);
    EXPECT_EQ(lake.sampleSize, 8);
    EXPECT_EQ(list[0]->totalCount, 2);
}

TEST_F(OneLocusSamples, MissingGeneCopyAndTheIndividualLevel) {
    load("diploid_microsat.omp");
    for (int individualLevel : {0, 1}) {
        // Both settings use the same fixture objects, so the samples and then the definitions are
        // emptied before each build.
        oneLocus.clean();
        list.reset();
        project.runSettings.IncludeIndividualLevel = individualLevel;
        ASSERT_EQ(build(1), 1);
        const Population& lake = *oneLocus[0];
        if (individualLevel) {
            // i1 misses its second copy: left out
            EXPECT_EQ(entries(lake.individualGametes), (std::vector<std::string>{"20:1", "22:1", "20:1", "22:1"}));
        } else {
            // Without the individual level the known copy of i1 is kept, twice because its count
            // is 2. These two 20s and the four copies of i2 make six entries instead of four.
            EXPECT_EQ(entries(lake.individualGametes),
                      (std::vector<std::string>{"20:1", "20:1", "20:1", "22:1", "20:1", "22:1"}));
        }
        EXPECT_EQ(oneLocus[1]->sampleSize, 2);
    }
}

}  // namespace
