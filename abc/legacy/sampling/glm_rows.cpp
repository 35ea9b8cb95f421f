// The older build's rows of the built-in simulator's definitions: each step
// splits the rest of the row at the kind of separator, tab or blank, that
// comes first in it, so a row that mixes them yields merged fields. A merged
// field counts as its leading number, which must be a whole number.
#include "sampling/exception.h"
#include "sampling/glm.h"
#include "sampling/number_text.h"

namespace kestrune {

std::vector<double> TGLM::rowValues(const std::string& line, int lineNumber, const my_string& fileName) {
    std::vector<double> values;
    my_string rest(line.c_str());
    while (!rest.empty()) {
        my_string token = rest.extract_sub_str_before_ws();
        token.trim_blanks();
        if (token.empty()) break;
        std::string_view field(token.c_str(), static_cast<size_t>(token.length()));
        std::string_view leading = field.substr(0, field.find_first_of(" \t"));
        double value;
        if (!readNumber(leading, value))
            throw TException("The value '" + shownInMessage(leading) + "' in column " +
                                 my_string(static_cast<int>(values.size()) + 1) + " on line " + my_string(lineNumber) +
                                 " of the file with the definitions of the matrices '" + fileName + "' is not a number!",
                             _FATAL_ERROR);
        values.push_back(value);
    }
    return values;
}

}  // namespace kestrune
