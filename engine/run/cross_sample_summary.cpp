/*
 * Once the samples of a run are analysed, this code gathers their results into the shared SumStat:
 * one value per sample for each statistic, the mean and s.d. over the samples, and for some a
 * total over the pooled data. WriteSummaryStatistics works through the diversity, molecular and
 * neutrality tasks in turn, reading fields that the per-sample analyses must already have filled.
 * Pooled values come from the run-wide allele database and the list of substitution sites in
 * PopGenetics. The helpers above it treat a missing locus, an overlong index or an uncomputable
 * value as absent.
 */
#include <climits>
#include <cmath>
#include <vector>

#include "project/allele_db.h"
#include "project/samples.h"
#include "run/settings.h"
#include "run/sum_stat.h"
#include "samples/allele_access.h"
#include "samples/allele_size.h"
#include "samples/pop_genetics.h"
#include "samples/popul_dna.h"
#include "samples/popul_rflp.h"

namespace ombrecalc {

namespace {

// The per-sample analyses whose results the summary reads.
constexpr long summarisedTasks = 0x41FF;

struct MeanSd {
    double mean = 0.0, sd = 0.0;
};

// Mean and s.d. of values over n items: s = sqrt(n/(n-1) (sum x^2/n - m^2)),
// 0 for fewer than two or a variance that is not positive.
MeanSd mean_sd(const std::vector<double>& x) {
    MeanSd r;
    const double n = static_cast<double>(x.size());
    if (x.empty()) return r;
    double sum = 0.0, squares = 0.0;
    for (double v : x) {
        sum += v;
        squares += v * v;
    }
    r.mean = sum / n;
    // For 2 and 3 the sum is 5 and the squares 13, so v = 2 * (6.5 - 6.25) = 0.5. With a single
    // item the factor divides by zero; the size test in the next line keeps that result from being
    // used.
    const double v = n / (n - 1.0) * (squares / n - r.mean * r.mean);
    r.sd = x.size() >= 2 && v > 0.0 ? std::sqrt(v) : 0.0;
    return r;
}

// Marks are not filtered here, so this serves the pooled per-locus values, not the per-sample
// ones.
double mean_of(const std::vector<double>& x) { return mean_sd(x).mean; }

void refill(TSumStat::Values& values, const std::vector<double>& x) {
    values.Flush();
    for (double v : x) values.Add(v);
}

// A sample whose statistic could not be computed carries the mark BIG (or
// its negative) in its own column; averaged in, one such sample would make
// the mean about 1e38.
bool marked(double v) { return v == BIG || v == -BIG; }

// Mean and s.d. over the samples whose value is not marked; the first mark
// for both when every value is marked.
MeanSd mean_sd_of_unmarked(const std::vector<double>& x) {
    std::vector<double> kept;
    kept.reserve(x.size());
    for (double v : x)
        if (!marked(v)) kept.push_back(v);
    // With every value marked, x.front() is itself a mark. An empty list falls through to mean_sd
    // and gives 0 for both.
    if (kept.empty() && !x.empty()) return MeanSd{x.front(), x.front()};
    return mean_sd(kept);
}

// The per-sample values as they are, and their mean and s.d. over the
// samples into the scalars whose selection flags are set.
void store(TSumStat::Values& all, const std::vector<double>& x, bool doMean, double& mean, bool doSd, double& sd) {
    refill(all, x);
    const MeanSd m = mean_sd_of_unmarked(x);
    // A scalar whose flag is off keeps the value it had before the call.
    if (doMean) mean = m.mean;
    if (doSd) sd = m.sd;
}

// A value the vector lacks counts as absent.
template <class Vector>
bool has(const Vector& v, long i) {
    return i >= 0 && i < v.count();
}

// The loci of the run's allele database: the alleles of locus l (none when
// it has no such locus).
const TLocus* global_locus(long l) {
    TAlleleDB& db = PopGenetics::globalAllelicDB;
    return l < db.count() ? db[l] : nullptr;
}

// The pooled gene diversity of a locus over every allele's accumulated
// count, the missing one included.
double pooled_diversity(const TLocus* locus) {
    if (locus == nullptr) return 0.0;
    double t = 0.0;
    for (long a = 0; a < locus->count(); ++a) t += (*locus)[a]->total;
    // A total of 1 would divide by zero below.
    if (t <= 1.0) return 0.0;
    double squares = 0.0;
    for (long a = 0; a < locus->count(); ++a) squares += ((*locus)[a]->total / t) * ((*locus)[a]->total / t);
    // Counts 2, 1, 1 and 1 give t = 5 and squares = 7/25, so the result is 5/4 * 18/25 = 0.9.
    return t / (t - 1.0) * (1.0 - squares);
}

// The number of alleles of a locus, less the one named by the missing-data
// character.
int pooled_alleles(const TLocus* locus, char missing) {
    if (locus == nullptr) return 0;
    int n = static_cast<int>(locus->count());
    for (long a = 0; a < locus->count(); ++a)
        if (is_missing_name((*locus)[a]->name, missing)) {
            --n;
            // At most one name is taken off, however many entries would match.
            break;
        }
    return n;
}

// Two real alleles at least among a site's alleles after the placeholder.
bool has_two_real_alleles(const TLocus* site, int type, char missing) {
    if (site == nullptr) return false;
    int real = 0;
    // Entry 0 is the placeholder, so counting starts at 1. A site holding only a gap and A has one
    // real allele and fails.
    for (long a = 1; a < site->count(); ++a) {
        const my_string& name = (*site)[a]->name;
        if (!(name == "-") && !is_missing_name(name, missing) && (type != DNA || !is_dna_ambiguity_name(name))) ++real;
    }
    return real >= 2;
}

// A position past the end of the flags reads as not set, so samples with shorter vectors can be
// asked about any site. A negative position is not guarded against.
bool flagged(const std::vector<int>& flags, long s) {
    return s < static_cast<long>(flags.size()) && flags[static_cast<std::size_t>(s)] != 0;
}

}  // namespace

void Samples::WriteSummaryStatistics(settings& run) {
    const long n = count();
    // Task 512, for example, shares no bit with the mask, so the call returns and SumStat keeps
    // what it held.
    if ((run.TaskNumber & summarisedTasks) == 0 || n == 0) return;
    std::vector<PopGenetics*> samples;
    for (long i = 0; i < n; ++i) samples.push_back(dynamic_cast<PopGenetics*>(pops[i]));
    // One sample of another class ends the whole summary before any statistic has been changed.
    for (PopGenetics* s : samples)
        if (s == nullptr) return;
    for (PopGenetics* s : samples) s->settle_num_loci();

    const int type = run.dataType;
    const bool recessive = run.RecessiveAllelesEM != 0;
    const bool haplotypic = run.genotypicData == 0 || run.gameticPhase != 0;
    const char missing = profile.MissingData;
    TSumStat& out = SumStat;
    // Values come out in the order of the samples, so the same index means the same sample in
    // every list filled through this.
    auto per_sample = [&](auto value) {
        std::vector<double> x;
        for (PopGenetics* s : samples) x.push_back(value(*s));
        return x;
    };

    if ((run.TaskNumber & task::standardDiversity) && !recessive) {
        if (run.ComputeAllAlleleFreqs) computeAndOutputAlleFreqPerPop(run);

        // The casts are unchecked: run.dataType must agree with the actual class of the samples.
        // The explicit return type lets the branches return fields of different numeric types.
        const std::vector<double> S = per_sample([&](PopGenetics& s) -> double {
            if (type == DNA) return static_cast<PopulDNA&>(s).numSubstitutionSites;
            if (type == RFLP) return static_cast<PopulRFLP&>(s).numSubstitutionSites;
            return s.numPolymorphicLoci;
        });
        store(out.allS, S, out.doMeanS, out.meanS, out.doSdS, out.sdS);
        // There is no per-sample s.d. for this count, so the list is emptied rather than left with
        // old values.
        out.allSdS.Flush();

        // The first sample sets the number of loci for all; later reads of other samples'
        // per-locus values are therefore guarded by has().
        const long L = samples[0]->perLocusHet.count();
        std::vector<double> pooledH, pooledP;
        for (long l = 0; l < L; ++l) {
            pooledH.push_back(pooled_diversity(global_locus(l)));
            pooledP.push_back(pooled_alleles(global_locus(l), missing));
        }
        const std::vector<double> H = per_sample([&](PopGenetics& p) {
            return haplotypic || L == 0 ? p.geneDiversity : p.meanHet;
        });
        store(out.allH, H, out.doMeanH, out.meanH, out.doSdH, out.sdH);
        // This averages over loci even for haplotypic data, where the per-sample values come from
        // geneDiversity. Pooled diversities of 0.9 and 0.4 give 0.65.
        if (out.doTotH) out.totH = L > 0 ? mean_of(pooledH) : 0.0;
        refill(out.allSdH, L > 0 ? per_sample([](PopGenetics& p) { return p.sdHet; }) : std::vector<double>{});

        const std::vector<double> K = per_sample([&](PopGenetics& p) {
            return haplotypic ? static_cast<double>(p.distinct_haplotypes()) : p.meanNumAlleles;
        });
        store(out.allK, K, out.doMeanK, out.meanK, out.doSdK, out.sdK);
        // For haplotypic data the count is taken as the collection holds it, so it must be set
        // before this call.
        if (out.doTotK) out.totK = haplotypic ? totalNbHaplotypes : (L > 0 ? mean_of(pooledP) : 0.0);
        refill(out.allSdK, L > 0 ? per_sample([](PopGenetics& p) { return p.sdNumAlleles; }) : std::vector<double>{});

        if (type == MICROSAT) {
            std::vector<double> R;
            double gw = 0.0;
            for (long l = 0; l < L; ++l) {
                // The start values give way to the first real size. Samples with sizes 10 and 12,
                // and 11 and 15, lead to 10 and 15, a pooled range of 5.
                int largest = -INT_MAX, smallest = INT_MAX;
                for (PopGenetics* p : samples) {
                    if (has(p->perLocusMaxAllele, l) && p->perLocusMaxAllele[l] > largest) largest = p->perLocusMaxAllele[l];
                    if (has(p->perLocusMinAllele, l) && p->perLocusMinAllele[l] < smallest) smallest = p->perLocusMinAllele[l];
                }
                R.push_back(allele_range(smallest, largest));
                // R.back() is the range just added for this locus. Four pooled alleles over a
                // range of 5 add 4/6.
                gw += pooledP[static_cast<std::size_t>(l)] / (1.0 + R.back());
            }
            out.totGW = L > 0 ? gw / L : 0.0;
            // The range has no selection flags here: its mean and s.d. are stored on every
            // microsatellite run.
            store(out.allRange, per_sample([](PopGenetics& p) { return p.meanAllelicRange; }), true, out.meanRange, true,
                  out.sdRange);
            refill(out.allSdRange, per_sample([](PopGenetics& p) { return p.sdAllelicRange; }));
            out.totRange = L > 0 ? mean_of(R) : 0.0;

            store(out.allGW, per_sample([](PopGenetics& p) { return p.meanGW; }), out.doMeanGW, out.meanGW, out.doSdGW,
                  out.sdGW);
            refill(out.allSdGW, per_sample([](PopGenetics& p) { return p.sdGW; }));

            // The modified index weighs each sample's index by its own range
            // against the pooled one.
            for (long l = 0; l < L; ++l)
                for (PopGenetics* p : samples) {
                    if (!has(p->perLocusGW, l) || !has(p->perLocusAllelicRange, l)) continue;
                    // An index of 2/3 with an own range of 2 and a pooled range of 5 becomes 2/3 *
                    // 3 / 6 = 1/3.
                    const double g_il = p->perLocusGW[l] * (1.0 + p->perLocusAllelicRange[l]) /
                                        (1.0 + R[static_cast<std::size_t>(l)]);
                    // Until the next loop these two fields hold the sum and the sum of squares, so
                    // they must be 0 on entry.
                    p->meanModifiedGW += g_il;
                    p->sdModifiedGW += g_il * g_il;
                }
            for (PopGenetics* p : samples) {
                // The divisor is L even for a sample that lacks some loci, so a missing locus
                // weighs in as 0.
                const double mean = L > 0 ? p->meanModifiedGW / L : 0.0;
                const double v = L > 0 ? p->sdModifiedGW / L - mean * mean : 0.0;
                p->meanModifiedGW = mean;
                // Values 1/3 and 2/3 have v = 1/36, and the factor 2/(2 - 1) makes the s.d.
                // sqrt(1/18). Fewer than two loci give 0.
                p->sdModifiedGW = L >= 2 && v > 0.0 ? std::sqrt(L / (L - 1.0) * v) : 0.0;
            }
            store(out.allNGW, per_sample([](PopGenetics& p) { return p.meanModifiedGW; }), out.doMeanNGW, out.meanNGW,
                  out.doSdNGW, out.sdNGW);
            refill(out.allSdNGW, per_sample([](PopGenetics& p) { return p.sdModifiedGW; }));
        }
    }

    if ((run.TaskNumber & task::molecularDiversity) && !recessive && (type == DNA || type == RFLP || type == FREQUENCY)) {
        const long N = PopGenetics::globalSubstPolymSites.count();
        const TAlleleDB* project = pops[0]->alleleDB;
        long total = 0;
        for (long site = 0; site < N; ++site) {
            bool varies = false;
            // Both flags must be set in the same sample; polymorphic in one and usable in another
            // does not count.
            for (PopGenetics* p : samples)
                if (flagged(p->polymorphicLoci, site) && flagged(p->usableLocus, site)) varies = true;
            // A site beyond the project's database, or no database at all, gives null, and the
            // site is then not counted.
            const TLocus* alleles = project != nullptr && site < project->count() ? (*project)[site] : nullptr;
            if (varies && has_two_real_alleles(alleles, type, missing)) ++total;
        }
        // Without any substitution site listed, totS keeps its earlier value instead of becoming
        // 0.
        if (N > 0 && out.doTotS) out.totS = static_cast<double>(total);
        if (type == DNA) {
            out.privateS.Flush();
            // This has to run before the loop below, which reads the count from each sample.
            computeNumPrivateSubstSitesPerPop(run);
            for (PopGenetics* p : samples) out.privateS.Add(p->numPrivateSubstSites);
            store(out.allPi, per_sample([](PopGenetics& p) { return p.meanPairwiseDiff; }), out.doMeanPi, out.meanPi,
                  out.doSdPi, out.sdPi);
        }
    }

    // Haplotypic data pass whatever the recessive setting; genotypic data need known phase and no
    // recessive allele. The test reads the collection's profile, not the run's settings as
    // haplotypic does.
    const bool neutralityData =
        profile.GenotypicData == 0 || (profile.GameticPhase != 0 && !recessive);
    if ((type == DNA || type == RFLP) && neutralityData) {
        if (run.TaskNumber & task::tajima) {
            store(out.allTajimaD, per_sample([](PopGenetics& p) { return p.tajimaD; }), out.doMeanTajimaD,
                  out.meanTajimaD, out.doSdTajimaD, out.sdTajimaD);
            // No per-sample s.d. exists for this statistic, and emptying the list removes values
            // of an earlier run.
            out.allSdTajimaD.Flush();
        }
        if (run.TaskNumber & task::fu) {
            store(out.allFuFs, per_sample([](PopGenetics& p) { return p.fuFs; }), out.doMeanFuFs, out.meanFuFs,
                  out.doSdFuFs, out.sdFuFs);
            out.allSdFuFs.Flush();
        }
    }
}

}  // namespace ombrecalc
