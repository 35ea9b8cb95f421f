// What moves a sample's data between its forms: the sample-block writer,
// pooling, gametes from phenotypes, the haplotypes of a list, merged
// entries, allele vectors of phenotypes and the recessive allele.

#include <algorithm>
#include <climits>
#include <iomanip>
#include <new>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/errors.h"
#include "foundation/owned_append.h"
#include "foundation/tokeniser.h"
#include "project/haplo_db.h"
#include "run/settings.h"
#include "samples/population.h"

namespace ombrecalc {

namespace {

std::string_view view(const my_string& s) { return {s.c_str(), static_cast<std::size_t>(s.length())}; }

// An empty entry list with room for `room` entries.
void renew_entries(HaplotypeList& list, long room) {
    // The list is emptied and then assigned a fresh one. The first argument is one below the room
    // asked for, so room 5 passes 4, and the capacity check confirms that 5 places came of it.
    list.Flush();
    list.MY_TIArrayAsVector<PHaploDef>::operator=(HaplotypeList(room - 1, 100));
    if (list.capacity() < room) array_detail::out_of_memory("Population: haplotype list");
}

// The entry is a new PHaploDef that merely points at the definition, so entries in several lists
// can share one HaploDef while each keeps its own count.
void add_entry(HaplotypeList& list, HaploDef* def, int count, const char* where) {
    append_or_end(list, new PHaploDef{def, count}, where);
}

// The content with every run of the separator reduced to one, into the
// caller's buffer.
void single_separators(std::string_view content, char separator, std::string& key) {
    // At most one character is written per character read, so the content's own size is enough
    // room until the final resize cuts the key to what was written.
    key.resize(content.size());
    char* w = key.data();
    char last = '\0';
    for (char c : content) {
        // The first character is kept whatever it is; after that a separator is dropped when the
        // character before it was one too. With a blank as separator "12  7   3" becomes "12 7 3",
        // and a leading run shrinks to one blank rather than vanishing.
        if (c == separator && w != key.data() && last == separator) continue;
        *w++ = c;
        last = c;
    }
    key.resize(static_cast<std::size_t>(w - key.data()));
}

// The width holds for this one number, but the fixed notation and the two decimals stay set on the
// stream after the call.
void write_count(std::ostream& out, double count) {
    out << std::setw(10) << std::fixed << std::setprecision(2) << count;
}

}  // namespace

// Writes one of three layouts. Without phenotypes the haplotype entries are listed; genotypic
// phenotypes take two lines, one per gene copy; other phenotypes are split into one numbered line
// per data line that is not null.
std::ostream& operator<<(std::ostream& out, const Population& sample) {
    const bool genotypic = sample.profile.GenotypicData != 0;
    out << "\t\tSampleName=\"" << sample.name << "\"\n";
    // For genotypic data sampleSize counts gene copies, two to an individual, so 20 copies are
    // written as a size of 10.
    out << "\t\tSampleSize=" << static_cast<long long>(genotypic ? sample.sampleSize / 2 : sample.sampleSize) << "\n";
    out << "\t\tSampleData={\n";
    out << std::right;
    if (sample.phenotypes.count() == 0) {
        for (long i = 0; i < sample.haplotypes.count(); ++i) {
            const PHaploDef& entry = *sample.haplotypes[i];
            // An entry without a definition still gets its line, with ERROR as the id and an empty
            // content, so its count stays visible in the block.
            out << std::setw(16) << (entry.haploDef != nullptr ? entry.haploDef->id : my_string("ERROR"))
                << std::setw(10) << entry.count << '\t'
                << (entry.haploDef != nullptr ? entry.haploDef->content : my_string()) << '\n';
        }
    } else if (genotypic) {
        for (long i = 0; i < sample.phenotypes.count(); ++i) {
            const TPhenotype& p = *sample.phenotypes[i];
            out << std::setw(16) << p.name;
            write_count(out, p.abs_freq);
            // The 26 blanks are the 16 columns of the name plus the 10 of the count, which puts
            // the second gene copy right under the first.
            out << '\t' << p.data_lines[0] << '\n' << std::string(26, ' ') << '\t' << p.data_lines[1] << '\n';
        }
    } else {
        const my_string base = sample.name.convert_blank_to_underline();
        // The number runs through the whole sample and not per phenotype, which keeps the ids
        // distinct. Null data lines are skipped before it is raised and leave no gap.
        int written = 0;
        for (long i = 0; i < sample.phenotypes.count(); ++i) {
            const TPhenotype& p = *sample.phenotypes[i];
            for (const my_string& copy : p.data_lines) {
                if (copy.is_null()) continue;
                std::string id = std::string(base.c_str()) + "_" + std::to_string(++written);
                out << std::setw(30) << id;
                write_count(out, p.abs_freq);
                out << '\t' << copy << '\n';
            }
        }
    }
    out << "\t\t}\n";
    out.flush();
    return out;
}

// Pools another sample into this one. If the other has phenotypes, those alone are copied and the
// haplotype entries stay as they were, so gametes have to be derived again afterwards; otherwise
// its entries are merged by definition.
Population& Population::operator+=(const Population& other) {
    if (other.phenotypes.count() > 0) {
        // Each phenotype is copied, so the two samples do not share phenotype objects, unlike the
        // haplotype definitions below.
        for (long i = 0; i < other.phenotypes.count(); ++i) phenotypes.add(new TPhenotype(*other.phenotypes[i]));
    } else {
        for (long i = 0; i < other.haplotypes.count(); ++i) {
            const PHaploDef& incoming = *other.haplotypes[i];
            // Definitions without alleles (frequency data) match only
            // themselves; the others match the same alleles.
            const bool by_alleles = incoming.haploDef != nullptr && incoming.haploDef->alleles.count() > 0;
            PHaploDef* match = nullptr;
            for (long j = 0; j < haplotypes.count() && match == nullptr; ++j) {
                PHaploDef& mine = *haplotypes[j];
                // The pointer test comes first and also pairs two entries that both lack a
                // definition. Allele content is compared only when both definitions exist.
                if (mine.haploDef == incoming.haploDef ||
                    (by_alleles && mine.haploDef != nullptr && incoming.haploDef->hasSameAllelicContent(*mine.haploDef)))
                    match = &mine;
            }
            // An entry h1 of count 3 that meets an incoming h1 of count 2 becomes one entry of 5.
            // An unmatched entry is appended with the incoming definition itself, not a copy of
            // it.
            if (match != nullptr)
                match->count += incoming.count;
            else
                add_entry(haplotypes, incoming.haploDef, incoming.count, "Population::operator+=()");
        }
        numHaplotypes = static_cast<int>(haplotypes.count());
    }
    sampleSize += other.sampleSize;
    haplotypeClassesMarked = haplotypeClassesMarked || other.haplotypeClassesMarked;
    // The inverse is derived again after the sum so that the two fields agree; an empty pool gets
    // 0 instead of a division by zero.
    inverseSampleSize = sampleSize == 0.0 ? 0.0 : 1.0 / sampleSize;
    // These three are replaced, not merged: after several additions they are those of the sample
    // added last.
    alleleDB = other.alleleDB;
    assignmentFreqs = other.assignmentFreqs;
    recessiveAlleles = other.recessiveAlleles;
    return *this;
}

void Population::phen_to_gam(Haplo_DB* haplotypeList, ProfileSettings*, settings* runSettings) {
    if (haplotypeList == nullptr) return;
    // Two per phenotype is the most that can be new, reached when no two gene copies have the same
    // content.
    HaploContentIndex index(*haplotypeList, 2 * phenotypes.count());
    haplotypeList->reserve_more(2 * phenotypes.count());
    phen_to_gam(haplotypeList, index, runSettings);
}

// Turns each phenotype into two gametes. Each data line is looked up by content in the index; an
// unknown one becomes a new definition in the shared list. The count then goes to the definition's
// total, to this sample's entries and, if asked for, to the list of single gametes. A second call
// renews the entries but adds to the totals and to individualGametes again.
void Population::phen_to_gam(Haplo_DB* haplotypeList, HaploContentIndex& index, settings* runSettings) {
    constexpr const char* where = "Population::phen_to_gam()";
    if (haplotypeList == nullptr) return;
    renew_entries(haplotypes, 2 * phenotypes.count() + 1);
    // Without settings no task bit is set, so the single gametes are not kept.
    const long tasks = runSettings == nullptr ? 0 : runSettings->TaskNumber;
    const bool keep_individuals = (tasks & 512) != 0 || (tasks & 1024) != 0;
    const char s = profile.LocusSeparator;
    // Numbering goes on from the definitions already in the list: with 5 there, the next new one
    // is h6 with number 6.
    long k = haplotypeList->count();
    // Leads from a definition to its entry in this sample. The pointer serves as key because equal
    // contents get the same definition from the index.
    std::unordered_map<const HaploDef*, PHaploDef*> entry_of;
    entry_of.reserve(static_cast<std::size_t>(2 * phenotypes.count()));
    std::string key;
    if (keep_individuals) {
        // One entry per gene copy: grown by its step, an individual counted
        // 10^5 times would copy the list over a thousand times.
        long copies = individualGametes.count();
        for (long i = 0; i < phenotypes.count(); ++i)
            copies += 2 * static_cast<long>(phenotypes[i]->abs_freq);
        if (!individualGametes.Reserve(copies + 1)) array_detail::out_of_memory(where);
    }

    for (long i = 0; i < phenotypes.count(); ++i) {
        const TPhenotype& p = *phenotypes[i];
        // The count is cut to a whole number, as in the reservation above, so both loops agree on
        // how many gametes an individual gives.
        const int c = static_cast<int>(p.abs_freq);
        HaploDef* defs[2];
        for (int copy = 0; copy < 2; ++copy) {
            if (s != '\0')
                single_separators(view(p.data_lines[copy]), s, key);
            else
                key.assign(view(p.data_lines[copy]));
            HaploDef* def = index.find(key);
            if (def != nullptr) {
                def->totalCount += c;
            } else {
                def = new HaploDef();
                def->id = "h";
                def->id += std::to_string(++k).c_str();
                def->content = key.c_str();
                def->number = static_cast<int>(k);
                def->totalCount = c;
                // A definition the list did not take is still owned here, hence the delete before
                // the error.
                if (!haplotypeList->add(def)) {
                    delete def;
                    array_detail::out_of_memory(where);
                }
                // The index must learn of the definition at once: the second copy of the same
                // phenotype may have the same content and has to find it.
                index.added(def);
            }
            defs[copy] = def;
        }
        // An individual of count 0 defines its haplotypes without counting:
        // as a haplotype line of count 0, it gives the sample no entry.
        if (c == 0) continue;
        if (keep_individuals)
            for (int n = 0; n < c; ++n) {
                add_entry(individualGametes, defs[0], 1, where);
                add_entry(individualGametes, defs[1], 1, where);
            }
        // For a homozygote both pointers are equal. With a count of 3 the first pass makes an
        // entry of 3 and the second raises it to 6, the number of gene copies.
        for (HaploDef* def : defs) {
            auto at = entry_of.find(def);
            if (at != entry_of.end()) {
                at->second->count += c;
            } else {
                add_entry(haplotypes, def, c, where);
                // The list holds pointers, so the address of an entry stays good when the list
                // grows.
                entry_of.emplace(def, haplotypes[haplotypes.count() - 1]);
            }
        }
    }
    gametesFromPhenotypes = 1;
    numHaplotypes = static_cast<int>(haplotypes.count());
}

// Rebuilds the sample's entries from the whole list of definitions, taking their total counts.
// Entries already present are discarded with a warning.
void Population::haplotype_transf(Haplo_DB& haplotypeList) {
    constexpr const char* where = "Population::haplotype_transf()";
    if (haplotypes.count() > 0) {
        haplotypes.Flush();
        E.error(WARNING, where, 56);
    }
    // One entry per definition: a count beyond an int stands for as many.
    for (long i = 0; i < haplotypeList.count(); ++i)
        add_entry(haplotypes, haplotypeList[i], static_cast<int>(std::min<long long>(haplotypeList[i]->totalCount, INT_MAX)),
                  where);
    if (haplotypes.count() != haplotypeList.count()) E.error(WARNING, where, 157);
}

// Joins entries that point at the same definition, in the order of first appearance: h1 of 2, h2
// of 1 and h1 of 3 become h1 of 5 and h2 of 1. Returns 1, or 0 if memory ran out while merging.
int Population::check_phaplodef_redond() {
    std::vector<PHaploDef> merged;
    std::unordered_map<const HaploDef*, std::size_t> position;
    try {
        // The merge works on copies, so running out of memory here leaves the sample's own list as
        // it was.
        merged.reserve(static_cast<std::size_t>(haplotypes.count()));
        for (long i = 0; i < haplotypes.count(); ++i) {
            const PHaploDef& entry = *haplotypes[i];
            auto at = position.find(entry.haploDef);
            if (at != position.end()) {
                merged[at->second].count += entry.count;
            } else {
                // The size before the push is the index the entry is about to take.
                position.emplace(entry.haploDef, merged.size());
                merged.push_back(entry);
            }
        }
    } catch (const std::bad_alloc&) {
        E.error(MEMORY, "PopGenetics::check_phaplodef_redond()", 0);
        return 0;
    }
    renew_entries(haplotypes, static_cast<long>(merged.size()) + 1);
    for (const PHaploDef& entry : merged) add_entry(haplotypes, entry.haploDef, entry.count, "PopGenetics::check_phaplodef_redond()");
    return 1;
}

namespace {

// What the pseudo-haplotype builders work with.
struct PseudoHaplotypeContext {
    // Borrowed from the sample; the builders add alleles to it and do not free it.
    TAlleleDB* db;
    char separator;
};

// One gene copy's pieces entered into the database with the weight, as the
// allele slots of a pseudo-haplotype.
TPopHaplotype pseudo_haplotype(std::string_view content, const PseudoHaplotypeContext& context, double weight) {
    // The pieces are views into the content, which must stay unchanged until the loop below has
    // entered them.
    std::vector<std::string_view> pieces;
    if (context.separator == '\0') {
        for (std::size_t p = 0; p < content.size(); ++p) pieces.push_back(content.substr(p, 1));
    } else {
        Tokeniser tokens(content, locus_tokens(context.separator));
        for (std::string_view piece; tokens.next(piece);) pieces.push_back(piece);
    }
    TPopHaplotype scratch(static_cast<long>(pieces.size()) + 1);
    scratch.locus_separator = context.separator;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        int locus = static_cast<int>(k);
        int position = context.db->InsertAllPos(locus, pieces[k], weight);
        // The locus is fetched after the insertion, because the position refers to its state from
        // then on.
        TLocus& l = *(*context.db)[locus];
        // Every locus keeps its slot, so that positions stay loci.
        TAllele* allele = position >= 0 && position < l.count() ? l[position] : &context.db->not_found;
        append_or_end(scratch.alleles, allele, "build_pseudo_hapl()");
    }
    return scratch;
}

void build_pseudo_haplotypes(TPhenotype& phenotype, const PseudoHaplotypeContext& context) {
    // Each gene copy carries half the phenotype's relative frequency: at 0.2 both copies enter
    // with 0.1, so the weights of a phenotype add up to its frequency.
    for (int copy = 0; copy < 2; ++copy)
        phenotype.set_pseudo_hapl(pseudo_haplotype(view(phenotype.data_lines[copy]), context, 0.5 * phenotype.rel_freq),
                                  copy);
}

}  // namespace

void build_pseudo_hapl0(TPhenotype& phenotype, void* context) {
    // Works on a copy of the context, so forcing one character per locus does not change the
    // separator the caller holds. The pointer must be to a PseudoHaplotypeContext.
    PseudoHaplotypeContext c = *static_cast<PseudoHaplotypeContext*>(context);
    c.separator = '\0';
    build_pseudo_haplotypes(phenotype, c);
}

void build_pseudo_hapl1(TPhenotype& phenotype, void* context) {
    build_pseudo_haplotypes(phenotype, *static_cast<PseudoHaplotypeContext*>(context));
}

int Population::build_allele_vectors(const char& separator) {
    if (alleleDB == nullptr) return 1;
    // The builders weight alleles by rel_freq, so the conversion has to come before the loop.
    phenotypes.convert_freq_to_real();
    PseudoHaplotypeContext context{alleleDB, separator};
    for (long i = 0; i < phenotypes.count(); ++i) {
        if (separator != '\0')
            build_pseudo_hapl1(*phenotypes[i], &context);
        else
            build_pseudo_hapl0(*phenotypes[i], &context);
    }
    return 1;
}

// Enters the recessive allele with weight 0 at each locus of a reference haplotype. It must come
// out at position 0 of its locus, so this has to run before other alleles are entered.
void Population::make_all_blanks(const char& separator) {
    if (alleleDB == nullptr || alleleDB->recessive_registered) return;
    // Set before the data are looked at: a call that ends in warning 152 also counts as done, and
    // later calls for this database return at once.
    alleleDB->recessive_registered = 1;
    const bool genotypic = profile.GenotypicData != 0;
    // The conditional covers the whole test: genotypic samples need a phenotype, the others a
    // first entry that has a definition.
    if (genotypic ? phenotypes.count() == 0 : haplotypes.count() == 0 || haplotypes[0]->haploDef == nullptr) {
        E.error(WARNING, "Population::make_all_blanks()", 152);
        return;
    }
    // The first haplotype alone fixes the number of loci, as a count of pieces or, without a
    // separator, of characters.
    const my_string& reference = genotypic ? phenotypes[0]->data_lines[0] : haplotypes[0]->haploDef->content;
    const std::string_view recessive = view(profile.RecessiveAllele);
    if (separator != '\0') {
        Tokeniser pieces(view(reference), locus_tokens(separator));
        int locus = 0;
        for (std::string_view piece; pieces.next(piece); ++locus)
            if (alleleDB->InsertAllPos(locus, recessive, 0.0) != 0) E.error(ERROR, "Population::make_all_blanks()", 153);
        return;
    }
    // The loci are made before the insertions; a reference of 4 characters needs loci 0 to 3.
    alleleDB->resize(reference.length());
    alleleDB->make_loci_up_to(reference.length() - 1);
    for (int locus = 0; locus < reference.length(); ++locus)
        if (alleleDB->InsertAllPos(locus, recessive, 0.0) != 0) {
            E.error(ERROR, "Population::make_all_blanks()", 153);
            break;
        }
}

}  // namespace ombrecalc
