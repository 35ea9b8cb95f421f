#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "project/project.h"
#include "project/project_for_tests.h"
#include "samples/popul_dna.h"
#include "samples/popul_microsat.h"
#include "samples/popul_rflp.h"
#include "samples/popul_standard.h"
#include "support/scratch_dir.h"
#include "simulation/tree.h"

namespace {

using namespace ombrecalc;

// Observed samples of the given numbers of gene copies, named s0, s1, ...
void fill(Samples& samples, const std::vector<int>& sizes) {
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        std::string name = "s";
        name += std::to_string(i);
        auto* p = new Population(my_string(name.c_str()));
        p->sampleSize = sizes[i];
        samples.pops.Add(p);
    }
}

// Tips whose states are given, one vector of sites per tip.
void give_tips(TTree& tree, const std::vector<std::vector<int>>& states) {
    tree.allocate_tree(static_cast<int>(states.size()));
    for (std::size_t t = 0; t < states.size(); ++t) {
        TNode& tip = tree.nodes[t];
        delete tip.states;
        tip.states = new myVectInt(static_cast<int>(states[t].size()));
        for (std::size_t j = 0; j < states[t].size(); ++j) tip.states->data[j] = states[t][j];
        tip.num_sites = static_cast<int>(states[t].size());
    }
}

std::string content_of(const Haplo_DB& list, const char* id) {
    HaploDef* def = list.find_id(id);
    return def != nullptr ? def->content.c_str() : "<none>";
}

struct TextCase {
    Mut_Type model;
    std::vector<std::vector<int>> tips;  // 2 + 3 gene copies
    std::vector<std::pair<const char*, const char*>> definitions;  // id, text
    int entriesOfFirstSample;
};

// Each model's allelic text, the id of the first site, identical tips
// grouped into entries and each sample of the model's class.
TEST(SimulatedLoci, ReadBackAsHaplotypeEntries) {
    const std::vector<TextCase> cases = {
        {NUCLEOTIDE_MUTATION, {{0}, {1}, {2}, {3}, {3}}, {{"0", "A"}, {"1", "G"}, {"2", "C"}, {"3", "T"}}, 2},
        {TWO_STATE_MUTATION, {{1}, {1}, {0}, {2}, {1}}, {{"0", "0"}, {"1", "1"}, {"2", "0"}}, 1},
        {STEPWISE_MUTATION, {{-1}, {0}, {2}, {2}, {0}}, {{"-1", "199 "}, {"0", "200 "}, {"2", "202 "}}, 2},
        {NEW_ALLELE_MUTATION, {{0, 3}, {0, 3}, {1, 0}, {1, 0}, {1, 0}}, {{"0", "200 203 "}, {"1", "201 200 "}}, 1},
        // Several sites of the nucleotide model: the last one's letter.
        {NUCLEOTIDE_MUTATION, {{0, 2}, {0, 2}, {1, 1}, {1, 1}, {0, 2}}, {{"0", "C"}, {"1", "G"}}, 1},
    };
    for (const TextCase& c : cases) {
        Samples observed;
        fill(observed, {2, 3});
        Samples simulated;
        give_tips(simulated.tree, c.tips);
        Haplo_DB list;
        TAlleleDB db;
        ASSERT_EQ(simulated.readPopDataFromSims(observed, list, &db, c.model, false), 1) << c.model;
        ASSERT_EQ(simulated.count(), 2);
        EXPECT_EQ(list.count(), static_cast<long>(c.definitions.size())) << c.model;
        for (const auto& [id, text] : c.definitions) EXPECT_EQ(content_of(list, id), text) << c.model << " id " << id;
        EXPECT_EQ(simulated[0]->haplotypes.count(), c.entriesOfFirstSample) << c.model;
        for (long i = 0; i < 2; ++i) {
            const Population& p = *simulated[i];
            EXPECT_STREQ(p.name.c_str(), observed[i]->name.c_str());
            EXPECT_EQ(p.sampleIndex, i);
            EXPECT_EQ(p.alleleDB, &db);
            int copies = 0;
            for (long e = 0; e < p.haplotypes.count(); ++e) copies += p.haplotypes[e]->count;
            EXPECT_EQ(copies, i == 0 ? 2 : 3) << c.model;
            EXPECT_EQ(p.sampleSize, i == 0 ? 2 : 3);
        }
        const Population* made = simulated[0];
        switch (c.model) {
        case NUCLEOTIDE_MUTATION: EXPECT_NE(dynamic_cast<const PopulDNA*>(made), nullptr); break;
        case TWO_STATE_MUTATION: EXPECT_NE(dynamic_cast<const PopulRFLP*>(made), nullptr); break;
        case STEPWISE_MUTATION: EXPECT_NE(dynamic_cast<const PopulMicrosat*>(made), nullptr); break;
        default: EXPECT_NE(dynamic_cast<const PopulStandard*>(made), nullptr); break;
        }
    }
}

// Genotypic data: two consecutive gene copies make an individual "simGen";
// an odd last copy makes none.
TEST(SimulatedLoci, ReadBackAsIndividuals) {
    Samples observed;
    fill(observed, {4, 3});
    Samples simulated;
    give_tips(simulated.tree, {{0}, {1}, {2}, {2}, {-1}, {0}, {5}});
    Haplo_DB list;
    TAlleleDB db;
    ASSERT_EQ(simulated.readPopDataFromSims(observed, list, &db, STEPWISE_MUTATION, true), 1);
    EXPECT_EQ(list.count(), 0) << "no haplotype definitions for genotypic data";
    ASSERT_EQ(simulated.count(), 2);
    const std::vector<std::vector<std::pair<std::string, std::string>>> expected = {
        {{"200 ", "201 "}, {"202 ", "202 "}}, {{"199 ", "200 "}}};
    for (long i = 0; i < 2; ++i) {
        const TPhenDB& individuals = simulated[i]->phenotypes;
        ASSERT_EQ(individuals.count(), static_cast<long>(expected[static_cast<std::size_t>(i)].size()));
        for (long j = 0; j < individuals.count(); ++j) {
            EXPECT_STREQ(individuals[j]->name.c_str(), "simGen");
            EXPECT_EQ(individuals[j]->data_lines[0].c_str(), expected[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)].first);
            EXPECT_EQ(individuals[j]->data_lines[1].c_str(), expected[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)].second);
        }
        EXPECT_TRUE(simulated[i]->profile.GenotypicData);
    }
}

// Fewer tips than gene copies, or tips without states, stop the reading:
// the sample and the later ones are missing.
TEST(SimulatedLoci, ReadBackStopsOnTipsThatDoNotFit) {
    Samples observed;
    fill(observed, {2, 3});
    Samples simulated;
    give_tips(simulated.tree, {{0}, {1}, {1}, {0}});
    Haplo_DB list;
    TAlleleDB db;
    EXPECT_EQ(simulated.readPopDataFromSims(observed, list, &db, NUCLEOTIDE_MUTATION, false), 0);
    EXPECT_EQ(simulated.count(), 1);

    Samples bare;
    bare.tree.allocate_tree(5);
    EXPECT_EQ(bare.readPopDataFromSims(observed, list, &db, NUCLEOTIDE_MUTATION, false), 0);
    EXPECT_EQ(bare.count(), 0);
}

// One simulated locus as a data set whose definitions carry their allele.
struct OneLocus {
    Samples observed;
    Samples simulated;
    Haplo_DB list;
    TAlleleDB db;
    OneLocus(const std::vector<int>& sizes, const std::vector<std::vector<int>>& tips, Mut_Type model) {
        fill(observed, sizes);
        observed.profile.LocusSeparator = ' ';
        give_tips(simulated.tree, tips);
        simulated.readPopDataFromSims(observed, list, &db, model, false);
        for (long h = 0; h < list.count(); ++h) list[h]->build_haplovect(&db, '\0', 0, 0.1);
    }
};

// Loci gathered into individuals "simPhen" of two gene copies, an unpaired
// last copy with an empty second gamete; the room reserved by the first
// locus is no limit for longer texts.
TEST(SimulatedLoci, LociAppendedIntoIndividuals) {
    Samples gathered;
    const std::vector<int> sizes{3, 2};
    {
        OneLocus first(sizes, {{0}, {1}, {0}, {3}, {2}}, NUCLEOTIDE_MUTATION);
        EXPECT_EQ(first.simulated.addLocus(first.simulated, 0, 2, false), 1) << "its own source changes nothing";
        EXPECT_EQ(first.simulated.count(), 2);
        // Room for one locus only.
        ASSERT_EQ(gathered.addLocus(first.simulated, 0, 1, false), 1);
    }
    {
        OneLocus second(sizes, {{1}, {1}, {3}, {0}, {0}}, NUCLEOTIDE_MUTATION);
        ASSERT_EQ(gathered.addLocus(second.simulated, 0, 1, false), 1);
    }
    {
        OneLocus third(sizes, {{2}, {3}, {2}, {0}, {1}}, NUCLEOTIDE_MUTATION);
        ASSERT_EQ(gathered.addLocus(third.simulated, 0, 1, false), 1);
    }
    ASSERT_EQ(gathered.count(), 2);
    // The gene copies come entry by entry: sample 0's tips A, G, A are the
    // entries A x2 and G, so its copies A, A, G.
    const std::vector<std::vector<std::pair<std::string, std::string>>> expected = {
        {{"A G C ", "A G C "}, {"G T T ", ""}},
        {{"T A A ", "C A G "}},
    };
    for (long i = 0; i < 2; ++i) {
        const TPhenDB& individuals = gathered[i]->phenotypes;
        const auto& want = expected[static_cast<std::size_t>(i)];
        ASSERT_EQ(individuals.count(), static_cast<long>(want.size())) << "sample " << i;
        for (long j = 0; j < individuals.count(); ++j) {
            EXPECT_STREQ(individuals[j]->name.c_str(), "simPhen");
            EXPECT_EQ(individuals[j]->data_lines[0].c_str(), want[static_cast<std::size_t>(j)].first) << i << " " << j;
            EXPECT_EQ(individuals[j]->data_lines[1].c_str(), want[static_cast<std::size_t>(j)].second) << i << " " << j;
        }
        EXPECT_EQ(gathered[i]->sampleSize, sizes[static_cast<std::size_t>(i)]);
        EXPECT_STREQ(gathered[i]->name.c_str(), i == 0 ? "s0" : "s1");
    }
    // A source of other samples does not fit.
    OneLocus other({3, 2, 1}, {{0}, {0}, {0}, {0}, {0}, {0}}, NUCLEOTIDE_MUTATION);
    EXPECT_EQ(gathered.addLocus(other.simulated, 0, 2, false), 0);
}

// Three samples of haploid DNA in three groups, two sites:
//   a: AA AA GA GA   b: AA AA   (group 1)
//   c: GC GC AC      (group 2)
//   d: AA            (group 3: one gene copy)
// Site 1: unbiased gene diversities 2/3, 0, 2/3 and 0 (one copy); group
// frequencies (2/3 A) and (1/3 A) give H_g = 4/9 each, and group 3 adds 0.
// Site 2: every sample and group monomorphic.
TEST(SimulatedLoci, HeterozygositiesOfTwoLevels) {
    test_support::ScratchDir dir;
    dir.write("p.omp",
              "[Profile]\nTitle=\"het\"\nNbSamples=4\nDataType=DNA\nGenotypicData=0\nLocusSeparator=NONE\n"
              "MissingData='?'\n[Data]\n[[Samples]]\n"
              "SampleName=\"a\"\nSampleSize=4\nSampleData={\nh1 2 AA\nh2 2 GA\n}\n"
              "SampleName=\"b\"\nSampleSize=2\nSampleData={\nh1 2 AA\n}\n"
              "SampleName=\"c\"\nSampleSize=3\nSampleData={\nh3 2 GC\nh4 1 AC\n}\n"
              "SampleName=\"d\"\nSampleSize=1\nSampleData={\nh1 1 AA\n}\n"
              "[[Structure]]\nStructureName=\"s\"\nNbGroups=3\nGroup={ \"a\" \"b\" }\nGroup={ \"c\" }\nGroup={ \"d\" }\n");
    Project project;
    ASSERT_EQ(for_tests::read_project(project, dir.file("p.omp")), 1);
    ASSERT_EQ(for_tests::prepare_project(project), 1);
    ASSERT_EQ(project.alleleDB.count(), 2);
    // As the run copies it from the profile.
    project.runSettings.dataType = project.profile.DataType;
    project.alleleDB.create_pop_freq_vector(static_cast<int>(project.samples->count()));
    project.alleleDB.create_group_freq_vector(project.structure->nbGroups);
    project.computeMeanHeterozygosityOverSamplesInStructure(*project.samples, *project.structure);
    const TLocus& site1 = *project.alleleDB[0];
    const TLocus& site2 = *project.alleleDB[1];
    EXPECT_NEAR(site1.results.get().meanHetWithinSamples, (4 * 2.0 / 3 + 2 * 0 + 3 * 2.0 / 3 + 0) / 10, 1e-12);
    EXPECT_NEAR(site1.results.get().meanHetWithinGroups, (6.0 / 5 * 4 / 9 * 6 + 3.0 / 2 * 4 / 9 * 3) / 10, 1e-12);
    EXPECT_EQ(site2.results.get().meanHetWithinSamples, 0.0);
    EXPECT_EQ(site2.results.get().meanHetWithinGroups, 0.0);
    // Copied with the locus.
    TLocus copy;
    copy = site1;
    EXPECT_EQ(copy.results.get().meanHetWithinSamples, site1.results.get().meanHetWithinSamples);
    EXPECT_EQ(copy.results.get().meanHetWithinGroups, site1.results.get().meanHetWithinGroups);
    EXPECT_EQ(TLocus().results.get().meanHetWithinSamples, 0.0);
}

}  // namespace
