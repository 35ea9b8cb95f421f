/*
 * Runs the projects that a run-control stream lists, one after another, on a single Project
 * object. omrestart takes the flags, opens the summary streams, reads the two heading lines and
 * loops over the project lines; run_project prepares and runs one project and says whether the
 * loop may go on. The current paths are globals that the helpers and messages read, so proj_file
 * and set_file must be set before run_project is called.
 */
#include "run/batch_driver.h"

#include <climits>
#include <fstream>
#include <iostream>

#include "foundation/errors.h"
#include "foundation/file_helpers.h"
#include "foundation/number_text.h"
#include "foundation/random_numbers.h"
#include "project/project.h"
#include "run/batch_streams.h"
#include "run/settings.h"
#include "run/sum_stat.h"
#include "samples/pop_genetics.h"

namespace ombrecalc {

std::unique_ptr<Project> PPP;
std::string run_file, set_file, proj_file;

namespace {

void complain(const std::string& what, const std::string& path) {
    std::cerr << "ombrecalc: " << what << " '" << path << "'" << std::endl;
}

// The run directory of line 1, ending with a separator unless empty.
std::string as_directory(std::string line) {
    // An empty line stays empty, so file names are then relative to the working directory; "runs"
    // becomes "runs/", and a line that ends with either kind of slash is kept.
    if (!line.empty() && line.back() != '/' && line.back() != '\\') line += '/';
    return line;
}

void name_project(Project& project) {
    settings::input_file = proj_file.c_str();
    project.build_res_bac_names();
}

// The two switch lines after a project line, where the file still has them,
// each a whole number; false, reported, for one that is not.
bool read_overrides(std::istream& runControl, settings& s) {
    // The order of this table is the order of the lines in the file; the member pointers let one
    // loop store into either field.
    const struct {
        int settings::*field;
        const char* name;
    } switches[] = {{&settings::appendResults, "the appending of the side files"},
                    {&settings::KeepNullDistrib, "KeepNullDistrib"}};
    for (const auto& which : switches) {
        std::string line;
        // The end of the file is no error here: switches not yet read keep the value they had from
        // the settings file, and the project still runs.
        if (!runControl || !std::getline(runControl, line)) return true;
        long long value = 0;
        if (read_whole(trimmed_number(line), INT_MIN, INT_MAX, value) != NumberText::read) {
            std::cerr << "ombrecalc: the run-control file '" << run_file << "' holds '" << line << "' for "
                      << which.name << ", not a whole number" << std::endl;
            return false;
        }
        s.*which.field = static_cast<int>(value);
    }
    return true;
}

// One project of the batch; false when the batch is to end.
bool run_project(std::istream& runControl, Project& project, int& projectsRun) {
    name_project(project);
    my_string logPath;
    if (!create_log_dir(OmbrelinExeDirectory, proj_file, logPath)) {
        complain("cannot open the project file", proj_file);
        return false;
    }
    E.init_log_file(my_string(""), false);
    // A folder in its place opens but reads as empty: every setting would
    // keep its default.
    if (!readable_file(set_file)) {
        complain("cannot open the settings file", set_file);
        return false;
    }
    initialize_ran3(1);
    project.runSettings.read_settings(set_file.c_str());
    // Read after the settings file, so that the two switch lines win over what it says; the names
    // are then built again with the final settings.
    if (!read_overrides(runControl, project.runSettings)) return false;
    name_project(project);
    project.projectOpen = 1;
    // A failed run is reported by its cause and the function still returns true, so the batch goes
    // on with the next project; false is kept for files that cannot be opened and for bad switch
    // lines.
    if (project.run())
        ++projectsRun;
    else if (project.lastRunEnd == Project::RunEnd::unreadable) {
        complain("cannot read the project file", proj_file);
        std::cerr << project.refusal << std::flush;
    }
    else if (project.lastRunEnd == Project::RunEnd::no_structure)
        std::cerr << "ombrecalc: GROUP_LEVEL is selected, but the project file '" << proj_file
                  << "' has no [[Structure]] section" << std::endl;
    else if (project.lastRunEnd == Project::RunEnd::no_column)
        std::cerr << "ombrecalc: no statistic that '" << SumStat.defFileName << "' selects has a column for the project file '"
                  << proj_file << "' (" << data_type_name(project.runSettings.dataType) << " data): "
                  << SumStat.keywordsWithoutColumn(static_cast<TDataType>(project.runSettings.dataType)) << std::endl;
    else if (project.lastRunEnd == Project::RunEnd::matrix_lacks_haplotypes)
        std::cerr << "ombrecalc: the [[DistanceMatrix]] of the project file '" << proj_file
                  << "' has no row for the haplotypes " << project.matrixLacks
                  << ": with ComputeDistanceMatrixAMOVA=0 the analyses take every distance between haplotypes from it"
                  << std::endl;
    else
        std::cerr << "ombrecalc: the project file '" << proj_file << "' fails the checks of the requested analyses"
                  << std::endl;
    return true;
}

}  // namespace

int create_log_dir(const std::string& directory, const std::string& projectPath, my_string&) {
    if (std::ifstream(projectPath)) return 1;
    std::ofstream(directory + "omr_pro.txt", std::ios::trunc) << "error\n";
    return 0;
}

int omrestart(const std::string& directory) {
    std::ifstream runControl(directory + "omr_run.txt");
    return omrestart(directory, runControl);
}

int omrestart(const std::string& directory, std::istream& runControl) {
    PPP = std::make_unique<Project>();
    Project& project = *PPP;
    PopGenetics::globalAllelicDB.destroy();
    OmbrelinExeDirectory = directory;
    read_global_flags(OmbrelinExeDirectory);
    initialize_ombrelin_global_objects();

    proj_file.clear();
    set_file.clear();
    run_file = OmbrelinExeDirectory + "omr_run.txt";
    int projectsRun = 0;
    std::string line;
    if (!runControl || !std::getline(runControl, line)) {
        complain("cannot read the run-control file", run_file);
        // Summary streams may already be open at this point, so this early return has to close
        // them too.
        close_all_global_streams();
        return 0;
    }
    OmbrelinExeDirectory = as_directory(line);
    settings::num_proj_done = 0;
    std::getline(runControl, line);
    if (line == "use_interf_settings") {
        set_file = OmbrelinExeDirectory + "omr_run.oms";
        project.runSettings.settingsFileName = set_file.c_str();
    }
    std::getline(runControl, proj_file);
    // The stream is tested as well as the text, because a getline that fails at the end of the
    // file can leave the previous path in proj_file. A last path without a line end still passes
    // the test and is run.
    while (runControl && proj_file != "end" && proj_file != "END") {
        if (!run_project(runControl, project, projectsRun)) break;
        std::getline(runControl, proj_file);
        E.CloseLog_file();
        // Counts projects whose run failed as well, unlike the return value: two projects of which
        // one fails the checks give 2 here and 1 there.
        ++settings::num_proj_done;
    }
    close_all_global_streams();
    return projectsRun;
}

void release_batch_state() {
    PPP.reset();
    proj_file.clear();
    set_file.clear();
    run_file.clear();
    OmbrelinExeDirectory.clear();
}

}  // namespace ombrecalc
