/*
 * Opens text output files for the estimation and gives each stream a locale whose number facet
 * clears the sign of a NaN before the standard formatting sees it.
 */
#include "estimation/output_file.h"

#include <cmath>
#include <locale>

#include "sampling/exception.h"

namespace kestrune {

namespace {

class TUnsignedNaN : public std::num_put<char> {
protected:
    iter_type do_put(iter_type out, std::ios_base& str, char fill, double v) const override {
        return std::num_put<char>::do_put(out, str, fill, std::isnan(v) ? std::fabs(v) : v);
    }
    iter_type do_put(iter_type out, std::ios_base& str, char fill, long double v) const override {
        return std::num_put<char>::do_put(out, str, fill, std::isnan(v) ? std::fabs(v) : v);
    }
};

}  // namespace

void openOutputFile(std::ofstream& out, const my_string& name) {
    if (out.is_open()) out.close();
    out.clear();
    // The locale owns the facet and deletes it. TUnsignedNaN inherits the id of num_put, so it
    // takes that facet's place.
    out.imbue(std::locale(out.getloc(), new TUnsignedNaN));
    out.open(name.c_str(), std::ios::out | std::ios::trunc);
    if (!out.is_open()) throw TException("The output file '" + name + "' could not be created!", _FATAL_ERROR);
}

}  // namespace kestrune
