#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "samples/allele_size.h"
#include "samples/popul_dna.h"
#include "samples/popul_microsat.h"
#include "samples/samples_for_tests.h"

namespace {

using namespace ombrecalc;
using for_tests::SampleData;

template <class T>
std::vector<T> values(const MY_TArrayAsVector<T>& v) {
    std::vector<T> out;
    for (long i = 0; i < v.count(); ++i) out.push_back(v[i]);
    return out;
}

// The run's allele database starts empty for each test.
class PerLocusTables : public ::testing::Test {
protected:
    void SetUp() override { PopGenetics::globalAllelicDB.destroy(); }
    void TearDown() override { PopGenetics::globalAllelicDB.destroy(); }
    SampleData data;
    std::ostringstream unused;
};

TEST_F(PerLocusTables, DnaSitesFromTheHaplotypeList) {
    data.run.dataType = DNA;
    // Site 1: 3 A, 3 G; site 2: N and R are no gene copies, the gap is one;
    // site 3: one allele.
    auto s = data.dna({{3, "A-C"}, {1, "GNC"}, {2, "GRC"}});
    s->sampleIndex = 1;
    data.alleles.create_pop_freq_vector(2);
    s->polymorphicLoci = {1, 0, 0};
    s->OutputAllelelNumberAndHetPerLocusHapl(unused, data.run, true, true, true);
    EXPECT_EQ(s->numLoci, 3);
    EXPECT_EQ(values(s->perLocusGeneCopies), (std::vector<int>{6, 3, 6}));
    EXPECT_EQ(values(s->perLocusNumAlleles), (std::vector<int>{2, 1, 1}));
    ASSERT_EQ(s->perLocusHet.count(), 3);
    EXPECT_DOUBLE_EQ(s->perLocusHet[0], (1 - 18.0 / 36) * 6 / 5);
    EXPECT_EQ(s->perLocusHet[1], 0.0);
    // One polymorphic locus: its H and the first locus's number of alleles.
    EXPECT_DOUBLE_EQ(s->meanHet, s->perLocusHet[0]);
    EXPECT_EQ(s->sdHet, 0.0);
    EXPECT_EQ(s->meanNumAlleles, 2.0);
    EXPECT_EQ(s->sdNumAlleles, 0.0);
    // The run's database: every allele met, the unusable ones with 0.
    const TLocus& second = *PopGenetics::globalAllelicDB[1];
    ASSERT_EQ(second.count(), 3);
    EXPECT_EQ(second[0]->name, "-");
    EXPECT_DOUBLE_EQ(second[0]->total, 3);
    EXPECT_EQ(second[1]->name, "N");
    EXPECT_DOUBLE_EQ(second[1]->total, 0);
    // The sample's frequencies in the project's alleles.
    const TAllele* G = s->haplotypes[1]->haploDef->alleles[0];
    EXPECT_DOUBLE_EQ((*G->pop_freqs)[1], 0.5);
    EXPECT_DOUBLE_EQ((*G->pop_freqs)[0], 0.0);
    // A second call adds its counts to the run's database again.
    s->OutputAllelelNumberAndHetPerLocusHapl(unused, data.run, true, true, true);
    EXPECT_DOUBLE_EQ((*PopGenetics::globalAllelicDB[1])[0]->total, 6);

    // All polymorphic: means and s.d. over every locus.
    s->polymorphicLoci = {1, 1, 1};
    s->OutputAllelelNumberAndHetPerLocusHapl(unused, data.run, true, true, true);
    const double H0 = s->perLocusHet[0];
    EXPECT_DOUBLE_EQ(s->meanHet, H0 / 3);
    EXPECT_DOUBLE_EQ(s->sdHet, std::sqrt(1.5 * (H0 * H0 / 3 - H0 * H0 / 9)));
    EXPECT_DOUBLE_EQ(s->meanNumAlleles, 4.0 / 3);
}

// The tables are built from each entry's departures from the first entry;
// checked against a walk over every gene copy in order, on random samples
// with missing data, ambiguity codes, gaps, empty entries and definitions
// shorter or longer than the first.
TEST_F(PerLocusTables, HaplotypeListMatchesTheWalkOverEveryCopy) {
    data.run.dataType = DNA;
    std::mt19937 random(36);
    for (int round = 0; round < 60; ++round) {
        PopGenetics::globalAllelicDB.destroy();
        const int length = 1 + static_cast<int>(random() % 30);
        std::string base;
        for (int i = 0; i < length; ++i) base += "ACGT"[random() % 4];
        std::vector<for_tests::Entry> entries;
        const int k = 1 + static_cast<int>(random() % (round % 3 == 0 ? 24 : 12));
        for (int e = 0; e < k; ++e) {
            std::string sequence = base;
            for (char& c : sequence)
                if (random() % 4 == 0) c = "ACGT?N-R"[random() % 8];
            if (random() % 5 == 0) sequence.resize(1 + random() % static_cast<unsigned>(length));
            entries.push_back({static_cast<int>(random() % 5), sequence});
        }
        auto s = data.dna(entries);
        s->sampleIndex = 0;
        data.alleles.create_pop_freq_vector(1);
        s->polymorphicLoci.assign(static_cast<std::size_t>(length), 1);
        // Sometimes loci past every entry's alleles.
        if (round % 4 == 1) s->numLoci = length + 2;
        s->OutputAllelelNumberAndHetPerLocusHapl(unused, data.run, true, true, true);
        const long L = s->numLoci;
        ASSERT_EQ(s->perLocusHet.count(), L);
        // The run's database has a locus up to the last one a copy has an
        // allele at.
        long reached = 0;
        for (long i = 0; i < s->haplotypes.count(); ++i)
            reached = std::max(reached, std::min(L, s->haplotypes[i]->haploDef->alleles.count()));
        EXPECT_EQ(PopGenetics::globalAllelicDB.count(), reached);
        for (long l = 0; l < reached; ++l) {
            std::vector<const TAllele*> order;
            std::vector<long> counts;
            for (long i = 0; i < s->haplotypes.count(); ++i) {
                const HaploDef* def = s->haplotypes[i]->haploDef;
                if (l >= def->alleles.count()) continue;
                const TAllele* a = def->alleles[l];
                const auto at = std::find(order.begin(), order.end(), a) - order.begin();
                if (at == static_cast<long>(order.size())) {
                    order.push_back(a);
                    counts.push_back(0);
                }
                const std::string name = a->name.c_str();
                if (name != "?" && name != "N" && name != "R") counts[static_cast<std::size_t>(at)] += s->haplotypes[i]->count;
            }
            long n = 0, squares = 0;
            int alleles = 0;
            for (std::size_t r = 0; r < order.size(); ++r) {
                const std::string name = order[r]->name.c_str();
                if (name == "?" || name == "N" || name == "R") continue;
                ++alleles;
                n += counts[r];
                squares += counts[r] * counts[r];
            }
            SCOPED_TRACE("round " + std::to_string(round) + " locus " + std::to_string(l));
            EXPECT_EQ(s->perLocusNumAlleles[l], alleles);
            EXPECT_EQ(s->perLocusGeneCopies[l], n);
            const double dn = static_cast<double>(n);
            EXPECT_EQ(s->perLocusHet[l], n > 1 ? (1.0 - static_cast<double>(squares) / (dn * dn)) * dn / (dn - 1.0) : 0.0);
            const TLocus& db = *PopGenetics::globalAllelicDB[l];
            ASSERT_EQ(db.count(), static_cast<long>(order.size()));
            for (std::size_t r = 0; r < order.size(); ++r) {
                EXPECT_EQ(db[static_cast<long>(r)]->name, order[r]->name);
                EXPECT_EQ(db[static_cast<long>(r)]->total, static_cast<double>(counts[r]));
                if (alleles > 0 && n > 0 && order[r]->name.length() == 1 && std::string("?NR").find(order[r]->name.c_str()[0]) == std::string::npos) {
                    EXPECT_EQ((*order[r]->pop_freqs)[0], static_cast<double>(counts[r]) / n);
                }
            }
        }
    }
}

// A sample left without entries while the project has loci: empty tables,
// no allele read.
TEST_F(PerLocusTables, NoEntriesAtSeveralLoci) {
    data.run.dataType = DNA;
    auto s = data.dna({});
    s->numLoci = 5;
    s->polymorphicLoci.assign(5, 1);
    s->OutputAllelelNumberAndHetPerLocusHapl(unused, data.run, true, true, true);
    EXPECT_EQ(values(s->perLocusGeneCopies), (std::vector<int>(5, 0)));
    EXPECT_EQ(values(s->perLocusNumAlleles), (std::vector<int>(5, 0)));
    EXPECT_EQ(values(s->perLocusHet), (std::vector<double>(5, 0.0)));
}

TEST_F(PerLocusTables, SquaredCountsBeyondTheIntRange) {
    data.run.dataType = DNA;
    auto s = data.dna({{50000, "A"}, {10000, "C"}});
    s->OutputAllelelNumberAndHetPerLocusHapl(unused, data.run, true, true, true);
    EXPECT_DOUBLE_EQ(s->perLocusHet[0], (1 - 2.6e9 / 3.6e9) * 60000 / 59999);
}

TEST_F(PerLocusTables, MicrosatelliteSizesRangesAndGarzaWilliamson) {
    data.run.dataType = MICROSAT;
    PopulMicrosat s;
    s.profile.DataType = MICROSAT;
    s.profile.MissingData = '?';
    data.fill(s, {{2, " 10 13 ?"}, {1, " 14 20 ?"}, {1, " 11 20 ?"}}, ' ');
    s.polymorphicLoci = {1, 1, 0};
    s.OutputAllelelNumberAndHetPerLocusHapl(unused, data.run, true, true, true);
    EXPECT_EQ(values(s.perLocusMinAllele), (std::vector<int>{10, 13, INT_MAX}));
    EXPECT_EQ(values(s.perLocusMaxAllele), (std::vector<int>{14, 20, -INT_MAX}));
    EXPECT_EQ(values(s.perLocusAllelicRange), (std::vector<int>{4, 7, INT_MIN}));
    ASSERT_EQ(s.perLocusGW.count(), 3);
    EXPECT_DOUBLE_EQ(s.perLocusGW[0], 3.0 / 5);
    EXPECT_DOUBLE_EQ(s.perLocusGW[1], 2.0 / 8);
    // A locus without a usable allele: 0 / (INT_MIN + 1), a negative zero.
    EXPECT_EQ(s.perLocusGW[2], 0.0);
    EXPECT_TRUE(std::signbit(s.perLocusGW[2]));
    EXPECT_DOUBLE_EQ(s.meanAlleleSizes[0], (2 * 10 + 14 + 11) / 4.0);
    EXPECT_DOUBLE_EQ(s.meanAlleleSizes[1], (2 * 13 + 2 * 20) / 4.0);
    // Range and index over the polymorphic loci only.
    EXPECT_DOUBLE_EQ(s.meanAllelicRange, 5.5);
    EXPECT_DOUBLE_EQ(s.sdAllelicRange, std::sqrt(2 * ((16 + 49) / 2.0 - 5.5 * 5.5)));
    EXPECT_DOUBLE_EQ(s.meanGW, (0.6 + 0.25) / 2);

}

TEST_F(PerLocusTables, DiploidIndividuals) {
    data.run.dataType = MICROSAT;
    PopulMicrosat s;
    s.profile.DataType = MICROSAT;
    s.profile.MissingData = '?';
    // Locus 1: 2 heterozygous of 3 typed; the individual with one missing
    // allele adds one gene copy and is not typed.
    data.genotypes(s, {{2, " 10 5", " 12 5"}, {1, " 10 5", " 10 7"}, {1, " ? 5", " 14 5"}}, ' ');
    data.fill(s, {{1, " 10 5"}}, ' ');  // the haplotype that gives the number of loci
    s.polymorphicLoci = {1, 1};
    s.OutputAllelelNumberAndHetPerLocusDipl(s.phenotypes, unused, data.run, true, true, true);
    EXPECT_EQ(values(s.perLocusGeneCopies), (std::vector<int>{7, 8}));
    ASSERT_EQ(s.perLocusObsHet.count(), 2);
    EXPECT_DOUBLE_EQ(s.perLocusObsHet[0], 2.0 / 3);
    EXPECT_DOUBLE_EQ(s.perLocusObsHet[1], 1.0 / 4);
    EXPECT_EQ(values(s.perLocusAllelicRange), (std::vector<int>{4, 2}));
    // Without the microsatellite flags: no sizes, the four means 0.
    s.OutputAllelelNumberAndHetPerLocusDipl(s.phenotypes, unused, data.run, false, false, true);
    EXPECT_EQ(s.perLocusAllelicRange.count(), 0);
    EXPECT_EQ(s.meanAllelicRange, 0.0);
    EXPECT_EQ(s.meanGW, 0.0);

    // Frequency data: nothing at all.
    data.run.dataType = FREQUENCY;
    s.meanHet = 9;
    s.OutputAllelelNumberAndHetPerLocusHapl(unused, data.run, true, true, true);
    EXPECT_EQ(s.meanHet, 9);
}

}  // namespace
