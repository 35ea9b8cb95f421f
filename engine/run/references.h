#ifndef OMBRECALC_REFERENCES_H
#define OMBRECALC_REFERENCES_H

#include <iosfwd>

#include "foundation/my_string.h"

namespace ombrecalc {

// The engine's bibliography: the publications of the methods it computes,
// each under a key that names its method, cited by title, journal or
// publisher, volume, pages and year. An analysis prints the citation of its
// method after its results; building a References writes it, in the
// report's XML or HTML form (xmlOutput).
class References {
public:
    References() = default;
    // "Reference: " and the citation, framed for the report form.
    References(std::ostream& out, const my_string& key);
    // The citation alone, in one of three places of the XML form (layout 0:
    // after a data block, 1: inside a reference block, 2: before a data
    // block; any other layout writes nothing), or as an indented line of the
    // HTML form.
    References(std::ostream& out, const my_string& key, int layout);

    // The citation of the key (exact case), "" for a key not in the table.
    my_string get_reference(const my_string& key) const;

    // The table's size and its entries in order, for whoever lists them.
    static int size();
    static const char* key_at(int i);
    static const char* text_at(int i);
};

}  // namespace ombrecalc

#endif
