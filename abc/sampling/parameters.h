#ifndef KESTRUNE_PARAMETERS_H
#define KESTRUNE_PARAMETERS_H

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "sampling/my_string.h"

namespace kestrune {

// The keys of the input file with the command-line overrides applied. Every
// question marks its key as asked for, so the driver can list the keys that
// nothing read.
//
// Lines are read whole; a name or value longer than a my_string holds is
// refused naming its key, never cut. An override is name=value; one without
// "=" or without a name is refused.
class TParameters {
public:
    TParameters(const my_string& fileName, int numOverrides, const my_string* overrides);
    TParameters(const my_string& fileName, const std::vector<std::string>& overrides);

    bool parameterExists(const my_string& name);
    my_string getParameter(const my_string& name, bool required = true);
    // The whole value as a number (nan and inf included); a value that is
    // not one, or is empty, raises an error naming the key and the value. A
    // missing key that is not required gives 0.
    double getdoubleParameter(const my_string& name, bool required = true);
    // The whole value as an integer from lowest to highest (an integral
    // number such as 1e3 included); anything else raises an error naming the
    // key, the value and the range. A missing key that is not required gives
    // `absent`.
    long long getIntegerParameter(const my_string& name, bool required, long long lowest, long long highest,
                                  long long absent = 0);
    // The same within the range of int.
    int getIntParameter(const my_string& name, bool required, int lowest, int absent = 0);
    // The whole value as a finite number; nan, inf and anything that is no
    // number raise an error naming the key and the value.
    double getFiniteParameter(const my_string& name, bool required = true);
    // A value that begins the names of files: refused when longer than a
    // path can be, for then the names made from it would outgrow a
    // my_string and lose their start.
    my_string getPathPrefixParameter(const my_string& name, bool required = true);
    my_string getListOfUnusedParameters() const;

private:
    my_string inputFileName;
    std::map<my_string, my_string> mapParameter;
    std::map<my_string, bool> parameterUsed;
    std::map<my_string, my_string>::iterator curParameter, endParameter;

    void readFile(const my_string& fileName);
    void readLine(std::string_view line);
    void applyOverride(std::string_view text);
    void store(std::string_view name, std::string_view value, const char* where);
    void finish();
    bool find(const my_string& name);
};

// A number of the input file as a count, truncated toward zero; numbers
// beyond the range of int give its nearest end.
int countFrom(double value);

}  // namespace kestrune

#endif
