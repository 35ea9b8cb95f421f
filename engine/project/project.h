#ifndef OMBRECALC_PROJECT_H
#define OMBRECALC_PROJECT_H

#include <fstream>
#include <memory>

#include "comparisons/amova_results.h"
#include "comparisons/mantel.h"
#include "project/allele_db.h"
#include "project/definition_identity.h"
#include "project/dist_mat.h"
#include "project/haplo_db.h"
#include "project/profile_settings.h"
#include "project/samples.h"
#include "project/structure.h"
#include "run/report_writers.h"
#include "run/settings.h"

namespace ombrecalc {

class cleaner;
class PopGenetics;

// One project file in the engine: the data read from it (profile, haplotype
// list, distance matrix, samples, group structure, Mantel section, allele
// database) and the settings of its run.
class Project {
public:
    Project();
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;

    // Reads the project file named by settings::input_file (as it stands,
    // uncleaned) into the data model. 1 when it was read; 0 when it cannot
    // be opened (WARNING 126), a section cannot be read, or a required key
    // is missing at the end (ERROR 203).
    int newOpen();
    // The same from a stream holding the file's lines (the cleaned copy).
    int newOpen(std::istream& in);
    // Where the last read stopped: the number of the last line read, and
    // whether the end of the file was reached.
    int lastLineRead = 0;
    bool readToEnd = false;
    // Every haplotype definition's allele vector against the database, split
    // at the profile's locus separator.
    void build_all_vectors(TAlleleDB& db);

    // One complete run of the project named by settings::input_file with
    // runSettings: cleaning, reading, the checks of the requested analyses,
    // the group level and the population level as SumStat selects them,
    // each appending its summary-statistics lines. 1 when the run went
    // through; 0 while projectOpen is 0, when the project cannot be opened
    // or read ("error" into "omr_pro.txt"), has no group structure while
    // SumStat asks for the group level, or fails the checks. No file of the
    // working folder is deleted.
    int run();
    // From settings::input_file: resultFileName and backupFileName (the path
    // without its extension, with ".htm" and ".bac") and projectDirectory
    // (the folder part of resultFileName, with its closing separator).
    void build_res_bac_names();
    // The checks of the requested analyses against the data, which also
    // prepare the data for them: task bits and switches that do not apply
    // are removed. 0 when the run cannot go on (no sample, ERROR 123; data
    // that fail Samples::verify_data; ERROR 138).
    int make_run_possible();
    // One sample per group of the source structure, named "Group1",
    // "Group2"..., pooling the group's samples, in one group of the flat
    // structure "Pooled flat structure". Pooled and flat are empty on entry.
    void poolSamplesInGroups(Samples& source, Structure& sourceStructure, Samples& pooled, Structure& flat);
    // Classes of identical haplotype definitions (distance 0), counted into
    // Samples::totalNbHaplotypes and, when the definitions were inferred
    // from a distance matrix, merged within each sample. 0 when the list and
    // the matrix cannot be matched.
    int eliminate_redond_haplodef();
    // Empties the project after a run; profile, mantel and amovaResults
    // stay.
    void clean();
    // "error" and a line end into "omr_pro.txt" in the run directory.
    void print_error_message();

    // The structure analyses of a level, as the task bits ask: the distance
    // matrix between haplotypes, the AMOVA with the pairwise comparisons and
    // the Mantel test, the locus-by-locus AMOVA (LocByLocAMOVA), the exact
    // tests of differentiation. Task bits and settings changed for one of
    // them are set back afterwards.
    void GenStructCalculations(std::fstream* report);
    // The AMOVA engine over the collection and structure: the list matched
    // with the matrix (WARNING or ERROR 135 and 0 when they do not match),
    // the samples numbered for the engine (the groups' members first). 0
    // when the structure cannot carry an AMOVA (WARNING 134) and no
    // pairwise comparison is asked for, or when the engine gave up.
    int AMOVA(DistMat& matrix, Haplo_DB& list, Samples& collection, Structure& groups, TAlleleDB& database,
              amova_results* record);
    // The AMOVA of every polymorphic locus on one-locus copies of the
    // samples and the structure, DNA and RFLP with the number of
    // differences, without null-distribution files; each locus record of
    // alleleDB gets Va, Vb, Vc, Vd, VT, FIS, FST, FSC, FCT and FIT (0 for a
    // locus that is not polymorphic, -2 for one without data in a sample).
    // The averages over loci then replace the global indices in SumStat,
    // unless the selection scan is running. distMat, the settings and the
    // current objects are as before afterwards.
    void LocusByLocusAMOVA(std::fstream* report);
    // 1 when the current structure can carry an AMOVA: it has group
    // memberships (WARNING 123 otherwise) and groups (124), and is not made
    // of several groups of one sample each (125).
    int IsAmovaStructure();
    // A distance matrix between the haplotype definitions (of haploList, or
    // of the given list) into distMat; 1 when one was computed.
    // The matrix over haploList also writes "MissDataPerLocus.txt" (the
    // fraction of missing data per locus) when it is not in constant mode
    // and the AMOVA or the pairwise comparisons ask for it, unless the
    // selection scan is running. 0, reported,
    // when the sample of the data type cannot be made (MEMORY 0) or gives
    // no matrix (ERROR 136); distMat is then as it was.
    int calc_dist_matrix(const int& method, const double& gammaA);
    int calc_dist_matrix(Haplo_DB& list, const int& method, const double& gammaA);
    // distMat and its spanning network in the report: nothing in this
    // program.
    void print_distance_matrix();
    // The scan for loci under selection, at the population level: every
    // locus' FST (and, with groups kept, FCT) against a null distribution
    // of single loci simulated under an island model of the observed mean
    // differentiation, as "fdist2_simOut.txt" and "fdist2_ObsOut.txt" and a
    // row of the selection batch file. With "simParamFile.txt" in the
    // project's folder it writes simulated multi-locus projects instead.
    // The project, its settings and its observed samples are as before
    // afterwards.
    void detectSelectedLociFromFSTHetComparison(bool hierarchical);
    // One simulated data set in place of the current samples (the scan's):
    // a genealogy of the observed samples' gene copies under the finite
    // island model of F over numDemes demes, or the hierarchical model of
    // FST and FCT over G groups of D demes placing the structure's groups,
    // mutations at theta / 2, its tips read back into samples whose
    // haplotypes enter haploList, and the current structure pointed at them
    // by name. The number of mutations, or -1 when no genealogy was built.
    long simulateSample(double theta, int numSites, Mut_Type model, double gammaA, double fastRate,
                        double fastFraction, double ratio, int range, double F, Samples* observed,
                        Structure* structure, int numDemes, bool genotypic);
    long simulateSample(double theta, int numSites, Mut_Type model, double gammaA, double fastRate,
                        double fastFraction, double ratio, int range, double FST, double FCT, Samples* observed,
                        Structure* structure, int D, int G, bool genotypic);
    // The two heterozygosities of every locus of alleleDB over the
    // structure's samples (whose per-locus heterozygosities and allele
    // frequencies are computed first): the mean within-sample gene
    // diversity weighted by sample size, and the mean within-group gene
    // diversity of the pooled group frequencies.
    void computeMeanHeterozygosityOverSamplesInStructure(Samples& collection, Structure& groups);

    // The report's frame, into the report stream and the navigation files
    // the settings name (none of them open in this program): the head of
    // the result file in XML or HTML, its foot, and the frameset and tree
    // pages of the report browser.
    void New_print_html_results_header(bool xml);
    void New_print_html_results_footer(bool, bool xml);
    void New_print_html_frames_output(bool);

    // How the last run ended; no_structure: the group level is asked for and
    // the project has no group structure; no_column: the levels gave the
    // selected statistics no column; matrix_lacks_haplotypes: the project's
    // distance matrix, which the structure analyses were to use, has no row
    // for some haplotypes (named in matrixLacks).
    enum class RunEnd {
        done, not_run, not_opened, unreadable, no_structure, failed_checks, no_column, matrix_lacks_haplotypes
    };
    RunEnd lastRunEnd = RunEnd::not_run;
    // After a run that could not read the project: the reader's first error
    // and what it said of it, one line each.
    std::string refusal;
    // The identifiers of the haplotypes that the project's distance matrix
    // lacks, as the last association of list and matrix found them: "h4,
    // h7" (the first ten, then how many more); empty when none is missing.
    std::string matrixLacks;

    ProfileSettings profile;
    Haplo_DB haploList;
    DistMat distMat;
    std::unique_ptr<Samples> samples;
    std::unique_ptr<Structure> structure;
    Mantel mantel;
    TAlleleDB alleleDB;
    // The sample a distance matrix is being computed from; owned while it is.
    std::unique_ptr<Population> workSample;
    int haploVectorsBuilt = 0;
    int phenotypesConverted = 0;
    // Set once a distance matrix has been computed for the data.
    int distMatComputed = 0;
    // 1 when the project may be run.
    int projectOpen = 0;
    settings runSettings;
    amova_results amovaResults;

private:
    int compute_distance_matrix(Haplo_DB& list, const int& method, const double& gammaA, bool projectList);
    // A sample of the project's data type holding every definition of the
    // list, owned by workSample; null (MEMORY reported) without one.
    PopGenetics* make_work_sample(Haplo_DB& list);
    // The identity of the haplotype definitions that the distance-0 entries
    // of the allele-identity matrix of the whole list would give (the data
    // read as standard data), with the side files of that matrix; null
    // (reported) when the list is empty.
    std::unique_ptr<DefinitionIdentity> identify_definitions();
    void write_missing_data_file(const PopGenetics& sample);
    void run_group_level(std::fstream& report);
    void run_population_level(std::fstream& report);
    void run_level_analyses(std::fstream& report);
    // The report's head: browser pages, tree script, result file head and
    // the settings block.
    void open_report();
    void append_summary_lines();
    // Notes in matrixLacks the definitions of the list that the last
    // association with the project's matrix left without a row.
    void note_matrix_lacks(const Haplo_DB& list);
    // Columns the levels of the current run added to the lines.
    long columnsWritten = 0;
    // The end of a run that read the project: emptied, the cleaned copy
    // removed.
    int end_failed_run(cleaner& copy, RunEnd why);
    // Reads the cleaned copy, or the project file itself when none was made.
    int read_cleaned(const cleaner& copy);
    int read_lines(std::istream& in, int& lineCounter);
    std::string explain_refusal(const cleaner& copy, const std::string& messages) const;
};

}  // namespace ombrecalc

#endif
