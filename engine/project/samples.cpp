/*
 * Reads the samples section of a project into a list of populations and prepares them for the
 * analyses. NewReadSamples fills the list; init_all_pointers and build_all_vectors then tie the
 * entries to the allele database, and verify_data, which compares those allele vectors, needs them
 * built. Haplotype definitions are shared through Haplo_DB, so a change to a definition's text or
 * total shows in all samples that use it. For diploid data phen_to_gam adds the individuals'
 * haplotypes to that list, and evaluate_work estimates the work of the chosen tasks. Failures are
 * reported through E and mostly returned as 0.
 */
#include "project/samples.h"

#include <cmath>
#include <fstream>
#include <ostream>
#include <new>
#include <sstream>
#include <string>

#include "foundation/errors.h"
#include "foundation/key_value.h"
#include "foundation/machine_memory.h"
#include "foundation/owned_append.h"
#include "foundation/tokeniser.h"
#include "project/allele_db.h"
#include "project/external_files.h"
#include "project/haplo_db.h"
#include "run/settings.h"
#include "samples/sample_kinds.h"

namespace ombrecalc {

namespace {

// The place named in the reports of this section. The project tests compare it literally, so it is
// part of the expected output.
constexpr const char* reader = "Samples::NewRead()";

// A line that already starts with '=' passes at once; otherwise the general check decides. The
// caller skips a line for which this is false.
bool has_equal_sign(const my_string& line, const char* key, int lineNumber) {
    return line.c_str()[0] == '=' || checkForPresenceOfEqualSign(line, key, lineNumber) > 0;
}

// Genotypic data live in the phenotypes and gametic data in the haplotypes, so the flag decides
// which list counts.
bool has_entries(const Population& sample, bool genotypic) {
    return genotypic ? sample.phenotypes.count() > 0 : sample.haplotypes.count() > 0;
}

// Calls f on every entry text of the sample: the two data texts of each
// phenotype, or the content of each haplotype entry's definition.
template <class F>
void for_each_entry_text(Population& sample, bool genotypic, F f) {
    // The texts are passed by reference, and f may change them in place. In gametic data several
    // samples can share a definition, so f may meet the same text more than once and must give the
    // same result when repeated, as removing blanks and upper-casing do.
    if (genotypic) {
        for (long i = 0; i < sample.phenotypes.count(); ++i) {
            f(sample.phenotypes[i]->data_lines[0]);
            f(sample.phenotypes[i]->data_lines[1]);
        }
        return;
    }
    for (long i = 0; i < sample.haplotypes.count(); ++i)
        if (HaploDef* def = sample.haplotypes[i]->haploDef) f(def->content);
}

bool is_missing(const TAllele* allele, const char* missing) { return allele != nullptr && allele->name == missing; }

// True when all loci hold the missing-data allele, in both haplotypes if a second is given. The
// second is read at the first one's positions and must be at least as long. An individual "? ?/ ?
// ?" qualifies, "102 212/ 102 ?" does not.
bool all_missing(const MY_TIArrayAsVector<TAllele>& alleles, const MY_TIArrayAsVector<TAllele>* second,
                 const char* missing) {
    // An entry without loci is not taken for missing data, so it is not silently dropped.
    if (alleles.count() == 0) return false;
    for (long l = 0; l < alleles.count(); ++l) {
        if (!is_missing(alleles[l], missing)) return false;
        if (second != nullptr && !is_missing((*second)[l], missing)) return false;
    }
    return true;
}

// A missing haplotype counts as 0 loci, so the comparisons in verify_data see it as a difference
// in length and need no test for null.
long loci_of(const TPopHaplotype* h) { return h == nullptr ? 0 : h->alleles.count(); }
long loci_of(const PHaploDef* entry) { return entry->haploDef == nullptr ? 0 : entry->haploDef->alleles.count(); }

// The number of loci of the sample's first entry.
long first_entry_loci(const Population& sample, bool genotypic) {
    // Reads entry 0 without a check: the sample must have entries, which verify_data has made sure
    // of before it calls this.
    return genotypic ? loci_of(sample.phenotypes[0]->hapl1) : loci_of(sample.haplotypes[0]);
}

// Fewer samples than announced is most often a file whose writer died
// before the end; reading it as a smaller data set would give statistics
// of other data.
int too_few_samples(long found, int announced) {
    // Returns 0 in the end so that the reader can hand the refusal straight on.
    report_bad_input("the project file holds " + std::to_string(found) + " sample" + (found == 1 ? "" : "s") +
                     " where NbSamples announces " + std::to_string(announced) + " (a truncated file?)");
    E.error(ERROR, reader, 95);
    return 0;
}

void set_size(Population& sample, double size) {
    sample.sampleSize = size;
    // At size 0 the inverse keeps its former value, as there is nothing to divide by.
    if (size > 0.0) sample.inverseSampleSize = 1.0 / size;
}

}  // namespace

void Samples::clean() {
    pops.Flush();
    // The hits belong to the TNode class and not to one tree, so they are flushed just when this
    // object's tree has been used.
    if (tree.sample_size != 0) TNode::hits.Flush();
}

// Reads line by line until a structure or mantel header or the end of the input. A name opens a
// sample, a size may follow, and the data block completes it. Returns 1 on success and 0 after a
// refusal; line and lineCounter tell the caller where reading stopped, and the three flags tell
// which keywords were met.
int Samples::NewReadSamples(std::istream& in, ProfileSettings& project_profile, Haplo_DB& haplotypes,
                            int& lineCounter, my_string& line, bool& nameMet, bool& sizeMet, bool& dataMet) {
    clean();
    profile = project_profile;
    const bool genotypic = profile.GenotypicData != 0;
    int names = 0;
    // True between a sample's name and its data block, so that one name serves one block.
    bool pending = false;
    my_string sample_name;
    int declared_size = 0;

    while (in.good()) {
        if (!read_project_line(in, line, lineCounter, reader, "Project file")) return 0;
        // An earlier section here would go unread.
        if (section_out_of_order(line, lineCounter, ProjectSection::samples)) {
            E.error(ERROR, reader, 67);
            return 0;
        }
        // Either header ends the section. It stays in line, so the caller can go on from it
        // without reading it again.
        if (has_keyword(line, "[STRUCTURE]") || has_keyword(line, "[MANTEL]")) {
            if (count() < profile.NbSamples) {
                // The refusal is the samples section's, which ended on the
                // line before this header: that is the place to name.
                --lineCounter;
                return too_few_samples(count(), profile.NbSamples);
            }
            // Too few samples were refused just above, so a difference here means more names than
            // announced, which is a warning.
            if (names != profile.NbSamples) E.error(WARNING, reader, 95);
            return 1;
        }
        if (has_keyword(line, "SAMPLENAME")) {
            nameMet = true;
            if (!has_equal_sign(line, "SampleName", lineCounter)) continue;
            if (!getQuotedString(line, sample_name, "SampleName", lineCounter)) {
                E.error(ERROR, reader, 62);
                return 0;
            }
            ++names;
            pending = true;
        } else if (has_keyword(line, "SAMPLESIZE")) {
            sizeMet = true;
            if (!has_equal_sign(line, "SampleSize", lineCounter)) continue;
            // Negative, it would make negative counts of relative frequencies.
            if (!getCount(line, declared_size, "SampleSize", lineCounter)) {
                // The count must be a whole number in range: the project tests have "four", "-4",
                // "4.5" and "3e9" refused here.
                E.error(ERROR, reader, 66);
                return 0;
            }
        } else if (has_keyword(line, "SAMPLEDATA")) {
            if (!pending) {
                // Data without a name of their own end the read although the report is a warning:
                // there is no sample to give them to.
                E.error(WARNING, reader, 207);
                return 0;
            }
            dataMet = true;
            // Read straight into a sample of the data type's class: the
            // reader sets only what a copy of a plain sample would carry.
            Population* sample = new_sample_of_type(profile.DataType);
            sample->name = sample_name;
            sample->profile = profile;
            // Positions start at 0 and follow the names met, so the first sample is number 0.
            sample->sampleIndex = names - 1;
            sample->sampleSize = declared_size;
            int ok;
            if (line.contains("EXTERN")) {
                E.error(INFO, reader, 191);
                // A file that cannot be opened, or a name without quotes, would
                // leave the sample without entries, and the run would fail
                // later without saying why: the sample is refused here.
                std::ifstream external;
                const ExternalFile opened =
                    open_external_file(line, profile.run_settings != nullptr ? profile.run_settings->projectDirectory
                                                                             : my_string(),
                                       "Extern sample data", lineCounter, external, reader);
                if (opened != ExternalFile::opened) {
                    // 192 stands for a file that could not be opened; the other refusals, such as
                    // a name without quotes, get the general 63.
                    E.error(ERROR, reader, opened == ExternalFile::not_opened ? 192 : 63);
                    // The list takes the sample over at the append further down. Until then each
                    // way out has to delete it.
                    delete sample;
                    return 0;
                }
                // An external file has its own line count, so lineCounter stays at the line of the
                // project file that named it.
                int counter = 0;
                ok = genotypic ? sample->New_read_genotypic_data(external, 1, counter, line)
                               : sample->New_read_gametic_data(external, haplotypes, 1, counter, line);
            } else {
                int counter = lineCounter;
                ok = genotypic ? sample->New_read_genotypic_data(in, 0, counter, line)
                               : sample->New_read_gametic_data(in, haplotypes, 0, counter, line);
                // Carried over before the result is checked, so that the report of a failed block
                // names the line where its reading stopped.
                lineCounter = counter;
            }
            if (!ok) {
                E.error(ERROR, reader, 63);
                delete sample;
                return 0;
            }
            // Makes the name unique by adding digits until no stored sample has it. The digits
            // pile up: a second "north" becomes "north0", and if that is taken too, "north01".
            // Each step is reported, and after 100 steps the name is left as it is.
            for (int m = 0; m != 100; ++m) {
                bool taken = false;
                for (long i = 0; i < count() && !taken; ++i) taken = pops[i]->name == sample->name;
                if (!taken) break;
                sample->name += std::to_string(m).c_str();
                E.error(WARNING, reader, 65);
            }
            append_or_end(pops, sample, reader);
            pending = false;
        }
    }
    // Reached when the input ends without a further section header; the count is checked as it is
    // at a header.
    if (count() < profile.NbSamples) return too_few_samples(count(), profile.NbSamples);
    if (names != profile.NbSamples) {
        E.error(WARNING, reader, 95);
        profile.NbSamples = names;
    }
    return 1;
}

void Samples::init_all_pointers(TAlleleDB* db) {
    // Points all samples to one database, so that the same allele in two samples is the same
    // object. Has to come before build_all_vectors.
    for (long i = 0; i < count(); ++i) pops[i]->alleleDB = db;
}

// DNA and RFLP have one character per locus, so their texts can do without separators: " 0 1 1 0"
// becomes "0110". For the other types the texts stay as they are, and just the common profile's
// separator is cleared.
void Samples::rm_separators() {
    const bool genotypic = profile.GenotypicData != 0;
    if (profile.DataType == DNA || profile.DataType == RFLP) {
        bool any_separator = false;
        for (long i = 0; i < count(); ++i) any_separator = any_separator || pops[i]->profile.LocusSeparator != '\0';
        // Removing blanks twice changes nothing: one pass serves every
        // sample that has a separator.
        if (any_separator) {
            // All samples are checked before a text is touched, so an empty one leaves the data
            // unchanged.
            for (long i = 0; i < count(); ++i)
                if (!has_entries(*pops[i], genotypic)) {
                    E.error(ERROR, "Samples::rm_separators()", 68);
                    return;
                }
            for (long i = 0; i < count(); ++i)
                for_each_entry_text(*pops[i], genotypic, [](my_string& text) { text.remove_blanks(); });
            for (long i = 0; i < count(); ++i) pops[i]->profile.LocusSeparator = '\0';
        }
    }
    profile.LocusSeparator = '\0';
}

// Makes "acgaacga" and "ACGAACGA" the same alleles. Other data types keep their case, since there
// a name may be told apart by it. The walk stops at the first empty sample, with those before it
// already converted.
void Samples::convert_dna_upper() {
    if (profile.DataType != DNA) return;
    const bool genotypic = profile.GenotypicData != 0;
    for (long i = 0; i < count(); ++i) {
        if (!has_entries(*pops[i], genotypic)) {
            E.error(ERROR, "Samples::convert_dna_upper()", 68);
            return;
        }
        for_each_entry_text(*pops[i], genotypic, [](my_string& text) { text.to_upper(); });
    }
}

// Checks each sample in a fixed order: it has gene copies, its entries agree in number of loci,
// entries of missing data alone are dropped, and something is left. Last, the samples are compared
// with one another. Returns 0 at the first failure, when earlier samples may already have lost
// entries.
int Samples::verify_data() {
    constexpr const char* where = "Samples::verify_data()";
    const bool genotypic = profile.GenotypicData != 0;
    // The missing-data character as a string, because allele names are compared as text.
    const char missing[2] = {profile.MissingData, '\0'};
    // A sample without gene copies has no statistic of its own, and in
    // the AMOVA and the pairwise comparisons it would take the others'
    // columns with it.
    auto refuse = [&](const Population& sample, const char* why) {
        report_bad_input("sample '" + std::string(sample.name.c_str()) + "' " + why +
                         "; a sample needs one gene copy with data at least");
        E.error(ERROR, where, 68);
        return 0;
    };
    std::string uncounted = genotypic ? "holds no gene copy: none of its individuals counts more than 0"
                                      : "holds no gene copy: none of its data lines counts more than 0";
    // Relative frequencies count nothing without the size they are shares of.
    if (profile.Frequency == 1)
        uncounted += " (Frequency=REL: each counts its relative frequency times the sample's SampleSize, rounded; "
                     "give the sample its SampleSize)";
    // An individual of count 0 stays as a definition that counts nowhere.
    auto counted = [&](const Population& sample) {
        // For genotypic data, having individuals is not enough: one at least must have a count
        // above 0.
        if (!has_entries(sample, genotypic)) return false;
        if (!genotypic) return true;
        for (long p = 0; p < sample.phenotypes.count(); ++p)
            if (sample.phenotypes[p]->abs_freq > 0) return true;
        return false;
    };
    for (long i = 0; i < count(); ++i) {
        Population& sample = *pops[i];
        if (!counted(sample)) return refuse(sample, uncounted.c_str());
        if (genotypic) {
            const long loci = loci_of(sample.phenotypes[0]->hapl1);
            for (long p = 0; p < sample.phenotypes.count(); ++p)
                if (loci_of(sample.phenotypes[p]->hapl1) != loci) {
                    E.error(ERROR, where, 69);
                    return 0;
                }
            // The function given to keep_if also does the bookkeeping for what it drops, so the
            // entries, numHaplotypes and the size stay in step.
            keep_if(sample.phenotypes.phenotypes, [&](TPhenotype& p) {
                if (p.hapl1 == nullptr ||
                    !all_missing(p.hapl1->alleles, p.hapl2 == nullptr ? nullptr : &p.hapl2->alleles, missing))
                    return true;
                // An individual is two entries and 2c gene copies.
                double c = static_cast<double>(static_cast<long long>(p.abs_freq));
                p.delete_pheno();
                sample.numHaplotypes -= 2;
                set_size(sample, sample.sampleSize - 2 * c);
                return false;
            });
        } else {
            const long loci = loci_of(sample.haplotypes[0]);
            for (long h = 0; h < sample.haplotypes.count(); ++h)
                if (loci_of(sample.haplotypes[h]) != loci) {
                    E.error(ERROR, where, 70);
                    return 0;
                }
            keep_if(sample.haplotypes, [&](PHaploDef& entry) {
                if (entry.haploDef == nullptr || !all_missing(entry.haploDef->alleles, nullptr, missing)) return true;
                // The definition stays in the list, shared as it is, with a total of 0. In the
                // haploid test project h6 ends this way, and its sample goes from size 3 to 2.
                entry.haploDef->totalCount = 0;
                sample.numHaplotypes -= 1;
                set_size(sample, sample.sampleSize - entry.count);
                return false;
            });
        }
        // A sample made only of missing data has nothing left to analyse.
        if (!counted(sample)) return refuse(sample, "holds nothing but missing data");
        if (genotypic) sample.phenotypes.convert_freq_to_real();
    }
    // One entry per sample is enough, since the loop above has shown that a sample's entries all
    // have the same number of loci.
    for (long i = 1; i < count(); ++i)
        if (first_entry_loci(*pops[i], genotypic) != first_entry_loci(*pops[0], genotypic)) {
            E.error(ERROR, where, 71);
            return 0;
        }
    return 1;
}

void Samples::build_all_vectors(const char& separator) {
    // Each sample splits its texts at the separator; '\0' stands for one character per locus.
    for (long i = 0; i < count(); ++i) pops[i]->build_allele_vectors(separator);
}

namespace {

// The AMOVA and the pairwise comparisons list every gene copy of diploid
// data on its own, its individual's two next to each other: a list beyond
// the machine would end the run killed, with nothing said.
void refuse_unlistable_copies(const Samples& samples, const settings* run) {
    const long tasks = run == nullptr ? 0 : run->TaskNumber;
    // Without task bit 512 or 1024 no such list is made, and a missing run counts as no tasks.
    if ((tasks & 512) == 0 && (tasks & 1024) == 0) return;
    // One pointer plus one object, the latter with 8 bytes added and rounded up to a multiple of
    // 16: an object of 24 bytes takes (24 + 8 + 15) / 16 * 16 = 32. The integer division does the
    // rounding.
    constexpr double perCopy = sizeof(PHaploDef*) + (sizeof(PHaploDef) + 8 + 15) / 16 * 16;
    double copies = 0.0, largest = -1.0;
    const Population* widest = nullptr;
    for (long i = 0; i < samples.count(); ++i) {
        const Population& sample = *samples[i];
        double own = 0.0;
        // Two copies for each whole individual; a fraction in the count is cut off before
        // doubling.
        for (long p = 0; p < sample.phenotypes.count(); ++p)
            own += 2.0 * std::floor(sample.phenotypes[p]->abs_freq);
        copies += own;
        // Starting from -1 lets a sample with 0 copies become the widest, so widest stays null
        // just when there are no samples.
        if (own > largest) largest = own, widest = &sample;
    }
    const double bytes = copies * perCopy;
    if (widest == nullptr || machine_can_hold(bytes)) return;
    std::ostringstream text;
    text << "sample '" << widest->name.c_str() << "' has " << static_cast<long long>(largest)
         << " gene copies: the AMOVA and the pairwise comparisons (TaskNumber bits 512 and 1024) list each gene copy "
            "of the diploid samples, "
         << static_cast<long long>(copies) << " of them in " << static_cast<long long>(bytes / 1048576.0)
         << " MB, more than the " << static_cast<long long>(machine_memory() / 1048576.0) << " MB of this machine";
    report_bad_input(text.str());
    // The same exception as a failed allocation, thrown before the list is started and after the
    // reason has been reported.
    throw std::bad_alloc();
}

}  // namespace

void Samples::phen_to_gam(Haplo_DB* haplotypes, ProfileSettings*, settings* run) {
    if (haplotypes == nullptr) return;
    // Comes first, so that a refusal leaves the haplotype list as it was.
    refuse_unlistable_copies(*this, run);
    // One index serves every sample: the list grows only through it.
    long copies = 0;
    // Two haplotypes per individual is the most that can be added: samples of 2 and 3 individuals
    // reserve room for 10.
    for (long i = 0; i < count(); ++i) copies += 2 * pops[i]->phenotypes.count();
    HaploContentIndex index(*haplotypes, copies);
    haplotypes->reserve_more(copies);
    for (long i = 0; i < count(); ++i) pops[i]->phen_to_gam(haplotypes, index, run);
}

void Samples::evaluate_work(settings& run) {
    // Both totals are static and shared by the run, so they start again from 0 before anything is
    // added.
    settings::global_work_to_do = 0.0;
    settings::global_work_done = 0.0;
    for (long i = 0; i < count(); ++i) pops[i]->evaluate_work(&run);
    // The AMOVA and selection parts below look at sample 0, so an empty list has to leave here.
    if (count() == 0) return;
    const double n = static_cast<double>(count());
    const long T = run.TaskNumber;
    double w = 0.0;
    if (T & 512) {
        const double loci = pops[0]->evaluate_nb_loci();
        const double f = run.IncludeIndividualLevel != 0 ? 4.0 : 3.0;
        if (run.HaplAMOVA) w = static_cast<double>(run.NumPermutationsAMOVA) * f / 100.0;
        // With 1000 permutations and factor 3 the haplotype AMOVA adds 30 units; the
        // locus-by-locus one adds that much for each locus, 300 for ten.
        if (run.LocByLocAMOVA) w += loci * f * static_cast<double>(run.NumPermutationsAMOVA) / 100.0;
    }
    // The number of pairs is n(n - 1)/2, so 4 samples make 6 pairs, and 1000 permutations add 60
    // units. As n is a double, the product cannot overflow an integer.
    if (T & 1024) w += n * (n - 1) * 0.5 * static_cast<double>(run.NumPermutationsFST) / 100.0;
    if (T & 8192) {
        const double pairs = n * (n - 1) * 0.5;
        const double steps = static_cast<double>(run.NumPermutPopDiff);
        // From 20000 steps on, a step weighs half as much. Three samples have 3 pairs: 10000 steps
        // give 4 * 10000 / 500 = 80 units, and 20000 steps give 4 * 20000 / 1000 = 80 as well.
        w += run.NumPermutPopDiff > 19999 ? (pairs + 1) * steps / 1000.0 : (pairs + 1) * steps / 500.0;
    }
    if (run.DetectSelectedLoci) {
        const TAlleleDB* db = pops[0]->alleleDB;
        // Without an allele database the part that depends on the loci counts as 0.
        w += exact_product(10, run.NumberOfSimsForFDist2) + exact_product(3, db == nullptr ? 0 : db->count());
    }
    settings::global_work_to_do += w;
}

// Writes the header that the project reader looks for and then the samples in list order, which
// keeps their positions when the text is read back.
std::ostream& operator<<(std::ostream& out, Samples& samples) {
    out << "\n\t[[Samples]]\n\n";
    for (long i = 0; i < samples.count(); ++i) out << *samples[i];
    out << "\n\n";
    return out;
}

}  // namespace ombrecalc
