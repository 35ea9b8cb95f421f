/*
 * Defines the shared splitting rules, each made of two separator sets around a treatment of gaps;
 * complexParameterWords alone pairs two different sets, white with blanksAndTabs.
 */
#include "sampling/tokenizer.h"

namespace kestrune::fieldRules {

const TFieldRule runsOfWhite{TSeparators::white, TGaps::runs, TSeparators::white};
const TFieldRule runsOfBlanksAndTabs{TSeparators::blanksAndTabs, TGaps::runs, TSeparators::blanksAndTabs};
const TFieldRule singleSeparator{TSeparators::white, TGaps::single, TSeparators::white};
const TFieldRule singleSeparatorUntilEmpty{TSeparators::white, TGaps::singleUntilEmpty, TSeparators::white};
const TFieldRule complexParameterWords{TSeparators::white, TGaps::runs, TSeparators::blanksAndTabs};

}  // namespace kestrune::fieldRules
