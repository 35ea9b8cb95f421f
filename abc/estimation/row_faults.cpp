/*
 * Faults are gathered by their three texts: rows with equal texts share one entry, and each entry
 * becomes one log warning, in the order in which the causes first came up.
 */
#include "estimation/row_faults.h"

namespace kestrune {

namespace {

constexpr std::size_t rowsNamed = 5;

}  // namespace

void TRowFaults::add(long row, const my_string& lead, const my_string& subject, const my_string& predicate) {
    for (Fault& f : faults)
        if (f.lead == lead && f.subject == subject && f.predicate == predicate) {
            ++f.count;
            // The count goes on when the list is full: a sixth row is counted but not named.
            if (f.first.size() < rowsNamed) f.first.push_back(row);
            return;
        }
    faults.push_back({lead, subject, predicate, 1, {row}});
}

void TRowFaults::warn(TLog* log, long rows, const my_string& rowsName, const my_string& file) const {
    for (const Fault& f : faults) {
        my_string numbers = f.count == 1 ? "number " : "numbers ";
        for (std::size_t i = 0; i < f.first.size(); ++i) numbers += (i > 0 ? ", " : "") + my_string(f.first[i]);
        if (f.count > static_cast<long>(f.first.size())) numbers += ", ...";
        log->warning(f.lead + f.subject + " " + my_string(f.count) + " of the " + my_string(rows) + " " + rowsName +
                     " in '" + file + "' (" + numbers + ") " + f.predicate);
    }
}

}  // namespace kestrune
