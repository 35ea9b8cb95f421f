/*
 * Takes one project from its file to the header and statistics lines that SumStat gathers.
 * Project::run() cleans and reads the file, lets make_run_possible() fit the requested tasks to
 * the data, then computes the group level and after it the population level through the same
 * analyses. For the group level the project's samples and structure are swapped for pooled ones
 * and put back afterwards. The settings, the input file name, SumStat and the global allele
 * database outlive a run, so much of the code resets or restores them in a fixed order.
 * build_res_bac_names() has to come before run(), and a refusal met once the reading has begun
 * ends in end_failed_run().
 */
#include <algorithm>
#include <climits>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "comparisons/amova.h"
#include "comparisons/ind_likelihood.h"
#include "foundation/errors.h"
#include "foundation/owned_append.h"
#include "foundation/text_view_stream.h"
#include "foundation/tokeniser.h"
#include "project/cleaner.h"
#include "project/project.h"
#include "run/sum_stat.h"
#include "samples/pop_genetics.h"
#include "samples/sample_kinds.h"

namespace ombrecalc {

namespace {

// Bits of settings::TaskNumber. A settings file gives their sum in decimal: TaskNumber=33 is this
// bit plus 1, and 65536 is the Mantel bit alone.
constexpr long hardyWeinbergBit = 0x20;
constexpr long amovaBit = 0x200;
constexpr long pairwiseBit = 0x400;
constexpr long exactTestBit = 0x2000;
constexpr long assignmentBit = 0x8000;
constexpr long mantelBit = 0x10000;

void slashes(my_string& path) { path.convert_to_slash(); }

// Keeps the closing separator, so that a file name can be appended directly: "a\b.x.htm" gives
// "a\". A path without a separator gives an empty folder.
my_string folder_of(const my_string& path) {
    std::string p = path.c_str();
    std::size_t at = p.find_last_of("/\\");
    return at == std::string::npos ? my_string("") : my_string(p.substr(0, at + 1).c_str());
}

// The date and time of the run as the report names it.
std::string run_time() {
    std::time_t now = std::time(nullptr);
    char text[64] = "";
    // When the local time cannot be had, the text stays empty instead of being formatted from a
    // null pointer.
    if (std::tm* local = std::localtime(&now)) std::strftime(text, sizeof text, "%d/%m/%y at %H:%M:%S", local);
    return text;
}

// The same without blanks: the prefix of every anchor of the report.
my_string without_blanks(const std::string& text) {
    std::string compact;
    for (char c : text)
        if (c != ' ' && c != '\t') compact += c;
    return my_string(compact.c_str());
}

void show(const char* text) {
    settings::message = text;
    settings::print_message();
}

// The switches that the checks of the data (all but the chain minimums) and
// the run set for its analyses, with the project reader's Mantel section.
// Reading the settings file again after the group level would undo them;
// they are put back.
constexpr int checkedCount = 9;

// TaskNumber stands apart because it is a long; the int switches share one array, indexed like
// checkedSwitches.
struct Switches {
    long TaskNumber;
    int values[checkedCount];
};

// The position here is the index into Switches::values. A switch added to the list needs
// checkedCount raised with it; a count larger than the list would leave null member pointers,
// which switches_of() would then dereference.
int settings::*const checkedSwitches[checkedCount] = {
    &settings::ComputeDistanceMatrixAMOVA, &settings::ComputeConventionalFST,
    &settings::IncludeIndividualLevel,     &settings::InferHaplotypeDefinitionFromDistanceMatrix,
    &settings::PrintMinSpannNetworkPop,    &settings::PrintMinSpannNetworkGlob,
    &settings::PrintDistanceMatrix,        &settings::PrintPopDistMat,
    &settings::PrintHaplDistMat,
};

Switches switches_of(const settings& s) {
    Switches w{s.TaskNumber, {}};
    for (int i = 0; i < checkedCount; ++i) w.values[i] = s.*checkedSwitches[i];
    return w;
}

// Gives back, after the file was read again, every switch the run changed.
void put_back(settings& s, const Switches& asRead, const Switches& forRun) {
    // The comparison is with the settings as first read, not with their present values, so a
    // switch the run left alone keeps what the file says. With TaskNumber=33 on haploid data the
    // run works with 1, the file read again brings back 33, and 1 is restored here.
    if (forRun.TaskNumber != asRead.TaskNumber) s.TaskNumber = forRun.TaskNumber;
    for (int i = 0; i < checkedCount; ++i)
        if (forRun.values[i] != asRead.values[i]) s.*checkedSwitches[i] = forRun.values[i];
}

// The section header and, within the samples, the sample name that the
// cleaned lines give last at or before line `number` (1 for the first).
struct RefusalPlace {
    // Each stays empty when the lines give no such name up to the refused one; explain_refusal()
    // then leaves it out.
    std::string section, sample;
};

// Goes through the lines from the top and remembers the latest header and sample name, since a
// refused line seldom carries either itself. Fewer lines than `number` end the search early with
// what was found.
RefusalPlace place_of_line(const std::string& lines, int number) {
    RefusalPlace at;
    std::istringstream in(lines);
    std::string line;
    for (int n = 1; n <= number && std::getline(in, line); ++n) {
        const std::size_t from = line.find_first_not_of(' ');
        if (from == std::string::npos) continue;
        const std::string_view text = std::string_view(line).substr(from);
        if (text.front() == '[') {
            // Takes up to two characters from the first closing bracket on, which keeps
            // "[[Samples]]" whole; after "[Data]" a character too many may come along, and the
            // loop below trims it. Without a closing bracket npos + 2 wraps to 1, only "[" is
            // taken, and the section ends up empty.
            at.section = std::string(text.substr(0, text.find(']', text.find_first_not_of('[')) + 2));
            while (!at.section.empty() && at.section.back() != ']') at.section.pop_back();
            // A new section ends the samples before it; their last name must not be quoted for a
            // line outside them.
            at.sample.clear();
        } else if (has_keyword(text, "SAMPLENAME")) {
            // The name lies between the first two quotes. If there is no opening quote, open + 1
            // wraps to 0 and the second search fails as well; a missing quote on either side gives
            // an empty name.
            const std::size_t open = text.find('"'), close = text.find('"', open + 1);
            at.sample = open == std::string_view::npos || close == std::string_view::npos
                            ? std::string()
                            : std::string(text.substr(open + 1, close - open - 1));
        }
    }
    return at;
}

}  // namespace

// Call this before run(), which blanks resultFileName but goes on using the backup name and the
// project folder set here. The folder is taken from the result name, which shares its path with
// the project.
void Project::build_res_bac_names() {
    my_string stem = settings::input_file;
    stem.remove_extension();
    runSettings.resultFileName = stem + ".htm";
    runSettings.backupFileName = stem + ".bac";
    runSettings.projectDirectory = folder_of(runSettings.resultFileName);
}

void Project::print_error_message() {
    // The name is appended directly, so OmbrelinExeDirectory has to end in a separator unless it
    // is empty. Truncating leaves one "error" line however many runs fail.
    std::ofstream(OmbrelinExeDirectory + "omr_pro.txt", std::ios::trunc) << "error" << std::endl;
}

// The structure goes before the samples because its groups point at them, and the allele database
// goes after the samples and haplotypes that were set up with it. The error stream is detached
// here because it is a local variable of run().
void Project::clean() {
    distMat.reset();
    structure->reset();
    samples->clean();
    haploList.reset();
    alleleDB.destroy();
    E.set_result_stream(nullptr);
}

// Returns 0 so that run() can end with this call. The marker file is left only for an unreadable
// project; the other ends are told by lastRunEnd alone. The result stream is set to null because
// it points at a local variable of run().
int Project::end_failed_run(cleaner& copy, RunEnd why) {
    clean();
    if (why == RunEnd::unreadable) print_error_message();
    copy.rm_clean_files();
    runSettings.resultStream = nullptr;
    lastRunEnd = why;
    return 0;
}

std::string Project::explain_refusal(const cleaner& copy, const std::string& messages) const {
    const Errors::FirstError& first = E.first_error();
    std::string place;
    // A place is given only if the reading stopped before the end. lastLineRead counts lines of
    // the cleaned copy, which is why place_of_line() searches that copy and not the project file.
    if (!readToEnd && lastLineRead > 0) {
        place = "line " + std::to_string(lastLineRead);
        const RefusalPlace at = place_of_line(copy.clean_copy(), lastLineRead);
        if (!at.section.empty()) place += ", " + at.section;
        if (!at.sample.empty()) place += ", sample \"" + at.sample + "\"";
    }
    // A refusal may come without a recorded error, for instance when the cleaning itself fails;
    // the general sentence stands in then.
    std::string text = first.met ? first.text : "the project file cannot be read";
    if (!place.empty()) text += " (" + place + ")";
    std::string out = "ombrecalc: " + text + "\n";
    std::istringstream lines(messages);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t from = line.find_first_not_of(" \t");
        if (from == std::string::npos) continue;
        // The end-of-file check lists every required item; only those
        // missing explain anything. Nor do the progress notes of a matrix
        // read (the time it took would change the message from run to run).
        if (line.size() >= 6 && line.compare(line.size() - 6, 6, " found") == 0) continue;
        const std::string_view note = std::string_view(line).substr(from);
        if (note.rfind("Reading Mantel distance matrix ...", 0) == 0 || note.rfind("done ! (", 0) == 0) continue;
        out += "ombrecalc:   " + line.substr(from) + "\n";
    }
    return out;
}

int Project::read_cleaned(const cleaner& copy) {
    if (copy.get_clean_proj() == nullptr) return newOpen();
    TextViewStream lines(copy.clean_copy());
    return newOpen(lines);
}

// Returns 1 only when the run got to its end. The first two refusals return directly, because no
// stream is attached and no data is loaded yet; the later ones have to undo that through
// end_failed_run().
int Project::run() {
    // Set before the test below, so that a project that is not open does not show the end of an
    // earlier run.
    lastRunEnd = RunEnd::not_run;
    if (!projectOpen) return 0;
    xmlOutput = runSettings.XMLOutput != 0;
    if (!std::ifstream(settings::input_file.c_str())) {
        E.error(ERROR, "Project::run()", 126);
        lastRunEnd = RunEnd::not_opened;
        return 0;
    }
    // Taken before the project is read, so that what its Mantel section sets counts as a change of
    // the run, just like the changes of the checks.
    const Switches asRead = switches_of(runSettings);

    cleaner copy;
    // The same Project may run again: errors, refusal text and counts left from its last run would
    // otherwise be taken for those of this one.
    E.forget_first_error();
    refusal.clear();
    matrixLacks.clear();
    columnsWritten = 0;
    lastLineRead = 0;
    readToEnd = true;
    // Held by pointer so that it can be ended as soon as the reading succeeds; until then its text
    // is what explain_refusal() quotes.
    auto reading = std::make_unique<MessageRecord>();
    // The copy is read from memory: the project keeps its own name, which
    // the batch rows and the selection scan's files carry.
    const bool cleaned = copy.execute(profile.LocusSeparator, settings::input_file.c_str()) != 0;
    runSettings.resultFileName = "";
    runSettings.resultFolder = "";
    runSettings.ldHistoFileName = "";
    profile.run_settings = &runSettings;
    slashes(settings::input_file);
    slashes(runSettings.resultFileName);
    slashes(runSettings.resultFolder);
    slashes(runSettings.backupFileName);
    slashes(runSettings.projectDirectory);

    // The report stream is never opened: nothing of the report reaches a file.
    std::fstream report;
    // The settings and the error reporter both get a pointer to this local stream. Each way out
    // below has to clear both: clean() does it for the errors, and the settings are cleared
    // separately.
    runSettings.resultStream = &report;
    E.set_result_stream(&report);
    // These flags keep the vectors and the conversion to gametes from being made twice in one run.
    // The data is loaded afresh, so both start at 0.
    haploVectorsBuilt = 0;
    phenotypesConverted = 0;
    runSettings.programDirectory = OmbrelinExeDirectory.c_str();
    slashes(runSettings.programDirectory);
    const std::string now = run_time();
    TXmlTag::time = now.c_str();
    // Slots 0 to 5 are cleared; slot 6 holds no file name but the anchor prefix. open_report()
    // uses these names, so they are set before it.
    for (int i = 0; i < 6; ++i) runSettings.reportFileNames[i] = "";
    runSettings.reportFileNames[6] = without_blanks(now);
    open_report();

    profile.initialize();
    // Set once more after initialize(), so that the pointer holds whatever that call does to the
    // profile.
    profile.run_settings = &runSettings;
    show("Opening Project...");
    PopGenetics::globalAllelicDB.destroy();
    // A failed cleaning skips the reading altogether. The refusal text is put together before
    // end_failed_run() empties the project and removes the copy.
    if (!cleaned || !read_cleaned(copy)) {
        refusal = explain_refusal(copy, reading->text());
        return end_failed_run(copy, RunEnd::unreadable);
    }
    reading.reset();
    // Read: only a refused reading quotes the copy's lines.
    copy.rm_clean_files();
    // Without groups the group level would be columns of zeros.
    if (SumStat.doGroupLevel && structure->nbGroups == 0) return end_failed_run(copy, RunEnd::no_structure);

    samples->convert_dna_upper();
    // Each of these objects holds its own copy of the profile, so the separator has to be cleared
    // in each once it is gone from the data; otherwise they would disagree on how a haplotype is
    // divided.
    if ((profile.DataType == DNA || profile.DataType == RFLP) && profile.LocusSeparator != '\0') {
        samples->rm_separators();
        profile.LocusSeparator = '\0';
        haploList.profile.LocusSeparator = '\0';
        distMat.profile.LocusSeparator = '\0';
        structure->profile.LocusSeparator = '\0';
    }
    // The analyses and append_summary_lines() take the kind of data from the settings, so it is
    // copied there now that the file has told it.
    runSettings.dataType = profile.DataType;
    runSettings.genotypicData = profile.GenotypicData;
    runSettings.gameticPhase = profile.GameticPhase;

    const char separator = profile.LocusSeparator;
    if (!make_run_possible()) return end_failed_run(copy, RunEnd::failed_checks);
    // eliminate_redond_haplodef() tells of haplotypes missing from the matrix through matrixLacks,
    // not through the result of make_run_possible(), so this needs its own test.
    if (!matrixLacks.empty()) return end_failed_run(copy, RunEnd::matrix_lacks_haplotypes);
    samples->evaluate_work(runSettings);
    // Comes after the checks, which may themselves turn ComputeConventionalFST on, and before
    // forRun is taken, so that the group level's second reading of the settings cannot bring the
    // individual level back. Unphased genotypes with conventional FST lose the level; without
    // conventional FST they keep it.
    if (!runSettings.genotypicData || (!runSettings.gameticPhase && runSettings.ComputeConventionalFST))
        runSettings.IncludeIndividualLevel = 0;
    const Switches forRun = switches_of(runSettings);

    // A run refused after its levels leaves none of its columns in the lines.
    const std::size_t headerBefore = SumStat.headerLine.size(), statsBefore = SumStat.statsLine.size();
    // The group level comes first, so its "gr_" columns stand before those of the population
    // level. It ends by reading the settings file again, hence put_back() right after it.
    if (SumStat.doGroupLevel) {
        run_group_level(report);
        put_back(runSettings, asRead, forRun);
    }
    if (SumStat.doPopLevel && matrixLacks.empty()) run_population_level(report);

    profile.LocusSeparator = separator;
    // Statistics asked for at a level that gave none of them a column would
    // pass for a run with nothing to say.
    const bool columnless = columnsWritten == 0 && SumStat.selectsKeyword() && (SumStat.doGroupLevel || SumStat.doPopLevel);
    // Missing haplotypes take precedence, as they can be the very reason why no column was
    // written.
    const RunEnd late = !matrixLacks.empty() ? RunEnd::matrix_lacks_haplotypes
                        : columnless         ? RunEnd::no_column
                                             : RunEnd::done;
    if (late != RunEnd::done) {
        // The minimum lets the lines shrink but never pads them, should they now be shorter than
        // before.
        SumStat.headerLine.resize(std::min(headerBefore, SumStat.headerLine.size()));
        SumStat.statsLine.resize(std::min(statsBefore, SumStat.statsLine.size()));
        return end_failed_run(copy, late);
    }
    // The footer is written while the stream is still attached; clean() and the reset below detach
    // it.
    New_print_html_results_footer(true, xmlOutput);
    clean();
    copy.rm_clean_files();
    settings::global_work_to_do = 0;
    // A run stopped by the user still ends as done and keeps its columns; only this message tells
    // the difference.
    show(runSettings.stopRequested ? " WARNING !!! Process stopped by user. The results may be incorrect"
                                   : " Computations are over");
    runSettings.resultStream = nullptr;
    lastRunEnd = RunEnd::done;
    return 1;
}

// Needs resultStream and reportFileNames as run() sets them, since it writes through the stream
// without testing the pointer.
void Project::open_report() {
    my_string projectName = settings::input_file;
    projectName.rm_path();
    New_print_html_frames_output(true);
    {
        std::ofstream script(runSettings.reportFileNames[2].c_str(), std::ios::app);
        TJSOut(script).foldersTree(runSettings.programDirectory, runSettings.programDirectory,
                                   my_string("OMBRELIN RESULTS (") + projectName + ")", runSettings.resultFileName);
    }
    print_js_ombrelin_log_entry(runSettings);
    New_print_html_results_header(xmlOutput);
    *runSettings.resultStream << THeader{"Ombrelin results"};
    print_js_aux_entry(runSettings, 1, "_run", projectName.c_str());
    runSettings.print_pretty_settings(*runSettings.resultStream);
}

// Called once for each level, after its analyses and with atGroupLevel already set. The header is
// left to the first project of a batch, while the statistics are appended for each. The count of
// columns lets run() notice a request that gave none.
void Project::append_summary_lines() {
    const TDataType type = static_cast<TDataType>(runSettings.dataType);
    columnsWritten += SumStat.levelColumns(type);
    if (settings::num_proj_done == 0) SumStat.outputHeader(type);
    SumStat.outputStats(type);
}

// A number of -1 marks a haplotype without an entry in the matrix. The first ten are named and the
// rest counted: 13 lacking give ten names and " and 3 more". With none lacking the text is empty,
// which run() takes as no fault.
void Project::note_matrix_lacks(const Haplo_DB& list) {
    constexpr long named = 10;
    long lacking = 0;
    std::string ids;
    for (long i = 0; i < list.count(); ++i) {
        if (list[i]->number != -1) continue;
        if (++lacking > named) continue;
        if (!ids.empty()) ids += ", ";
        ids += list[i]->id.c_str();
    }
    if (lacking > named) ids += " and " + std::to_string(lacking - named) + " more";
    matrixLacks = ids;
}

// Runs the analyses on one pooled sample per group by putting the pooled data in the place of the
// project's own, then restores samples, structure, profile and conversion flag for the population
// level.
void Project::run_group_level(std::fstream& report) {
    const int convertedBefore = phenotypesConverted;
    // From here until the pooled data moves in, the members samples and structure are null.
    // poolSamplesInGroups() therefore has to work from its arguments.
    std::unique_ptr<Samples> own = std::move(samples);
    std::unique_ptr<Structure> ownStructure = std::move(structure);
    const ProfileSettings ownProfile = profile;

    auto pooled = std::make_unique<Samples>();
    auto flat = std::make_unique<Structure>();
    pooled->totalNbHaplotypes = own->totalNbHaplotypes;
    pooled->profile = own->profile;
    flat->profile = ownStructure->profile;
    poolSamplesInGroups(*own, *ownStructure, *pooled, *flat);
    pooled->isPooled = true;
    samples = std::move(pooled);
    structure = std::move(flat);
    SumStat.atGroupLevel = true;
    runSettings.current_samples = samples.get();

    run_level_analyses(report);
    append_summary_lines();

    // The flat structure points into the pooled samples: it goes first.
    structure = std::move(ownStructure);
    // The pooled samples are kept until the settings have been read again, because current_samples
    // still points at them.
    std::unique_ptr<Samples> pooledDone = std::move(samples);
    samples = std::move(own);
    profile = ownProfile;
    profile.run_settings = &runSettings;
    // Undoes what the group level did to the settings, along with adjustments of the checks that
    // Switches does not hold: a chain length of 100 in the file, raised to 1000 for the group
    // level, is 100 again at the population level.
    runSettings.read_settings(runSettings.settingsFileName);
    pooledDone.reset();
    runSettings.current_samples = samples.get();
    // Pooling genotypes sets this flag for the pooled copy; the project's own samples are still in
    // the state they had before.
    phenotypesConverted = convertedBefore;
}

// Sets the same state the group level sets, with the project's own samples: the flags and
// current_samples must be right before the analyses start. The summary lines come last, after the
// scan for selected loci.
void Project::run_population_level(std::fstream& report) {
    samples->isPooled = false;
    runSettings.current_samples = samples.get();
    SumStat.atGroupLevel = false;
    haploVectorsBuilt = 0;
    run_level_analyses(report);
    if (runSettings.DetectSelectedLoci) detectSelectedLociFromFSTHetComparison(runSettings.UseHierarchicalIslandModel != 0);
    append_summary_lines();
}

void Project::run_level_analyses(std::fstream& report) {
    // A level outputs only the fixation indices its own analyses compute.
    SumStat.doFIS = SumStat.doFST = SumStat.doFCT = SumStat.doFSC = SumStat.doFIT = false;
    if (runSettings.TaskNumber & assignmentBit) {
        // Phased genotypes are assigned as if unphased. The phase is kept in the settings and in
        // the samples' profile, so both are cleared and both restored, or the analyses below would
        // work on the wrong kind of data.
        const int phase = runSettings.gameticPhase;
        if (runSettings.genotypicData && phase) {
            runSettings.gameticPhase = 0;
            samples->profile.GameticPhase = 0;
        }
        IndLikelihood(1e-10, runSettings, *samples).run();
        runSettings.gameticPhase = phase;
        samples->profile.GameticPhase = phase;
    }
    PopGenetics::globalSubstPolymSites.Flush();
    // The pooled allele counts (tot_H, tot_K of unphased data) are each
    // level's own: the group level's would otherwise count every gene copy
    // a second time at the population level.
    PopGenetics::globalAllelicDB.destroy();
    samples->compute_stuff(runSettings);
    // One call serves all four tasks, so it is made once however many of their bits are set.
    if (runSettings.TaskNumber & (amovaBit | pairwiseBit | exactTestBit | mantelBit)) GenStructCalculations(&report);
}

// Fits the settings to the data. A task the data cannot support is mostly dropped without a word;
// 0 is returned when there is no sample, the data fails its check, phased recessive data meets an
// exact test or distance analysis, or the AMOVA permutations do not fit.
int Project::make_run_possible() {
    settings& s = runSettings;
    Samples& collection = *samples;
    const bool genotypicCollection = collection.profile.GenotypicData != 0;
    const bool haplotypicProject = profile.GenotypicData == 0;
    const char separator = profile.LocusSeparator;
    auto remove_bit = [&](long bit) { s.TaskNumber &= ~bit; };

    if (haplotypicProject && (s.TaskNumber & hardyWeinbergBit)) remove_bit(hardyWeinbergBit);
    s.alleleDatabase = &alleleDB;
    collection.init_all_pointers(&alleleDB);
    // The next step takes the first sample, so an empty collection has to be refused here.
    if (collection.count() == 0) {
        E.error(ERROR, "Project::make_run_possible()", 123);
        return 0;
    }
    collection[0]->make_all_blanks(separator);
    if (genotypicCollection) collection.build_all_vectors(separator);
    if (haplotypicProject && !haploVectorsBuilt) {
        build_all_vectors(alleleDB);
        haploVectorsBuilt = 1;
    }
    if (!collection.verify_data()) return 0;
    if (!haplotypicProject) {
        // Phased genotypes are always turned into gametes. Unphased ones are only if recessive
        // alleles are not estimated and either task bit 0x1 or 0x2 is set or selected loci are
        // sought: TaskNumber=1 converts, while 1024 alone does not, as 1024 & 3 is 0.
        const bool convert = profile.GameticPhase ||
                             (s.RecessiveAllelesEM == 0 && ((s.TaskNumber & 0x3) || s.DetectSelectedLoci));
        if (convert) {
            if (!phenotypesConverted) {
                collection.phen_to_gam(&haploList, &profile, &s);
                phenotypesConverted = 1;
            }
            // Built after the conversion, which works on haploList, so that the vectors cover the
            // haplotypes it leaves there.
            if (!haploVectorsBuilt) {
                build_all_vectors(alleleDB);
                haploVectorsBuilt = 1;
            }
        }
    }
    const bool recessivePhased = genotypicCollection && profile.RecessiveData && profile.GameticPhase;
    if ((s.TaskNumber & exactTestBit) && recessivePhased) {
        E.error(ERROR, "Project::make_run_possible()", 138);
        return 0;
    }
    if ((s.TaskNumber & assignmentBit) && !genotypicCollection) remove_bit(assignmentBit);
    if ((s.TaskNumber & (amovaBit | pairwiseBit)) || (profile.DataType == FREQUENCY && s.EliminateRedondHaplodefs)) {
        if (recessivePhased) {
            E.error(ERROR, "Project::make_run_possible()", 138);
            return 0;
        }
        // Distances have to be computed for conventional FST and also when the project brings no
        // matrix. The switch therefore stays 0 only if the project has its own matrix and
        // conventional FST is not asked for.
        if (s.ComputeConventionalFST)
            s.ComputeDistanceMatrixAMOVA = 1;
        else if (s.ComputeDistanceMatrixAMOVA == 0 && distMat.size == 0)
            s.ComputeDistanceMatrixAMOVA = 1;
        bool vectors = true;
        // For frequency data, computing distances goes together with conventional FST. The
        // project's own matrix is used only if it is there and both switches were 0.
        if (profile.DataType == FREQUENCY) {
            if (distMat.size == 0 && s.ComputeConventionalFST == 0) {
                s.ComputeDistanceMatrixAMOVA = 1;
                s.ComputeConventionalFST = 1;
            }
            if (s.ComputeDistanceMatrixAMOVA == 0)
                vectors = false;
            else
                s.ComputeConventionalFST = 1;
        }
        if (vectors && s.ComputeDistanceMatrixAMOVA == 1 && !haploVectorsBuilt && haplotypicProject &&
            profile.DataType != DNA && profile.DataType != RFLP) {
            build_all_vectors(alleleDB);
            haploVectorsBuilt = 1;
        }
    }
    // A structure that cannot carry the analysis drops the task, but permutations that do not fit,
    // tested next, end the whole run.
    if ((s.TaskNumber & amovaBit) && (s.HaplAMOVA || s.LocByLocAMOVA) && !IsAmovaStructure()) remove_bit(amovaBit);
    if ((s.TaskNumber & amovaBit) && !amova_permutations_fit(s.NumPermutationsAMOVA)) return 0;
    // The bound and the replacement differ: 499 becomes 1000, while 500 stays.
    if (s.MarkovChainDememorisationStepsLD < 500) s.MarkovChainDememorisationStepsLD = 1000;
    if (s.MarkovChainDememorisationStepsHW < 500) s.MarkovChainDememorisationStepsHW = 1000;
    if (profile.DataType == FREQUENCY) s.InferHaplotypeDefinitionFromDistanceMatrix = 0;
    if ((s.TaskNumber & hardyWeinbergBit) && s.RecessiveAllelesEM) remove_bit(hardyWeinbergBit);
    if ((s.EliminateRedondHaplodefs || s.InferHaplotypeDefinitionFromDistanceMatrix) &&
        (haplotypicProject || profile.GameticPhase)) {
        eliminate_redond_haplodef();
        // When distances are to be computed, the matrix is emptied so that no older content is
        // mistaken for them.
        if (s.ComputeDistanceMatrixAMOVA) distMat.reset();
    }
    // Together these bits are 384, so TaskNumber=385 becomes 1.
    if (profile.DataType == MICROSAT) remove_bit(0x80 | 0x100);
    // Unless the Mantel matrix is custom, the test needs the pairwise distances, so 0x10000
    // becomes 0x10400.
    if ((s.TaskNumber & mantelBit) && !(s.TaskNumber & pairwiseBit) && !(mantel.y_type == "custom"))
        s.TaskNumber |= pairwiseBit;
    if (!haplotypicProject && !profile.GameticPhase) {
        s.PrintMinSpannNetworkPop = 0;
        s.PrintMinSpannNetworkGlob = 0;
        s.PrintDistanceMatrix = 0;
        s.PrintPopDistMat = 0;
        s.PrintHaplDistMat = 0;
    }
    return 1;
}

// Works in passes: one empty sample per group, then the size check for all groups, then the
// merging, then the single group that holds the results. Nothing is merged before all sizes have
// passed.
void Project::poolSamplesInGroups(Samples& source, Structure& sourceStructure, Samples& pooled, Structure& flat) {
    const int groups = sourceStructure.nbGroups;
    flat.groups.reset(new TGroup[1]);
    flat.groupSizes.reset(new int[1]());
    for (int g = 1; g <= groups; ++g) {
        Population* sample = new_sample_of_type(profile.DataType);
        sample->name = std::string("Group").append(std::to_string(g)).c_str();
        sample->sampleIndex = g - 1;
        sample->profile = source.profile;
        sample->pooledSample = true;
        append_or_end(pooled.pops, sample, "Project::poolSamplesInGroups()");
    }
    // A pooled group is a sample: its gene copies are counted in ints.
    for (int g = 0; g < groups; ++g) {
        // Summed as a double because an int could overflow before the test: two samples of
        // 1500000000 copies give 3000000000, which is refused.
        double copies = 0.0;
        for (long m = 0; m < sourceStructure.groups[g].count(); ++m) copies += sourceStructure.groups[g][m]->sampleSize;
        if (copies > static_cast<double>(INT_MAX))
            throw std::runtime_error("GROUP_LEVEL: group " + std::to_string(g + 1) + " pools " +
                                     std::to_string(static_cast<long long>(copies)) +
                                     " gene copies of its samples, more than the 2147483647 a sample can hold");
    }
    for (int g = 0; g < groups; ++g)
        for (long m = 0; m < sourceStructure.groups[g].count(); ++m) *pooled[g] += *sourceStructure.groups[g][m];
    if (profile.GenotypicData) {
        // Done after the merging, on the pooled samples themselves. The flag set here speaks of
        // them, and run_group_level() puts the old one back.
        pooled.phen_to_gam(&haploList, &profile, &runSettings);
        phenotypesConverted = 1;
    }
    // The flat group holds pointers to the pooled samples, not copies, so it must be emptied
    // before they are.
    for (int g = 0; g < groups; ++g) flat.groups[0].Add(pooled[g]);
    flat.nbGroups = 1;
    flat.name = "Pooled flat structure";
    flat.nbSamplesInGroups = groups;
    flat.groupSizes[0] = groups;
}

// Without frequency data, identical definitions are found by comparing haplotypes; with it, the
// haplotypes are matched to a distance matrix. Returns 0 when that fails, with matrixLacks filled
// if the project's own matrix lacks haplotypes.
int Project::eliminate_redond_haplodef() {
    constexpr const char* where = "Project::eliminate_redond_haplodef()";
    settings& s = runSettings;
    if (profile.DataType != FREQUENCY) {
        // Identical definitions found without a matrix: the project's own
        // matrix is left as it is.
        const int type = profile.DataType;
        const int conventional = s.ComputeConventionalFST;
        // The comparison runs under a borrowed data type and without conventional FST. Both are
        // put back before its result is looked at, so that the early return leaves nothing
        // changed.
        profile.DataType = STANDARD;
        s.ComputeConventionalFST = 0;
        std::unique_ptr<DefinitionIdentity> identity = identify_definitions();
        profile.DataType = type;
        s.ComputeConventionalFST = conventional;
        if (!identity) return 0;
        const long n = haploList.count();
        // Each haplotype is numbered by its place in the list, so that number and the index into
        // classOf agree.
        for (long i = 0; i < n; ++i) haploList[i]->number = static_cast<int>(i);
        std::unique_ptr<int[]> classOf(new (std::nothrow) int[static_cast<std::size_t>(n) + 1]);
        if (!classOf) {
            E.error(MEMORY, " Project::eliminate_redond_haplodef()", 0);
            return 0;
        }
        identity->classes(classOf.get());
        samples->count_haplotype_classes(*identity, &haploList);
        // Eliminating redundant definitions alone only counts the classes; merging needs the
        // switch for inferring haplotypes.
        if (s.InferHaplotypeDefinitionFromDistanceMatrix)
            samples->merge_identical_haplotypes(&haploList, classOf.get());
        return 1;
    }

    std::unique_ptr<DistMat> kept;
    if (s.ComputeDistanceMatrixAMOVA == 0) {
        kept = std::make_unique<DistMat>();
        *kept = distMat;
    }
    const int constantBefore = distMat.matrix.constant_mode();
    // Each return below goes through here, so that the project's own matrix and the constant mode
    // come back as they were. A matrix that is to be computed has no copy to restore.
    auto finish = [&](int result) {
        if (kept) distMat = *kept;
        distMat.matrix.set_constant_mode(constantBefore);
        return result;
    };
    bool matched;
    if (s.ComputeDistanceMatrixAMOVA) {
        distMat.matrix.set_constant_mode(1);
        matched = haploList.associate_with2(distMat) != 0;
    } else {
        distMat.matrix.set_constant_mode(0);
        matched = haploList.associate_with1(distMat) != 0;
    }
    if (!matched) {
        // Only a matrix given by the project can lack haplotypes, so a failed match in constant
        // mode names none.
        if (!s.ComputeDistanceMatrixAMOVA) note_matrix_lacks(haploList);
        E.error(ERROR, where, 135);
        return finish(0);
    }
    // Frequency data merge nothing: the classes are only counted.
    if (!distMat.matrix.constant_mode() && distMat.size != haploList.count()) return finish(0);
    samples->print_out_haplo_cl(runSettings.resultStream, distMat, &haploList);
    return finish(1);
}

}  // namespace ombrecalc
