#include "samples/allele_size.h"

#include <cstdlib>
#include <string>

namespace ombrecalc {

int allele_size(const my_string& name) {
    const char* c = name.c_str();
    while (*c == ' ' || *c == '\t') ++c;
    // Only the plain decimal forms: sign, digits, point, digits, exponent.
    std::string number;
    const char* p = c;
    if (*p == '+' || *p == '-') number += *p++;
    bool digits = false;
    while (*p >= '0' && *p <= '9') number += *p++, digits = true;
    if (*p == '.') {
        number += *p++;
        while (*p >= '0' && *p <= '9') number += *p++, digits = true;
    }
    if (!digits) return 0;
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-') ++e;
        if (*e >= '0' && *e <= '9') {
            number.append(p, static_cast<std::size_t>(e - p));
            for (p = e; *p >= '0' && *p <= '9'; ++p) number += *p;
        }
    }
    const double value = std::strtod(number.c_str(), nullptr) + 0.5;
    if (!(value > static_cast<double>(INT_MIN) - 1.0 && value < static_cast<double>(INT_MAX) + 1.0)) return INT_MIN;
    return static_cast<int>(value);
}

double allele_size_value(const my_string& name) {
    const char* c = name.c_str();
    while (*c == ' ' || *c == '\t') ++c;
    // Decimal only: a hexadecimal prefix reads as its leading 0.
    const char* digits = c + (*c == '+' || *c == '-' ? 1 : 0);
    if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) return *c == '-' ? -0.0 : 0.0;
    return std::strtod(c, nullptr);
}

}  // namespace ombrecalc
