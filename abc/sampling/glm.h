#ifndef KESTRUNE_GLM_H
#define KESTRUNE_GLM_H

#include <string>
#include <vector>

#include "newmat.h"
#include "sampling/execute_program.h"
#include "sampling/my_string.h"
#include "sampling/random_generator.h"

namespace kestrune {

// The built-in simulator "INTERNALGLM": statistics drawn from a linear model
// of the parameters, s = C P + c0 + e with e multivariate normal (0, Sigma).
// Arguments: the definition file, the statistics file, then one parameter
// value for every column of C.
class TGLM : public TExecuteProgram {
public:
    static constexpr const char* keyword = "INTERNALGLM";

    TGLM(const my_string* arguments, int n, TRandomGenerator* randomGenerator);

    // One run; writes the statistics file until getPointerToData is asked.
    int execute(const my_string* arguments, int n) override;
    using TExecuteProgram::execute;
    NEWMAT::ColumnVector* getPointerToData() override;

    // The statistics file that every run rewrites in place.
    const my_string& getOutputFilename() const { return outputFilename; }
    int getNumStats() const { return numStats; }
    int getNumParams() const { return numParams; }
    const NEWMAT::SymmetricMatrix& getSigma() const { return Sigma; }

private:
    NEWMAT::Matrix C;
    NEWMAT::ColumnVector c0;
    NEWMAT::SymmetricMatrix Sigma;
    NEWMAT::Matrix A;
    NEWMAT::ColumnVector e;
    NEWMAT::ColumnVector P;
    my_string outputFilename;
    int numStats;
    int numParams;
    bool writeOutput;
    TRandomGenerator* randomGenerator;
    NEWMAT::ColumnVector s;

    void readDefinitions(const my_string& fileName);

public:
    // The numbers of one trimmed row of the definitions (line lineNumber of
    // the file), each field a whole number. The older build splits each
    // step at the tab or the blank that comes first in the rest of the row.
    static std::vector<double> rowValues(const std::string& line, int lineNumber, const my_string& fileName);
    void writeStatistics() const;
};

}  // namespace kestrune

#endif
