#ifndef OMBRECALC_GENOTYPE_SAMPLES_FOR_TESTS_H
#define OMBRECALC_GENOTYPE_SAMPLES_FOR_TESTS_H

// Samples of unphased genotypes and of haplotypes built in memory, for the
// tests and benchmarks of the haplotype estimations and the linkage
// disequilibrium tests. Not part of the library.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/random_numbers.h"
#include "haplotypes/phenotype.h"
#include "haplotypes/pop_haplotype.h"
#include "project/allele_db.h"
#include "project/haplo_def.h"
#include "run/settings.h"
#include "samples/popul_standard.h"

namespace ombrecalc::for_tests {

// A test's run: no progress lines, the generator seeded with the seed, no
// work counted yet. The progress lines come back at the end.
class QuietRun {
public:
    explicit QuietRun(long seed) {
        silentOmbrelin = true;
        long s = -seed;
        ran3(&s);
        settings::global_work_done = 0.0;
    }
    ~QuietRun() { silentOmbrelin = false; }
    QuietRun(const QuietRun&) = delete;
    QuietRun& operator=(const QuietRun&) = delete;
};

// A standard sample with its own allele database. Genotypes are written one
// token per locus, blank-separated ("A B a"); alleles enter the database in
// the order they are first met, after the placeholder when one is asked for
// (as the project registers its recessive-allele name first).
class GenotypeSample {
public:
    explicit GenotypeSample(const char* placeholder = nullptr) : _placeholder(placeholder ? placeholder : "") {
        sample.alleleDB = &alleles;
        sample.name = "pop";
        sample.profile.MissingData = '?';
    }

    TAllele* allele(int locus, const std::string& name) {
        while (!_placeholder.empty() && alleles.count() <= locus)
            alleles.InsertAllPos(static_cast<int>(alleles.count()), std::string_view(_placeholder), 0.0);
        const int at = alleles.InsertAllPos(locus, std::string_view(name), 0.0);
        return (*alleles[locus])[at];
    }

    TPopHaplotype haplotype(const std::string& text) {
        TPopHaplotype h;
        std::vector<std::string> tokens = split(text);
        for (std::size_t l = 0; l < tokens.size(); ++l) h.alleles.Add(allele(static_cast<int>(l), tokens[l]));
        return h;
    }

    // count individuals with the two gene copies; sampleSize follows.
    TPhenotype& add(const std::string& first, const std::string& second, double count = 1.0) {
        TPopHaplotype h1 = haplotype(first);
        TPopHaplotype h2 = haplotype(second);
        auto* p = new TPhenotype(&h1, &h2, static_cast<int>(sample.phenotypes.count()));
        p->abs_freq = count;
        sample.phenotypes.add(p);
        sample.sampleSize += 2.0 * count;
        sample.phenotypes.convert_freq_to_real();
        return *p;
    }

    // count gene copies of a haplotype, entered into the sample's list.
    void add_haplotype(const std::string& text, int count) {
        auto def = std::make_unique<HaploDef>();
        TPopHaplotype h = haplotype(text);
        for (long l = 0; l < h.alleles.count(); ++l) def->alleles.Add(h.alleles[l]);
        def->id = my_string(std::to_string(_definitions.size()).c_str());
        def->content = my_string(text.c_str());
        auto* entry = new PHaploDef{def.get(), count};
        sample.haplotypes.Add(entry);
        _definitions.push_back(std::move(def));
        sample.sampleSize += count;
        ++sample.numHaplotypes;
    }

    static std::vector<std::string> split(const std::string& text) {
        std::vector<std::string> tokens;
        std::string token;
        for (char c : text) {
            if (c == ' ') {
                if (!token.empty()) tokens.push_back(token);
                token.clear();
            } else {
                token += c;
            }
        }
        if (!token.empty()) tokens.push_back(token);
        return tokens;
    }

    // The allele names of a haplotype, run together.
    static std::string names(const TPopHaplotype* h) {
        std::string out;
        for (long l = 0; l < h->alleles.count(); ++l) out += h->alleles[l]->name.c_str();
        return out;
    }

    // The frequency of the haplotype of those alleles in the database; 0 when
    // it is not there.
    double frequency(const TPopHaploDB& db, const std::string& text) {
        const TPopHaplotype h = haplotype(text);
        const TPopHaplotype* found = db.find(h);
        return found == nullptr ? 0.0 : found->freq;
    }

    TAlleleDB alleles;
    PopulStandard sample;

private:
    std::string _placeholder;
    std::vector<std::unique_ptr<HaploDef>> _definitions;
};

}  // namespace ombrecalc::for_tests

#endif
