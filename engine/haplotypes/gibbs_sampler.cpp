// The pseudo-Gibbs sampler of gametic phase: each heterozygous site of an
// ambiguous individual is resolved against the gametes the other individuals
// carry over a window of loci around it, a window that grows and shrinks as
// the evidence for the site's phase says.

#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "foundation/data_type.h"
#include "foundation/errors.h"
#include "foundation/random_numbers.h"
#include "haplotypes/genot_sample.h"
#include "run/settings.h"

namespace ombrecalc {

namespace {

// Samples gametic phases by repeatedly updating one randomly drawn ambiguous individual against
// the current gametes of all the others. performGibbs sets the shared static parameters,
// randomizes the starting phases, runs the burn-in and then records the phases at intervals. Each
// update goes through visit_sites, which picks a window per heterozygous site and either flips the
// site or exchanges the gametes' tails. Every such decision rests on weigh, which has the sample
// recount matching gametes into its shared exact and near counters and turns them into weights.
// Exchanges take effect at once, so later sites and individuals are judged against the changed
// phase.
double uniform() {
    long seed = 1;
    return ran3(&seed);
}

// a / (a + b) for non-negative weights, with what the limits say when one is
// infinite; `none` when both are 0.
double share_of(double a, double b, double none) {
    // The infinite cases are settled first because inf / (inf + b) would be NaN. Finite weights 3
    // and 1 give 0.75.
    const bool ia = std::isinf(a), ib = std::isinf(b);
    if (ia && ib) return 0.5;
    if (ia) return 1.0;
    if (ib) return 0.0;
    return a + b > 0.0 ? a / (a + b) : none;
}

void show(const char* format, int done, int total) {
    char text[120];
    std::snprintf(text, sizeof text, format, done, total);
    settings::message = text;
    settings::print_message();
}

}  // namespace

// A window of local positions with its weights for the focal site.
struct TGenotIndividual::Window {
    // start and length count positions in localLoci, not locus numbers; het is the number of
    // heterozygous positions inside, the focal one included.
    int start = 0, length = 0, het = 0;
    // keep and change weigh the present phase and the phase with the focal site flipped. ratio is
    // the larger over the smaller, so it is at least 1, and evidence is its excess over 1: 0 means
    // that the window favours neither phase.
    double keep = 0.0, change = 0.0, score = 0.0, ratio = 0.0, evidence = 0.0;
};

TGenotIndividual::Window TGenotIndividual::weigh(TGenotSample& sample, int index, int start, int length, int het,
                                                 int focal) const {
    // Both counters overwrite the sample's eight shared counts, so these must be turned into a
    // Window before the next call.
    if (sample.hasMissingData)
        sample.computeSubHaplFreqsNoHetMissData(start, localLoci.data(), index, length, focal);
    else
        sample.computeSubHaplFreqsHetAndHom(start, localLoci.data(), index, length, focal);
    Window w;
    w.start = start;
    w.length = length;
    w.het = het;
    // P1 and P2 count gametes that support the present pairing of focal allele and surroundings,
    // Q1 and Q2 those that support the opposite one. With alpha = 1, epsilon = 0, exactA1G1 = 3,
    // exactA2G2 = 1 and the other counts 0, keep is 4 * 2 = 8 and change is 1 * 1 = 1.
    const double P1 = alpha + sample.exactA1G1 + epsilon * sample.nearA1G1;
    const double P2 = alpha + sample.exactA2G2 + epsilon * sample.nearA2G2;
    const double Q1 = alpha + sample.exactA2G1 + epsilon * sample.nearA2G1;
    const double Q2 = alpha + sample.exactA1G2 + epsilon * sample.nearA1G2;
    w.keep = P1 * P2;
    w.change = Q1 * Q2;
    w.score = std::sqrt(P1 + P2 + Q1 + Q2);
    // gamma is added to both sides and so damps the ratio: weights 8 and 1 give 8 with gamma = 0,
    // but 9 / 2 = 4.5 with gamma = 1. When only the low side is 0 the ratio is infinite, which
    // share_of handles.
    const double high = std::max(w.keep, w.change) + gamma;
    const double low = std::min(w.keep, w.change) + gamma;
    // No evidence either way when both weights are 0.
    w.ratio = high == 0.0 && low == 0.0 ? 1.0 : high / low;
    w.evidence = w.ratio - 1.0;
    return w;
}

// The first visit of heterozygous site h: window 1 from the previous site
// (from the next one for the first site), window 2 to the next site; one of
// them by their evidence.
TGenotIndividual::Window TGenotIndividual::first_visit(TGenotSample& sample, int index, int h) {
    // For h = 0 the code reads hetPositions[1], so the individual needs at least two heterozygous
    // sites. With hetPositions = {1, 4, 6} and h = 1, window 1 starts at 1 with length 4 and
    // window 2 starts at 4 with length 3.
    const auto H = static_cast<std::size_t>(h);
    const int f = hetPositions[H];
    const int from = h > 0 ? hetPositions[H - 1] : f;
    const int to = h > 0 ? f : hetPositions[1];
    Window one = weigh(sample, index, from, to - from + 1, 2, f);
    // Storing the start also marks the site as visited, since visit_sites tests win1Start for -1.
    win1Start[H] = one.start;
    win1Length[H] = one.length;
    win1HetCount[H] = 2;
    win1Score[H] = one.score;
    if (h == 0 || h == numHetSites - 1) {
        // An end site has a neighbour on one side only. The zero score makes choose_window settle
        // on window 1 at later visits.
        win2Score[H] = 0.0;
        return one;
    }
    const int next = hetPositions[H + 1];
    Window two = weigh(sample, index, f, next - f + 1, 2, f);
    win2Start[H] = two.start;
    win2Length[H] = two.length;
    win2HetCount[H] = 2;
    win2Score[H] = two.score;
    // Evidence of 3 against 1 picks window 1 three times in four; without evidence in either
    // window the choice is even.
    const double p = share_of(one.evidence, two.evidence, 0.5);
    return uniform() < p ? one : two;
}

// A later visit's window: 1 or 2 by their scores; window 1 when neither
// has one.
int TGenotIndividual::choose_window(int h) const {
    const auto H = static_cast<std::size_t>(h);
    const double u = uniform();
    return share_of(win1Score[H], win2Score[H], 1.0) > u ? 1 : 2;
}

// keep = 8 and change = 1 leave the site alone with probability 8/9. Two zero weights make it an
// even draw.
void TGenotIndividual::flip(int focal, double keep, double change) {
    const double u = uniform();
    const double stay = keep + change > 0.0 ? keep / (keep + change) : 0.5;
    if (u > stay) exchange(localLoci[static_cast<std::size_t>(focal)]);
}

// Every heterozygous site once, in an order shuffled anew: a site's first
// visit chooses between its two first windows and flips; a later visit goes
// to `later` with the window its scores choose.
void TGenotIndividual::visit_sites(TGenotSample& sample, int index, LaterVisit later) {
    const int H = numHetSites;
    for (int i = 0; i < H; ++i) {
        // The shuffle fills the order from its end: with three sites, p = 2 swaps with one of 0 to
        // 2, then p = 1 with 0 or 1. It starts from the order left by the last visit, which does
        // not bias the result.
        const int p = H - 1 - i;
        const int j = static_cast<int>((p + 1) * uniform());
        std::swap(hetOrder[static_cast<std::size_t>(j)], hetOrder[static_cast<std::size_t>(p)]);
    }
    for (int o = 0; o < H; ++o) {
        const int h = hetOrder[static_cast<std::size_t>(o)];
        const int f = hetPositions[static_cast<std::size_t>(h)];
        // A start of -1 means that the site has no windows yet, so there are no scores for
        // choose_window to compare.
        if (win1Start[static_cast<std::size_t>(h)] == -1) {
            const Window w = first_visit(sample, index, h);
            flip(f, w.keep, w.change);
            continue;
        }
        (this->*later)(sample, index, h, f, choose_window(h));
    }
}

void TGenotIndividual::buildLocalGenotype_Tobel_simple_around_het_loci(TGenotSample* sample, const int& index) {
    visit_sites(*sample, index, &TGenotIndividual::grow_and_shrink);
}

// First visits work the same as in the ordinary update; only sites that already have windows go
// through the tail exchange.
void TGenotIndividual::buildLocalGenotype_Tobel_simple_around_het_loci_with_rec_step(TGenotSample* sample,
                                                                                     const int& index) {
    visit_sites(*sample, index, &TGenotIndividual::exchange_tails);
}

// The ordinary later visit: the window may grow by one position, then
// shrink by one, each by the evidence; the site flips by the result.
void TGenotIndividual::grow_and_shrink(TGenotSample& sample, int index, int h, int f, int which) {
    const auto Hh = static_cast<std::size_t>(h);
    const int n = localLength;
    // The stored window gives only the extent. Its weights are computed afresh, because other
    // gametes may have changed since the last visit.
    Window w = which == 1 ? weigh(sample, index, win1Start[Hh], win1Length[Hh], win1HetCount[Hh], f)
                          : weigh(sample, index, win2Start[Hh], win2Length[Hh], win2HetCount[Hh], f);
    auto het_at = [&](int position) { return isHetPosition[static_cast<std::size_t>(position)] ? 1 : 0; };

    // Growth by one position.
    enum Side { none, left, right };
    // An interior site whose window touches neither end proposes left or right with probability
    // 1/2 each. Once the window reaches one end, it proposes the other side every time.
    bool canRight = w.start + w.length < n;
    bool onlyRight = false;
    // A focal site at either end of the local positions can grow one way only, and the draw here
    // makes it propose that growth on just half of its visits.
    if (f == 0 && uniform() < 0.5) canRight = false;
    if (f == n - 1 && uniform() < 0.5) onlyRight = true;
    // This test also guarantees that a left growth has a position w.start - 1 to take in.
    if (w.start == 0) onlyRight = true;
    Side grow;
    if (onlyRight) grow = canRight ? right : none;
    else if (canRight) grow = static_cast<int>(2 * uniform()) == 1 ? left : right;
    else grow = left;
    Window proposal;
    // The ratio of -1 stands for no proposal and fails the acceptance test below.
    double proposalRatio = -1.0, proposalEvidence = 0.0;
    if (grow == left)
        proposal = weigh(sample, index, w.start - 1, w.length + 1, w.het + het_at(w.start - 1), f);
    else if (grow == right)
        proposal = weigh(sample, index, w.start, w.length + 1, w.het + het_at(w.start + w.length), f);
    if (grow != none) {
        // A score below 1 means that the four weights sum to less than 1. Such a proposal is given
        // no evidence, so q comes out as 1 and the present window stays.
        proposalRatio = proposal.score >= 1.0 ? proposal.ratio : 0.0;
        proposalEvidence = proposal.score >= 1.0 ? proposal.evidence : 0.0;
    }
    // Evidence 1 for the present window and 3 for the larger one give q = 0.25, so growth is taken
    // on draws of 0.25 or more. When neither has evidence, q is 1 and the window does not grow.
    double q = share_of(w.evidence, proposalEvidence, 1.0);
    Side grew = none;
    if (uniform() >= q && proposalRatio >= 0.0 && grow != none) {
        w = proposal;
        grew = grow;
    }

    // Shrinking by one position.
    const int last = w.start + w.length - 1;
    // Three rules limit shrinking: the focal site stays inside, the position just added is not
    // dropped again, and a heterozygous position may go only if two others remain. The window
    // therefore keeps the focal site and at least one more heterozygous site to be phased against.
    const bool shrinkRight = last != f && grew != right && (!het_at(last) || w.het > 2);
    const bool shrinkLeft = w.start != f && grew != left && (!het_at(w.start) || w.het > 2);
    Side shrink = none;
    if (shrinkLeft && shrinkRight) shrink = static_cast<int>(2 * uniform()) == 0 ? left : right;
    else if (shrinkLeft) shrink = left;
    else if (shrinkRight) shrink = right;
    if (shrink != none) {
        const Window smaller = shrink == left
                                   ? weigh(sample, index, w.start + 1, w.length - 1, w.het - het_at(w.start), f)
                                   : weigh(sample, index, w.start, w.length - 1, w.het - het_at(last), f);
        // The fallback is 0 here, against 1 for growth: when neither window has evidence, the
        // smaller one is taken. Windows thus tend to contract where the extra positions say
        // nothing.
        q = share_of(w.evidence, smaller.evidence, 0.0);
        if (!(uniform() < q)) w = smaller;
    }

    // Only the chosen window is updated; its new score weighs in the next choose_window for this
    // site.
    if (which == 1) {
        win1Start[Hh] = w.start;
        win1Length[Hh] = w.length;
        win1HetCount[Hh] = w.het;
        win1Score[Hh] = w.score;
    } else {
        win2Start[Hh] = w.start;
        win2Length[Hh] = w.length;
        win2HetCount[Hh] = w.het;
        win2Score[Hh] = w.score;
    }
    // The flip uses the weights of the window that came out of both steps, not those of the stored
    // one.
    flip(f, w.keep, w.change);
}

// The recombination update's later visit: the gametes exchange their tails
// from the site on, kept by the evidence of the chosen window.
void TGenotIndividual::exchange_tails(TGenotSample& sample, int index, int h, int f, int which) {
    const auto Hh = static_cast<std::size_t>(h);
    const int H = numHetSites;
    const int start = which == 1 ? win1Start[Hh] : win2Start[Hh];
    const int length = which == 1 ? win1Length[Hh] : win2Length[Hh];
    const int het = which == 1 ? win1HetCount[Hh] : win2HetCount[Hh];
    const Window before = weigh(sample, index, start, length, het, f);
    // The exchange runs over locus numbers up to numLoci, so the focal position is translated
    // first and the tail may reach far beyond the window.
    const int lambda = localLoci[static_cast<std::size_t>(f)];
    int cut = lambda;
    // Cutting at the first heterozygous site would exchange all of them and merely swap the
    // gametes' roles, so the cut goes after it. At the last site a cut after it would move no
    // heterozygous site, so the cut goes at the site itself. In between, either side is drawn
    // evenly.
    if (h == 0) cut = lambda + 1;
    else if (h != H - 1) cut = uniform() >= 0.5 ? lambda + 1 : lambda;
    auto exchange_tail = [&]() {
        for (int l = cut; l < numLoci; ++l) exchange(l);
    };
    // A cut past the last locus leaves no tail. The two weighings then agree and the move counts
    // as not kept.
    const bool exchanged = cut < numLoci;
    if (exchanged) exchange_tail();
    const Window after = weigh(sample, index, start, length, het, f);
    const double keep1 = after.keep, keep0 = before.keep;
    // Both keep weights describe the phase in place when they were computed, so their share
    // compares the new phase with the old. Weights of 6 after and 2 before keep the exchange with
    // probability 0.75; equal weights always undo it.
    const bool kept = share_of(keep1, keep0, 0.0) > uniform() && keep1 != keep0;
    // Exchanging the same tail a second time restores the former phase.
    if (!kept && exchanged) exchange_tail();
    const double score = kept ? after.score : before.score;
    (which == 1 ? win1Score : win2Score)[Hh] = score;
    // Both windows take on the extent of the chosen one, while only the chosen one's score is
    // renewed.
    win1Start[Hh] = win2Start[Hh] = start;
    win1Length[Hh] = win2Length[Hh] = length;
    win1HetCount[Hh] = win2HetCount[Hh] = het;
}

// The counters below only add to these members, so each must clear them first or the previous
// window's counts would remain. Exact means no mismatch outside the focal site, near means exactly
// one.
void TGenotSample::clear_counts() {
    exactA1G1 = exactA2G1 = exactA1G2 = exactA2G2 = 0.0;
    nearA1G1 = nearA2G1 = nearA1G2 = nearA2G2 = 0.0;
}

// Each gamete of the other individuals is sorted by its focal allele and compared with both
// gametes of the individual, so it can add to two counts. If the individual carries {3, 1, 5} and
// {4, 2, 5} with the middle locus focal, a gamete {3, 2, 5} has allele a2, matches the first
// exactly and misses the second once: exactA2G1 and nearA2G2 each gain 1, which speaks for a flip.
void TGenotSample::computeSubHaplFreqsHetAndHom(const int& start, const int* localLoci, const int& index,
                                                const int& length, const int& focal) {
    const TGenotIndividual& F = individuals[static_cast<std::size_t>(index)];
    const int lf = localLoci[focal];
    const int a1 = F.values1[lf], a2 = F.values2[lf];
    clear_counts();
    for (int i = 0; i < numIndividuals; ++i) {
        if (i == index) continue;
        const TGenotIndividual& I = individuals[static_cast<std::size_t>(i)];
        for (const int* g : {I.values1, I.values2}) {
            const int x = g[lf];
            const bool sideA1 = x == a1;
            // A gamete with neither of the two focal alleles says nothing about the phase.
            if (!sideA1 && x != a2) continue;
            int d1 = 0, d2 = 0;
            for (int p = start; p < start + length; ++p) {
                const int l = localLoci[p];
                if (l == lf || l < 0) continue;
                d1 += F.values1[l] != g[l];
                d2 += F.values2[l] != g[l];
                // Past one mismatch on both sides nothing more can be counted.
                if (d1 > 1 && d2 > 1) break;
            }
            if (sideA1) {
                if (d1 == 0) exactA1G1 += 1;
                else if (d1 == 1) nearA1G1 += 1;
                if (d2 == 0) exactA1G2 += 1;
                else if (d2 == 1) nearA1G2 += 1;
            } else {
                if (d1 == 0) exactA2G1 += 1;
                else if (d1 == 1) nearA2G1 += 1;
                if (d2 == 0) exactA2G2 += 1;
                else if (d2 == 1) nearA2G2 += 1;
            }
        }
    }
}

// Works like computeSubHaplFreqsHetAndHom, but a gamete counts by the share of window positions
// where the comparison is possible, and one with its focal allele missing counts for both alleles.
void TGenotSample::computeSubHaplFreqsNoHetMissData(const int& start, const int* localLoci, const int& index,
                                                    const int& length, const int& focal) {
    const TGenotIndividual& F = individuals[static_cast<std::size_t>(index)];
    const int lf = localLoci[focal];
    const int a1 = F.values1[lf], a2 = F.values2[lf];
    clear_counts();
    const std::vector<double>& weight = TGenotIndividual::siteWeight;
    // Loci outside the weight table count as 1.
    auto weight_of = [&](int l) { return l >= 0 && l < static_cast<int>(weight.size()) ? weight[static_cast<std::size_t>(l)] : 1.0; };
    for (int i = 0; i < numIndividuals; ++i) {
        if (i == index) continue;
        const TGenotIndividual& I = individuals[static_cast<std::size_t>(i)];
        for (const int* g : {I.values1, I.values2}) {
            const int x = g[lf];
            const bool missing = x == missingCode;
            const bool sideA1 = x == a1 || missing;
            if (!sideA1 && x != a2) continue;
            // c1 and c2 start at the full length and lose one for each position that cannot be
            // compared; mu1 and mu2 keep the first mismatching locus, which is the only one when
            // the near count uses it.
            int c1 = length, c2 = length, d1 = 0, d2 = 0, mu1 = -1, mu2 = -1;
            for (int p = start; p < start + length; ++p) {
                const int l = localLoci[p];
                if (l == lf) continue;
                if (l < 0 || g[l] == missingCode) {  // a position without a locus: nothing known there
                    --c1;
                    --c2;
                } else {
                    if (F.values1[l] == missingCode) --c1;
                    else if (F.values1[l] != g[l] && d1++ == 0) mu1 = l;
                    if (F.values2[l] == missingCode) --c2;
                    else if (F.values2[l] != g[l] && d2++ == 0) mu2 = l;
                }
                if (d1 > 1 && d2 > 1) break;
            }
            // With length 4 and one unknown position the weight is 3/4; if the focal allele is
            // missing as well, it is 2/4. After an early break c1 and c2 are incomplete, but then
            // neither weight is used.
            const double w1 = (missing ? c1 - 1.0 : c1) / length;
            const double w2 = (missing ? c2 - 1.0 : c2) / length;
            auto add = [&](double& exact1, double& near1, double& exact2, double& near2) {
                if (d1 == 0) exact1 += w1;
                else if (d1 == 1) near1 += w1 * weight_of(mu1);
                if (d2 == 0) exact2 += w2;
                else if (d2 == 1) near2 += w2 * weight_of(mu2);
            };
            if (sideA1) add(exactA1G1, nearA1G1, exactA1G2, nearA1G2);
            // A missing focal allele has already been added on the a1 side above, and is added
            // here on the a2 side too.
            if (!sideA1 || missing) add(exactA2G1, nearA2G1, exactA2G2, nearA2G2);
        }
    }
}

void TGenotSample::performGibbs() {
    settings& run = *runSettings;
    // These are static members shared by all individuals, so they must be set before any
    // individual is weighed, and two runs with different settings cannot overlap.
    TGenotIndividual::alpha = run.GibbsAlphaInitValue;
    TGenotIndividual::epsilon = run.GibbsEpsilonValue;
    TGenotIndividual::gamma = run.GibbsGamma;
    TGenotIndividual::winAroundHetSites = run.GibbsHetSiteInfluenceZone;
    TGenotIndividual::numLoci = TGamete::numLoci = numUsedLoci;
    TGamete::DataType = dataType;
    const int S = run.GibbsNumSamples > 0 ? run.GibbsNumSamples : 0;
    numAmbiguous = 0;
    std::vector<int> ambiguous;
    if (numIndividuals > 0) {
        const std::vector<double> ones(static_cast<std::size_t>(numUsedLoci), 1.0);
        TGenotIndividual::createAndFillSiteWeight(ones.data(), numUsedLoci);
        for (int k = 0; k < numIndividuals; ++k) {
            TGenotIndividual& ind = individuals[static_cast<std::size_t>(k)];
            if (ind.checkIfAmbiguousAndFillArrays()) ambiguous.push_back(k);
            // The flag is only raised here; one individual with missing data makes weigh use the
            // weighted counter for the whole sample.
            if (ind.hasMissingData) hasMissingData = true;
            // Each locus is exchanged with probability 1/2, so the chain starts from random
            // phases.
            for (int l = 0; l < numUsedLoci; ++l)
                if (static_cast<int>(2 * uniform()) != 0) ind.exchange(l);
        }
    }
    numAmbiguous = static_cast<int>(ambiguous.size());

    auto update = [&]() {
        // One update sweeps the sites of a single individual, so GibbsBurnIn and
        // GibbsSamplingInterval count individuals, not passes over the sample. With 50 ambiguous
        // individuals, 500 updates reach each about 10 times.
        const int k = ambiguous[static_cast<std::size_t>(numAmbiguous * uniform())];
        TGenotIndividual& ind = individuals[static_cast<std::size_t>(k)];
        // The setting is compared as a fraction from 0 to 1: 0.02 means about 2 updates in 100. At
        // 0 no random number is drawn for the choice.
        const bool recombination = run.GibbsPercentageOfRecSteps > 0.0 && uniform() < run.GibbsPercentageOfRecSteps;
        if (recombination) ind.buildLocalGenotype_Tobel_simple_around_het_loci_with_rec_step(this, k);
        else ind.buildLocalGenotype_Tobel_simple_around_het_loci(this, k);
    };

    phaseDistributions.clear();
    if (numAmbiguous > 0) {
        for (int i = 0; i < run.GibbsBurnIn; ++i) {
            update();
            if ((i + 1) % 500 == 0) {
                settings::global_work_done += 100;
                show(" burnin  Kerran algorithm: %i/%i", i + 1, run.GibbsBurnIn);
            }
        }
        // The distinct phases of every individual are gathered as the samples
        // are recorded, in order of first appearance; a phase and the same
        // phase with its gametes exchanged are one (over the loci where both
        // gametes are known, which stay the same for an individual).
        std::vector<std::map<std::vector<int>, long>> seen(static_cast<std::size_t>(numIndividuals));
        // Unambiguous individuals get a distribution too, since the phase files are written for
        // everyone and index this list by individual.
        for (int k = 0; k < numIndividuals; ++k)
            phaseDistributions.push_back(std::make_unique<MY_TArrayAsVector<TGenotIndividual>>());
        for (int t = 0; t < S; ++t) {
            for (int i = 0; i < run.GibbsSamplingInterval; ++i) update();
            // Every individual is recorded once per sample, changed or not, so its phase counts
            // add up to S, the divisor used in sample_phase_files.
            for (int k = 0; k < numIndividuals; ++k) {
                const TGenotIndividual& ind = individuals[static_cast<std::size_t>(k)];
                std::vector<int> direct, swapped;
                for (int l = 0; l < numUsedLoci; ++l) {
                    const int a = ind.gamete1.alleles[static_cast<std::size_t>(l)];
                    const int b = ind.gamete2.alleles[static_cast<std::size_t>(l)];
                    if (a == -1 || b == -1) continue;
                    direct.push_back(a);
                    swapped.push_back(b);
                }
                std::vector<int> key = direct;
                key.insert(key.end(), swapped.begin(), swapped.end());
                std::vector<int> other = swapped;
                other.insert(other.end(), direct.begin(), direct.end());
                // The smaller of the two concatenations serves as the key. Gametes {1, 2} and {2,
                // 1} give 1 2 2 1 in either order, since the alternative 2 1 1 2 is larger.
                if (other < key) key.swap(other);
                MY_TArrayAsVector<TGenotIndividual>& D = *phaseDistributions[static_cast<std::size_t>(k)];
                auto found = seen[static_cast<std::size_t>(k)].find(key);
                if (found != seen[static_cast<std::size_t>(k)].end()) {
                    ++D[found->second].phaseCount;
                    continue;
                }
                TGenotIndividual copy = ind;
                copy.phaseCount = 1;
                if (D.Add(copy) == 0) array_detail::out_of_memory("TGenotSample::performGibbs()");
                // The map holds positions in D, which stay valid only while D is merely appended
                // to; sorting has to wait until all samples are recorded.
                seen[static_cast<std::size_t>(k)].emplace(std::move(key), D.count() - 1);
            }
            if ((t + 1) % 10 == 0) {
                settings::global_work_done += 300;
                show(" Gibbs sampling Kerran algorithm: %i/%i ", t + 1, S);
            }
        }
        if (S > 0) {
            for (int k = 0; k < numIndividuals; ++k) {
                MY_TArrayAsVector<TGenotIndividual>& D = *phaseDistributions[static_cast<std::size_t>(k)];
                D.quickSortArray();
                // S > 0 ensures that D has at least one phase. The sort order must put the most
                // frequent phase first, as D[0] becomes the modal one.
                modalPhases[static_cast<std::size_t>(k)] = D[0];
                char text[80];
                std::snprintf(text, sizeof text, "Writing phase Individual #%i/%i ", k + 1, numIndividuals);
                settings::message = text;
            }
        }
    }
    // The phase files draw from the distributions, so they are written before these are cleared.
    // The call is also made when no one is ambiguous, to leave the note in the files.
    sample_phase_files(S);
    phaseDistributions.clear();
    TGenotIndividual::siteWeight.clear();
}

}  // namespace ombrecalc
