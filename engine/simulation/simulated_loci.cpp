// From a simulated genealogy to an ordinary data set of the engine: the
// locus' mutations, the tips read back as samples, loci gathered into a
// multi-locus data set, and the heterozygosities the selection scan sets
// against FST.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/owned_append.h"
#include "project/haplo_db.h"
#include "project/project.h"
#include "project/samples.h"
#include "project/structure.h"
#include "samples/pop_genetics.h"
#include "samples/sample_kinds.h"

namespace ombrecalc {

namespace {

// The sample class whose data the model simulates.
int data_type_of(Mut_Type model) {
    // Models without a case of their own, such as NEW_ALLELE_MUTATION, become STANDARD. read_tips
    // hands the value to new_sample_of_type.
    switch (model) {
    case TWO_STATE_MUTATION:
        return RFLP;
    case STEPWISE_MUTATION:
        return MICROSAT;
    case NUCLEOTIDE_MUTATION:
        return DNA;
    default:
        return STANDARD;
    }
}

// The allelic text of a tip: the last site's letter or digit for the
// nucleotide and two-state models, every site's state + 200 and a blank for
// the others.
std::string allelic_text(const TNode& tip, Mut_Type model) {
    std::string text;
    const int sites = tip.states != nullptr ? tip.num_sites : 0;
    // The two single-letter models overwrite the text at each site, the others append to it:
    // states {0, 2} give "C" for nucleotides but "200 202 " for stepwise mutation. The offset of
    // 200 keeps a state that fell below zero positive, -1 becoming "199 ". A tip without states
    // gives an empty text.
    for (int j = 0; j < sites; ++j) {
        const int s = tip.states->data[j];
        switch (model) {
        case TWO_STATE_MUTATION:
            text.assign(1, s == 1 ? '1' : '0');
            break;
        case NUCLEOTIDE_MUTATION:
            text.assign(1, s == 1 ? 'G' : s == 2 ? 'C' : s == 3 ? 'T' : 'A');
            break;
        default:
            text += std::to_string(s + 200);
            text += ' ';
            break;
        }
    }
    return text;
}

// Uses the first site's state alone, sign included, so -1 gives "-1"; a tip without states or
// sites counts as "0". read_tips looks definitions up by this text.
std::string id_of(const TNode& tip) {
    return tip.states != nullptr && tip.num_sites > 0 ? std::to_string(tip.states->data[0]) : std::string("0");
}

// A fractional size is cut to whole copies; a null sample or a size not above zero counts as none.
// The placing of the tips must count copies the same way, or samples would read each other's tips.
int copies_of(const Population* sample) {
    return sample != nullptr && sample->sampleSize > 0.0 ? static_cast<int>(sample->sampleSize) : 0;
}

// An empty sample gets the inverse 1 in place of a division by zero.
void set_size(Population& sample, double size) {
    sample.sampleSize = size;
    sample.inverseSampleSize = size > 0.0 ? 1.0 / size : 1.0;
}

// The observed samples in the order their gene copies were placed.
std::vector<Population*> in_data_order(Samples& observed) {
    std::vector<Population*> order;
    for (long i = 0; i < observed.count(); ++i) order.push_back(observed[i]);
    return order;
}

// Group by group and place by place, the order in which TTree::createInitialNodes hands out the
// tips for a structure.
std::vector<Population*> in_structure_order(const Structure& structure) {
    std::vector<Population*> order;
    for (int g = 0; g < structure.nbGroups; ++g)
        for (long m = 0; m < structure.groups[g].count(); ++m) order.push_back(structure.groups[g][m]);
    return order;
}

// The allele name of a gene copy at the locus, followed by the separator.
std::string locus_text(const MY_TIArrayAsVector<TAllele>* alleles, int locus, char separator) {
    // An absent allele leaves the name empty, but the separator is still added so that later loci
    // keep their position in the gamete.
    std::string text;
    if (alleles != nullptr && locus >= 0 && locus < alleles->count() && (*alleles)[locus] != nullptr)
        text = (*alleles)[locus]->name.c_str();
    if (separator != '\0') text += separator;
    return text;
}

// The allele vectors of a sample's gene copies in order: each haplotype
// entry repeated by its count, or the two gametes of each individual.
std::vector<const MY_TIArrayAsVector<TAllele>*> gene_copies(const Population& sample, bool genotypic) {
    std::vector<const MY_TIArrayAsVector<TAllele>*> copies;
    if (genotypic) {
        // A missing gamete is pushed as a null pointer, so that individual j stays at copies 2j
        // and 2j + 1, the pairing addLocus depends on.
        for (long j = 0; j < sample.phenotypes.count(); ++j) {
            const TPhenotype& p = *sample.phenotypes[j];
            copies.push_back(p.hapl1 != nullptr ? &p.hapl1->alleles : nullptr);
            copies.push_back(p.hapl2 != nullptr ? &p.hapl2->alleles : nullptr);
        }
        return copies;
    }
    for (long i = 0; i < sample.haplotypes.count(); ++i) {
        const PHaploDef& entry = *sample.haplotypes[i];
        for (int c = 0; c < entry.count; ++c) copies.push_back(entry.haploDef != nullptr ? &entry.haploDef->alleles : nullptr);
    }
    return copies;
}

// Appends a text to a gamete; false when the text would pass the length
// limit of a text (the gamete is then unchanged).
bool append_text(my_string& gamete, const std::string& text) {
    // A refused append shows only in the unchanged length. An empty text leaves the length
    // unchanged too and so has to count as success.
    const int before = gamete.length();
    gamete += text.c_str();
    return text.empty() || gamete.length() != before;
}

}  // namespace

// Mutates the genealogy already built in tree; without a root the result is 0. The per-site
// counters TNode::hits are static, so they are shared by all trees and outlast the call.
long Samples::sprinkle_mutations(const double& theta, const int& numSites, const Mut_Type& model,
                                 const double& gammaA, const double& fastRate, const double& fastFraction,
                                 const double& ratio, const int&) {
    nbMutations = 0;
    TNode* root = tree.root();
    if (root == nullptr) return 0;
    const long sites = numSites > 0 ? numSites : 0;
    // The counters must be empty or match the number of sites exactly. build_tree_struct_pop
    // empties them, so this holds for a new genealogy whatever number of sites was used before.
    if (TNode::hits.count() > 0 && TNode::hits.count() != sites) {
        E.error(ERROR, "Samples::sprinkle_mutations()", 177);
        return 0;
    }
    if (TNode::hits.count() == sites) {
        for (long j = 0; j < sites && j < root->num_sites; ++j) TNode::hits[j] = 0;
    } else {
        for (long j = 0; j < sites; ++j)
            if (TNode::hits.Add(0) == 0) array_detail::out_of_memory("Samples::sprinkle_mutations()");
    }
    if (gammaA != 0.0) {
        if (TNode::mut_rates.has_rates())
            TNode::mut_rates.get_new_rates(numSites, gammaA, fastRate, fastFraction);
        else
            TNode::mut_rates.build(numSites, gammaA, fastRate, fastFraction);
    }

    long mutations;
    // These two models ask for a single mutation at site 0 and report 1, whatever theta and
    // numSites are.
    if (model == TWO_STATE_MUTATION || model == NUCLEOTIDE_MUTATION) {
        const double minFreq = profile.run_settings != nullptr ? profile.run_settings->MinDafFreq : 0.0;
        root->count_desc();
        // Both lists are static and can still hold entries from an earlier tree, so they are
        // emptied before a node is chosen.
        TTree::nodeWeights.Flush();
        TTree::matchingNodes.Flush();
        TNode* chosen = tree.getRootNodeForMutation(0, minFreq);
        int ancestral = 0;
        // No node was found for the minimum frequency, so the choice is repeated with a limit of
        // 0, and the mutation is added with 2 instead of 0 in its last two arguments.
        if (chosen == nullptr) {
            chosen = tree.getRootNodeForMutation(0, 0.0);
            ancestral = 2;
        }
        root->new_Add_SNP_Mutation(0, chosen, ancestral, ancestral);
        mutations = 1;
    } else {
        long one = 1;
        mutations = root->add_mutations(theta, &one, 0, numSites, model, gammaA, ratio, 0.0, 0);
    }
    nbMutations = mutations;
    return mutations;
}

namespace {

// The reading of the tips shared by both orders of the samples.
int read_tips(Samples& into, Samples& observed, const std::vector<Population*>& order, Haplo_DB& list,
              TAlleleDB* db, Mut_Type model, bool genotypic) {
    constexpr const char* where = "Samples::readPopDataFromSims()";
    TTree& tree = into.tree;
    ProfileSettings profile = observed.profile;
    profile.GenotypicData = genotypic ? 1 : 0;
    into.profile = observed.profile;
    const int type = data_type_of(model);
    // First tip of the current sample. Samples of 2 and 3 copies own tips 0 to 1 and 2 to 4, so
    // order must be the one in which the tips were placed.
    int next = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const int n = copies_of(order[i]);
        // Samples appended before this point stay, so a result of 0 can come with a partly filled
        // collection.
        if (tree.nodes == nullptr || next + n > tree.sample_size) {
            E.error(ERROR, where, 147);
            return 0;
        }
        Population sample;
        int total = 0;
        if (n > 0 && tree.nodes[next].states != nullptr) {
            // Groups equal tips within the sample: a tip marked is_distinct then stands for freq
            // copies and the rest are skipped. Genotypic data reads each tip singly, because its
            // place decides its partner.
            if (!genotypic) tree.compute_hapl_freq(next, n);
            TPhenotype individual;
            individual.name = "simGen";
            individual.abs_freq = 1.0;
            for (int k = 0; k < n; ++k) {
                const TNode& tip = tree.nodes[next + k];
                if (!genotypic && !tip.is_distinct) continue;
                const int freq = genotypic ? 1 : tip.freq;
                total += freq;
                const std::string text = allelic_text(tip, model);
                if (!genotypic) {
                    const std::string id = id_of(tip);
                    // Definitions are shared by all samples: the first tip with an id creates one,
                    // later tips only raise its totalCount.
                    HaploDef* def = list.find_id(id);
                    if (def == nullptr) {
                        def = new HaploDef();
                        def->id = id.c_str();
                        def->content = text.c_str();
                        if (!list.add(def)) {
                            delete def;
                            array_detail::out_of_memory(where);
                        }
                    }
                    def->totalCount += freq;
                    append_or_end(sample.haplotypes, new PHaploDef{def, freq}, where);
                } else {
                    individual.data_lines[k % 2] = text.c_str();
                    if (k % 2 == 1) sample.phenotypes.add(new TPhenotype(individual));
                }
            }
        }
        // All copies must be accounted for. A sample whose first tip has no states arrives here
        // with total 0 and stops the reading.
        if (total != n) {
            E.error(ERROR, where, 147);
            return 0;
        }
        if (genotypic) sample.phenotypes.convert_freq_to_real();
        sample.numHaplotypes = static_cast<int>(sample.haplotypes.count());
        // The genotypic size follows the individuals made: 3 copies give one individual and size
        // 2. next still advances by 3, so the following sample begins at its own tips.
        set_size(sample, genotypic ? 2.0 * static_cast<double>(sample.phenotypes.count()) : n);
        Population* made = new_sample_of_type(type, sample);
        made->name = order[i]->name;
        made->profile = profile;
        // The place in the reading order, which need not be that in observed.
        // computeMeanHeterozygosityOverSamplesInStructure finds a sample's allele frequencies by
        // it.
        made->sampleIndex = static_cast<int>(i);
        made->alleleDB = db;
        append_or_end(into.pops, made, where);
        next += n;
    }
    return 1;
}

}  // namespace

int Samples::readPopDataFromSims(Samples& observed, Haplo_DB& list, TAlleleDB* db, const Mut_Type& model,
                                 bool genotypic) {
    return read_tips(*this, observed, in_data_order(observed), list, db, model, genotypic);
}

int Samples::readPopDataFromSims(Samples& observed, Structure& structure, Haplo_DB& list, TAlleleDB* db,
                                 const Mut_Type& model, bool genotypic) {
    return read_tips(*this, observed, in_structure_order(structure), list, db, model, genotypic);
}

int Samples::addLocus(Samples& source, int locus, int totalLoci, bool genotypic) {
    constexpr const char* where = "Samples::addLocus()";
    if (&source == this) return 1;
    const char separator = source.profile.LocusSeparator;
    // The first locus fixes the samples, their order, their individuals and the profile; later
    // calls only lengthen the gametes.
    if (count() == 0) {
        profile = source.profile;
        for (long i = 0; i < source.count(); ++i) {
            const Population& from = *source[i];
            Population* copy = new_sample_of_type(profile.DataType, from);
            copy->name = from.name;
            copy->profile = from.profile;
            copy->sampleIndex = from.sampleIndex;
            // The individuals carry the data from now on: the source's
            // haplotype list is not this collection's to point into.
            copy->haplotypes.Flush();
            copy->numHaplotypes = 0;
            copy->phenotypes.destroy();
            const auto copies = gene_copies(from, genotypic);
            // An estimate from the first copy's allele: 10 loci with a name like "200" reserve 2 +
            // 10 x (3 + 1) = 42 characters. It saves regrowth and does not limit later texts.
            std::size_t room = 2;
            if (!copies.empty() && copies[0] != nullptr && copies[0]->count() > locus && (*copies[0])[locus] != nullptr)
                room += static_cast<std::size_t>(totalLoci > 0 ? totalLoci : 1) *
                        (static_cast<std::size_t>((*copies[0])[locus]->name.length()) + 1);
            for (std::size_t c = 0; c < copies.size(); c += 2) {
                auto* individual = new TPhenotype();
                individual->name = genotypic ? from.phenotypes[static_cast<long>(c / 2)]->name : my_string("simPhen");
                individual->abs_freq = 1.0;
                for (std::size_t g = 0; g < 2; ++g) {
                    individual->data_lines[g].reserve(static_cast<int>(std::min<std::size_t>(room, my_string::max_length)));
                    if (c + g < copies.size()) individual->data_lines[g] = locus_text(copies[c + g], locus, separator).c_str();
                }
                copy->phenotypes.add(individual);
            }
            copy->phenotypes.convert_freq_to_real();
            append_or_end(pops, copy, where);
        }
        return 1;
    }
    if (source.count() != count()) return 0;
    for (long i = 0; i < count(); ++i) {
        const auto copies = gene_copies(*source[i], genotypic);
        TPhenDB& individuals = pops[i]->phenotypes;
        // Rounded up because an unpaired last copy also has an individual: 3 copies need 2. After
        // a return of 0, samples already handled keep the locus they received.
        if (static_cast<long>((copies.size() + 1) / 2) != individuals.count()) return 0;
        for (std::size_t c = 0; c < copies.size(); ++c) {
            my_string& gamete = individuals[static_cast<long>(c / 2)]->data_lines[c % 2];
            if (!append_text(gamete, locus_text(copies[c], locus, separator))) {
                E.error(ERROR, where, 147);
                return 0;
            }
        }
    }
    return 1;
}

void Project::computeMeanHeterozygosityOverSamplesInStructure(Samples&, Structure& groups) {
    settings& s = runSettings;
    std::fstream none;
    for (int g = 0; g < groups.nbGroups; ++g)
        for (long m = 0; m < groups.groups[g].count(); ++m) {
            auto* sample = dynamic_cast<PopGenetics*>(groups.groups[g][m]);
            if (sample == nullptr) continue;
            sample->evaluate_polymorphism(s);
            if (s.genotypicData)
                sample->OutputAllelelNumberAndHetPerLocusDipl(sample->phenotypes, none, s, false, false, false);
            else
                sample->OutputAllelelNumberAndHetPerLocusHapl(none, s, false, false, false);
        }

    // Both means are weighted by gene copies, inside samples and inside groups with their samples
    // pooled. A group of one copy adds to N but nothing to the group sum.
    for (long l = 0; l < alleleDB.count(); ++l) {
        TLocus& locus = *alleleDB[l];
        double N = 0.0, withinSamples = 0.0, withinGroups = 0.0;
        for (int g = 0; g < groups.nbGroups; ++g) {
            const TGroup& group = groups.groups[g];
            double Ng = 0.0;
            for (long m = 0; m < group.count(); ++m) Ng += group[m]->sampleSize;
            double sumSquares = 0.0;
            for (long a = 0; a < locus.count(); ++a) {
                TAllele& allele = *locus[a];
                // Pooled frequency of the allele in the group: 4 copies at 0.5 and 2 copies at 1
                // give (2 + 2) / 6 = 2/3. Frequencies are found by sampleIndex, not by the place
                // in the group.
                double f = 0.0;
                for (long m = 0; m < group.count(); ++m) {
                    const Population& p = *group[m];
                    const int index = p.sampleIndex;
                    if (allele.pop_freqs && index >= 0 && index < static_cast<int>(allele.pop_freqs->size()))
                        f += p.sampleSize * (*allele.pop_freqs)[static_cast<std::size_t>(index)];
                }
                if (Ng != 0.0) f /= Ng;
                // The call also updates the allele database here, provided the vector has a place
                // for this group.
                if (allele.group_freqs && g < static_cast<int>(allele.group_freqs->size()))
                    (*allele.group_freqs)[static_cast<std::size_t>(g)] = f;
                sumSquares += f * f;
            }
            // Frequencies 2/3 and 1/3 give 1 - 5/9 = 4/9. The factor Ng / (Ng - 1) then corrects
            // for the finite number of copies, and the last Ng is the weight: 6 copies add 6/5 x
            // 4/9 x 6 = 3.2.
            const double Hg = locus.count() > 0 ? 1.0 - sumSquares : 1.0;
            // A group of at most one gene copy has no pair to differ.
            if (Ng > 1.0) withinGroups += Ng / (Ng - 1.0) * Hg * Ng;
            N += Ng;
            for (long m = 0; m < group.count(); ++m) {
                const auto* p = dynamic_cast<const PopGenetics*>(group[m]);
                if (p != nullptr && l < p->perLocusHet.count()) withinSamples += p->sampleSize * p->perLocusHet[l];
            }
        }
        LocusResults& results = locus.results.make();
        results.meanHetWithinSamples = N != 0.0 ? withinSamples / N : 0.0;
        results.meanHetWithinGroups = N != 0.0 ? withinGroups / N : 0.0;
    }
}

}  // namespace ombrecalc
