#ifndef KESTRUNE_ROW_FAULTS_H
#define KESTRUNE_ROW_FAULTS_H

#include <vector>

#include "sampling/log.h"
#include "sampling/my_string.h"

namespace kestrune {

// What left values of the rows of one output file no finite number, or not
// to be trusted, gathered by cause: a validation of thousands of
// simulations gets one warning per cause, saying how many rows and which,
// instead of one per row.
class TRowFaults {
public:
    // A fault of the row numbered `row`. Its warning reads lead, subject, the
    // rows and predicate, the last three joined by blanks.
    void add(long row, const my_string& lead, const my_string& subject, const my_string& predicate);
    bool empty() const { return faults.empty(); }
    // One warning per fault, the rows given as "<count> of the <rows>
    // <rowsName> in '<file>' (numbers <the first five>, ...)".
    void warn(TLog* log, long rows, const my_string& rowsName, const my_string& file) const;

private:
    struct Fault {
        my_string lead, subject, predicate;
        long count = 0;
        std::vector<long> first;
    };
    std::vector<Fault> faults;
};

}  // namespace kestrune

#endif
