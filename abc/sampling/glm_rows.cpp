// The numbers of one row of the built-in simulator's definitions, apart from
// the reader so that a build may split its rows in its own way.
#include "sampling/exception.h"
#include "sampling/glm.h"
#include "sampling/number_text.h"
#include "sampling/tokenizer.h"

namespace kestrune {

std::vector<double> TGLM::rowValues(const std::string& line, int lineNumber, const my_string& fileName) {
    std::vector<double> values;
    TTokenizer fields(line, fieldRules::runsOfBlanksAndTabs);
    for (std::string_view field; fields.next(field);) {
        double value;
        if (!readNumber(field, value))
            throw TException("The value '" + shownInMessage(field) + "' in column " +
                                 my_string(static_cast<int>(values.size()) + 1) + " on line " + my_string(lineNumber) +
                                 " of the file with the definitions of the matrices '" + fileName + "' is not a number!",
                             _FATAL_ERROR);
        values.push_back(value);
    }
    return values;
}

}  // namespace kestrune
