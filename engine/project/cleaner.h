#ifndef OMBRECALC_CLEANER_H
#define OMBRECALC_CLEANER_H

#include <string>

#include "foundation/my_string.h"

namespace ombrecalc {

// Writes the cleaned copy of a project file that the reader reads: no
// comments, carriage returns or tabs, single blanks between tokens, no
// trailing blanks, and a locus-separator line the reader can handle. The
// copy is kept in memory under the name "tempProj.omp", the name the run's
// rows give the project: no file of the working folder is written, so runs
// sharing a folder never read each other's copy. A folder named after the
// project file with ".res/" is made beside it. External data files are read
// from their own places and never copied.
class cleaner {
public:
    static constexpr const char* copy_name = "tempProj.omp";

    cleaner() = default;
    cleaner(const cleaner&) = delete;
    cleaner& operator=(const cleaner&) = delete;

    // Cleans the project file with the locus separator the project run
    // holds. 1 when the copy was made, or when none is needed because the
    // project is the working folder's own "tempProj.omp" (read as it is),
    // or because the project cannot be opened (the reader then reports it).
    // 0 when a line of max_length characters or more stops the cleaning
    // (ERROR 101): the project cannot be read.
    int execute(char separator, const char* projectPath);
    // The cleaned copy's name; null when no copy was made.
    const char* get_clean_proj() const { return _copy_made ? copy_name : nullptr; }
    // The cleaned copy's lines, each ended by a line end; empty when no copy
    // was made.
    const std::string& clean_copy() const { return _copy; }
    // Forgets the copy this cleaner made and frees its text; the result
    // folder stays.
    void rm_clean_files();

    // The steps of one line: cleaned in place, and a locus-separator line
    // rewritten to WHITESPACE unless it says NONE or the separator is 0.
    int clean_curr_line();
    int line_locus_sep();

    my_string& current_line() { return _line; }
    const my_string& result_folder() const { return _result_folder; }

private:
    int clean_proj_file();

    my_string _project_path;
    my_string _line;
    std::string _cleaned;
    std::string _copy;
    char _separator = ' ';
    my_string _result_folder;
    bool _copy_made = false;
};

}  // namespace ombrecalc

#endif
