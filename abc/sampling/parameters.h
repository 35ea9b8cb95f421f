#ifndef KESTRUNE_PARAMETERS_H
#define KESTRUNE_PARAMETERS_H

#include <map>

#include "sampling/my_string.h"

namespace kestrune {

// The keys of the input file with the command-line overrides applied. Every
// question marks its key as asked for, so the driver can list the keys that
// nothing read.
class TParameters {
public:
    TParameters(const my_string& fileName, int numOverrides, const my_string* overrides);

    bool parameterExists(const my_string& name);
    my_string getParameter(const my_string& name, bool required = true);
    double getdoubleParameter(const my_string& name, bool required = true);
    my_string getListOfUnusedParameters() const;

private:
    std::map<my_string, my_string> mapParameter;
    std::map<my_string, bool> parameterUsed;
    std::map<my_string, my_string>::iterator curParameter, endParameter;

    void readFile(const my_string& fileName);
    void applyOverride(const my_string& text);
    bool find(const my_string& name);
};

// A number of the input file as a count, truncated toward zero; numbers
// beyond the range of int give its nearest end.
int countFrom(double value);

}  // namespace kestrune

#endif
