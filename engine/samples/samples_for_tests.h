#ifndef OMBRECALC_SAMPLES_FOR_TESTS_H
#define OMBRECALC_SAMPLES_FOR_TESTS_H

// Samples built in memory for the tests and benchmarks of the engine: the
// haplotype list, the allele database and the entries a project reader and
// run would give them. Not part of the library.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "project/allele_db.h"
#include "project/haplo_db.h"
#include "run/settings.h"
#include "samples/popul_dna.h"

namespace ombrecalc::for_tests {

// One distinct haplotype of a sample: its number of gene copies and its
// content (a sequence, or alleles joined by the separator).
using Entry = std::pair<int, std::string>;

// The definitions and alleles shared by the samples of a test, as a
// project holds them.
struct SampleData {
    Haplo_DB list;
    TAlleleDB alleles;
    settings run;

    // A definition of that content (one per call) with its alleles entered
    // into the database, the locus separator '\0' cutting one character per
    // locus.
    HaploDef* define(const std::string& content, char separator = '\0') {
        auto* def = new HaploDef();
        std::string id = "h";
        id += std::to_string(list.count() + 1);
        def->id = id.c_str();
        def->content = content.c_str();
        list.add(def);
        def->build_haplovect(&alleles, separator, 0, 0.1);
        return def;
    }

    // The entries added to the sample, its size and number of haplotypes
    // as a reader leaves them.
    void fill(Population& sample, const std::vector<Entry>& entries, char separator = '\0') {
        sample.alleleDB = &alleles;
        sample.profile.LocusSeparator = separator;
        for (const Entry& e : entries) {
            sample.haplotypes.Add(new PHaploDef{define(e.second, separator), e.first});
            sample.sampleSize += e.first;
        }
        sample.numHaplotypes = static_cast<int>(entries.size());
    }

    // Individuals of a genotypic sample: a count and the contents of its
    // two gene copies, cut into alleles of the database.
    struct Individual {
        double count;
        std::string first, second;
    };
    void genotypes(Population& sample, const std::vector<Individual>& individuals, char separator = '\0') {
        sample.alleleDB = &alleles;
        sample.profile.GenotypicData = 1;
        sample.profile.LocusSeparator = separator;
        for (const Individual& i : individuals) {
            auto* phenotype = new TPhenotype();
            phenotype->abs_freq = i.count;
            phenotype->data_lines[0] = i.first.c_str();
            phenotype->data_lines[1] = i.second.c_str();
            sample.phenotypes.add(phenotype);
            sample.sampleSize += 2 * i.count;
        }
        sample.build_allele_vectors(separator);
    }

    // A haploid DNA sample of these entries, '?' for missing data.
    std::unique_ptr<PopulDNA> dna(const std::vector<Entry>& entries) {
        auto sample = std::make_unique<PopulDNA>();
        sample->profile.DataType = DNA;
        sample->profile.GenotypicData = 0;
        sample->profile.MissingData = '?';
        fill(*sample, entries);
        return sample;
    }
};

}  // namespace ombrecalc::for_tests

#endif
