// Until the per-sample statistics land on this branch: the two routines of
// theirs that the linkage-disequilibrium tests call, as they define them.
// This file goes when they arrive.

#include <string>
#include <vector>

#include "samples/pop_genetics.h"

namespace ombrecalc {

// Tallies the alleles of a sample locus by locus, one routine storing relative frequencies in the
// alleles themselves, the other returning the second largest copy count of each listed locus. Both
// tell alleles apart by pointer, so equal names in separate objects count as different alleles.
void Population::update_allele_freq() {
    if (alleleDB == nullptr) return;
    const bool fromPhenotypes = profile.GenotypicData != 0 && profile.GameticPhase == 0;
    for (long j = 0; j < alleleDB->count(); ++j) {
        std::vector<TAllele*> seen;
        std::vector<double> weight;
        auto add = [&](TAllele* a, double w) {
            for (std::size_t i = 0; i < seen.size(); ++i)
                if (seen[i] == a) {
                    weight[i] += w;
                    return;
                }
            seen.push_back(a);
            weight.push_back(w);
        };
        if (fromPhenotypes) {
            for (long p = 0; p < phenotypes.count(); ++p) {
                const TPhenotype& ph = *phenotypes[p];
                if (ph.hapl1 == nullptr || j >= ph.hapl1->alleles.count()) continue;
                // Both gene copies carry the phenotype's full count, so a homozygote seen 3 times
                // adds 6 to its allele.
                add(ph.hapl1->alleles[j], ph.abs_freq);
                add(ph.hapl2->alleles[j], ph.abs_freq);
            }
        } else {
            for (long i = 0; i < haplotypes.count(); ++i) {
                const HaploDef* d = haplotypes[i]->haploDef;
                if (d == nullptr || j >= d->alleles.count()) continue;
                add(d->alleles[j], haplotypes[i]->count);
            }
        }
        double sum = 0.0;
        for (double w : weight) sum += w;
        // Keeps the division below from a zero sum. It leaves the whole routine, so later loci
        // keep the frequencies they had.
        if (seen.empty() || !(sum > 0.0)) return;
        for (std::size_t i = 0; i < seen.size(); ++i) seen[i]->frequency = weight[i] / sum;
    }
}

void PopGenetics::init_all_min_allele(const int& numLoci, int* loci, int* secondCounts) {
    const std::string missing(1, profile.MissingData);
    for (int i = 0; i < numLoci; ++i) {
        const int x = loci[i];
        std::vector<const TAllele*> seen;
        std::vector<long> total;
        for (long e = 0; e < haplotypes.count(); ++e) {
            const HaploDef* d = haplotypes[e]->haploDef;
            if (x >= d->alleles.count()) return;
            const TAllele* a = d->alleles[x];
            // Missing data is no allele: its copies must not take first or second place.
            if (missing == a->name.c_str()) continue;
            std::size_t at = 0;
            while (at < seen.size() && seen[at] != a) ++at;
            if (at == seen.size()) {
                seen.push_back(a);
                total.push_back(0);
            }
            total[at] += haplotypes[e]->count;
        }
        long first = 0, second = 0;
        for (long t : total) {
            // Keeps the two largest totals in one pass: 4, 9, 6 ends with first 9 and second 6. A
            // tie such as 5, 5 gives second 5, and a single allele gives 0.
            if (t > first) {
                second = first;
                first = t;
            } else if (t > second) {
                second = t;
            }
        }
        secondCounts[i] = static_cast<int>(second);
    }
}

}  // namespace ombrecalc
