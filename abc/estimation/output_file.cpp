#include "estimation/output_file.h"

#include "sampling/exception.h"

namespace kestrune {

void openOutputFile(std::ofstream& out, const my_string& name) {
    if (out.is_open()) out.close();
    out.clear();
    out.open(name.c_str(), std::ios::out | std::ios::trunc);
    if (!out.is_open()) throw TException("The output file '" + name + "' could not be created!", _FATAL_ERROR);
}

}  // namespace kestrune
