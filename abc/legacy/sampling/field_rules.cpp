// The older build's field rules: its token readers skip every blank, tab and
// carriage return before a field, so wherever kestrune takes one separator
// between fields (and an empty field between two), a run of them is one
// separator and an empty field comes only at the line's end.
#include "sampling/tokenizer.h"

namespace kestrune::fieldRules {

const TFieldRule runsOfWhite{TSeparators::white, TGaps::runs, TSeparators::white};
const TFieldRule runsOfBlanksAndTabs{TSeparators::blanksAndTabs, TGaps::runs, TSeparators::blanksAndTabs};
const TFieldRule singleSeparator{TSeparators::white, TGaps::runs, TSeparators::white};
const TFieldRule singleSeparatorUntilEmpty{TSeparators::white, TGaps::runs, TSeparators::white};
const TFieldRule complexParameterWords{TSeparators::white, TGaps::runs, TSeparators::blanksAndTabs};

}  // namespace kestrune::fieldRules
