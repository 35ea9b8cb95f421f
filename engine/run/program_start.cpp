#include "run/program_start.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <sstream>
#include <stdexcept>

#include "foundation/errors.h"
#include "foundation/file_helpers.h"
#include "run/batch_driver.h"
#include "run/batch_streams.h"
#include "run/process_heap.h"
#include "run/settings.h"
#include "run/sum_stat.h"

namespace ombrecalc {

namespace {

const char* const usage = R"USAGE(
                             OMBRECALC (24.02.10)
                             ==========

  OMBRECALC is a modified version of Ombrelin for computing summary statistics
  listed in the file named "ssdefs.txt", and reporting them in an output file.

  Usage:
     ombrecalc <project file name> <sum. stat. output file>
                <[int] append output file> <[int] write header>
                | run_silent


  The parameter <project file name> needs to be put within quotes if 
  it contains whitepaces

  The parameter <[int] append output file> controls if the output file needs
  to be overwritten (0) or appended (1).
  A value of 0 will reset the output file.
  Default value is 1.

  The parameter <[int] write header> controls if a header with 
  the names of the sum. stats. needs to be written
    Possible values:
      0: no, only computed summary statistics will be output
      1: yes, header and statistics will be output
      2, yes, only header will be output
    Default value is 0.

  run_silent: if present on the command line, ombrecalc will not output
              computation progress in the console

  Examples (replace ombrecalc by your executable version):
    ./ombrecalc_32bit test.omp outSS.txt 0 1
       This will analyse the file 'test.omp' and and write the summary
       statistics in the file outSS.txt, which will be reset, and which will
        beginwith a header line with the names of the summary statistics

    ombrecalc test1.omp outSS.txt 1 0
       This will append summary statistics computed on the file test1.omp
       to the same output file outSS.txt, without writing a header line

    ombrecalc test2.omp outSS.txt 1 1
       This will append summary statistics computed on the file test2.omp
       to the same output file outSS.txt, but this time including a
        header line, with the names of the summary stats

)USAGE";

// A header mode that writes nothing.
constexpr int no_lines = -1;

// Scans every argument for the switch words; false when one asks for the
// usage text (later arguments are not looked at).
bool scan_switches(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        my_string word(argv[i]);
        word.to_upper();
        if (word.contains("RUN_SILENT")) {
            silentOmbrelin = true;
            std::cout << "Running ombrecalc in silent mode ..." << std::endl;
        } else if (word.contains("-HELP")) {
            return false;
        }
    }
    return true;
}

// The output arguments: file name, append flag and header mode.
int read_output_arguments(int argc, char** argv) {
    int mode = 0;
    SumStat.appendToFile = true;
    if (argc >= 3) SumStat.outputFileName = argv[2];
    if (argc >= 4) {
        IntArgument append = int_argument(argv[3]);
        SumStat.appendToFile = !append.fits || append.value != 0;
    }
    if (argc >= 5) {
        IntArgument header = int_argument(argv[4]);
        mode = header.fits ? header.value : no_lines;
    }
    return mode;
}

bool output_file_named() { return !SumStat.outputFileName.is_null(); }

// A file to be rewritten is emptied before any analysis, so that a process
// ending early never leaves the statistics of an earlier run in it.
void empty_output_file() {
    if (output_file_named() && !SumStat.appendToFile) rewrite_file(SumStat.outputFileName.c_str(), "");
}

// Writes the lines; false, with a message, when a named file cannot be
// written.
bool write_output_file(int mode) {
    if (SumStat.writeToFile(mode) || !output_file_named()) return true;
    std::cerr << "ombrecalc: cannot write the summary-statistics file '" << SumStat.outputFileName << "'"
              << std::endl;
    return false;
}

constexpr const char* run_control_name = "omr_run.txt";

[[noreturn]] void fail_to_write(const std::string& name) {
    throw std::runtime_error("cannot write the file '" + name + "' in the working folder");
}

// The statistic definitions: a file that cannot be read, or one that selects
// no column, would give an empty statistics line.
void read_definitions() {
    const std::string name = SumStat.defFileName.c_str();
    if (!readable_file(name)) throw std::runtime_error("cannot read the statistic definitions file '" + name + "'");
    SumStat.readDefSSFile(SumStat.defFileName);
    if (!SumStat.selectsKeyword())
        throw std::runtime_error("the statistic definitions file '" + name + "' names no known statistic");
    if (!SumStat.doPopLevel && !SumStat.doGroupLevel)
        throw std::runtime_error("the statistic definitions file '" + name + "' names neither POP_LEVEL nor GROUP_LEVEL");
    // Whether the data give a column is known only after the run; these
    // never do.
    if (!SumStat.selectsStatistic())
        throw std::runtime_error("no statistic that '" + name +
                                 "' selects has a column: " + SumStat.keywordsWithoutColumn(STANDARD));
}

int run(int argc, char** argv, int& mode) {
    if (argc < 2 || !scan_switches(argc, argv)) {
        showHelp();
        return 0;
    }
    mode = read_output_arguments(argc, argv);
    SumStat.defFileName = "ssdefs.txt";
    // The run-control lines would split such a name into a project line and
    // lines read as switches or further projects.
    if (std::string(argv[1]).find('\n') != std::string::npos)
        throw std::runtime_error("the project file name '" + std::string(argv[1]) +
                                 "' holds a line feed, which the run-control file " + run_control_name +
                                 " cannot hold");
    const std::string runControl = run_control_text(without_current_folder_steps(my_string(argv[1])));
    if (!rewrite_file(run_control_name, runControl)) fail_to_write(run_control_name);
    my_string programPath(argv[0]);
    programPath.convert_to_slash();
    if (!make_ombrelin_ini(programPath)) fail_to_write("ombrelin.ini");
    read_definitions();
    SumStat.sumStatMode = true;
    empty_output_file();
    // The batch runs from the lines written here, not from the file, which
    // another run in the same folder may rewrite before it is read back.
    std::istringstream runLines(runControl);
    int projectsRun = omrestart("", runLines);
    bool written = write_output_file(mode);
    release_batch_state();
    return projectsRun > 0 && written ? 0 : 1;
}

// After an error that ended the run: no line of it reaches the file.
void write_failed_output(int mode) {
    close_all_global_streams();
    SumStat.headerLine.clear();
    SumStat.statsLine.clear();
    write_output_file(mode);
    release_batch_state();
}

}  // namespace

int run_ombrecalc(int argc, char** argv) {
    prepare_process_heap();
    int mode = no_lines;
    try {
        return run(argc, argv, mode);
    } catch (const std::bad_alloc&) {
        std::cerr << "ombrecalc: not enough memory for the run" << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "ombrecalc: " << e.what() << std::endl;
    } catch (...) {
        std::cerr << "ombrecalc: the run ended with an unknown error" << std::endl;
    }
    try {
        write_failed_output(mode);
    } catch (...) {
    }
    return 1;
}

// Leak checks and assertion builds want every structure freed at the end.
#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__)
#define OMBRECALC_FREES_AT_EXIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer) || __has_feature(memory_sanitizer)
#define OMBRECALC_FREES_AT_EXIT 1
#endif
#endif

int finish_ombrecalc(int status) {
#ifndef OMBRECALC_FREES_AT_EXIT
    // Freeing the databases, samples and definitions one by one at the end
    // writes nothing and costs a few percent of a short call: once every
    // output is out, the process can just leave.
    if (any_global_stream_open()) return status;
    E.CloseLog_file();
    std::cout.flush();
    std::clog.flush();
    std::cerr.flush();
    if (!std::cout.good() || !std::clog.good() || !std::cerr.good() || std::fflush(nullptr) != 0) return status;
    std::_Exit(status);
#else
    return status;
#endif
}

void showHelp() { std::cout << usage << std::flush; }

std::string working_folder() {
    std::error_code error;
    std::string folder = std::filesystem::current_path(error).string();
    if (error) return "";
    for (char& c : folder)
        if (c == '\\') c = '/';
    return folder;
}

std::string run_control_text(const my_string& projectPath) {
    return working_folder() + "\nuse_interf_settings\n" + projectPath.c_str() + "\n0\n0\nend\n";
}

bool make_ombrelin_ini(const my_string& programPath) {
    std::string text = "false\ntrue\nfalse\nfalse\nWeb browser\nText editor\n" + std::string(programPath.c_str()) +
                       "\nRcmd\n" + working_folder() + "\n";
    for (int line = 10; line <= 22; ++line) text += "false\n";
    return rewrite_file("ombrelin.ini", text + "\n");
}

my_string without_current_folder_steps(const my_string& path) {
    const std::string p = path.c_str();
    if (p.find("./") == std::string::npos) return path;
    std::string out;
    for (std::size_t i = 0; i < p.size();) {
        if (i > 0 && p[i] == '.' && i + 1 < p.size() && p[i + 1] == '/' && p[i - 1] == '/') {
            i += 2;
            if (i < p.size()) out += p[i++];  // copied without a look
            continue;
        }
        out += p[i++];
    }
    return my_string(out.c_str());
}

IntArgument int_argument(const char* text) {
    double value = std::strtod(text, nullptr);
    if (std::isnan(value) || value <= static_cast<double>(INT_MIN) - 1.0 || value >= static_cast<double>(INT_MAX) + 1.0)
        return {0, false};
    return {static_cast<int>(value), true};
}

}  // namespace ombrecalc
