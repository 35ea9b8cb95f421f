#include "project/cleaner.h"

#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "foundation/errors.h"
#include "foundation/file_helpers.h"
#include "foundation/key_value.h"
#include "foundation/tokeniser.h"

namespace ombrecalc {

namespace {

// The same file under two names.
bool same_file(const char* a, const char* b) {
    std::error_code ignored;
    return std::filesystem::equivalent(a, b, ignored);
}

}  // namespace

int cleaner::execute(char separator, const char* projectPath) {
    _separator = separator;
    _project_path = projectPath == nullptr ? "" : projectPath;
    _copy_made = false;
    if (projectPath == nullptr) return 1;
    return clean_proj_file();
}

int cleaner::clean_proj_file() {
    std::ifstream in(_project_path.c_str());
    if (!in.is_open()) return 1;
    my_string stem = _project_path;
    stem.remove_extension();
    _result_folder = stem + ".res/";
    MY_CreateDirectory(_result_folder.c_str());
    // Writing the copy over the project itself would lose it before it is
    // read: that project is read as it stands.
    if (same_file(_project_path.c_str(), copy_name)) return 1;

    std::error_code unknown;
    const auto size = std::filesystem::file_size(_project_path.c_str(), unknown);
    _copy.clear();
    if (!unknown) _copy.reserve(static_cast<std::size_t>(size) + 2);
    int line_number = 0;
    while (in.good()) {
        if (read_file_line(in, _line) == LineRead::too_long) {
            report_overlong_line("cleaner::clean_proj_file()", _project_path.c_str(), line_number + 1);
            _copy.clear();
            return 0;
        }
        ++line_number;
        clean_curr_line();
        line_locus_sep();
        _copy.append(_line.c_str(), static_cast<std::size_t>(_line.length()));
        _copy += '\n';
    }
    _copy += '\n';
    _copy_made = true;
    return 1;
}

int cleaner::clean_curr_line() {
    clearLineAfterPoundSign(_line);
    single_blanks(std::string_view(_line.c_str(), static_cast<std::size_t>(_line.length())),
                  field_tokens.with(_separator), _cleaned);
    _line = _cleaned.c_str();
    return 1;
}

int cleaner::line_locus_sep() {
    if (_separator != '\0' && has_keyword(_line, "LOCUSSEPARATOR") && !has_keyword(_line, "NONE"))
        _line = "LocusSeparator=WHITESPACE";
    return 1;
}

void cleaner::rm_clean_files() {
    // Its memory goes too: a run keeps the cleaner to its end, and the
    // analyses can use the pages.
    std::string().swap(_copy);
    _copy_made = false;
}

}  // namespace ombrecalc
