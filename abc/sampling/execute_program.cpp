/*
 * Keeps the argument vector of a child process and adapts it between runs. The constructors and
 * execute(params, n) rebuild it through setArguments, while execute(passedParam) overwrites a
 * single entry; both then hand over to the virtual execute(), which starts the child.
 */
#include "sampling/execute_program.h"

#include "sampling/exception.h"

namespace kestrune {

TExecuteProgram::TExecuteProgram() : myPassedParamIdentifier(0), outputFileDescriptor(-1), outputfileOpen(false) {}

TExecuteProgram::TExecuteProgram(const my_string& exe) : TExecuteProgram() {
    myExe = exe;
    myPassedParamIdentifier = -1;
    setArguments(nullptr, 0);
}

TExecuteProgram::TExecuteProgram(const my_string& exe, const my_string* params, int n, int passedParamIdentifier)
    : TExecuteProgram() {
    myExe = exe;
    // The shift by one skips entry 0, the path: index 1 of params becomes entry 2, and -1 becomes
    // 0, which execute(passedParam) takes as no position.
    myPassedParamIdentifier = passedParamIdentifier + 1;
    setArguments(params, n);
}

void TExecuteProgram::setArguments(const my_string* params, int n) {
    myParameter.clear();
    myParameter.emplace_back(myExe.c_str());
    for (int i = 0; i < n; ++i) myParameter.emplace_back(params[i].c_str(), static_cast<size_t>(params[i].length()));
}

void TExecuteProgram::setOutputFile(int descriptor) {
    outputFileDescriptor = descriptor;
    outputfileOpen = true;
}

NEWMAT::ColumnVector* TExecuteProgram::getPointerToData() { return nullptr; }

int TExecuteProgram::execute(const my_string& passedParam) {
    // A replaced entry stays in the vector for later runs.
    if (myPassedParamIdentifier > 0 && !passedParam.empty() &&
        myPassedParamIdentifier < static_cast<int>(myParameter.size()))
        myParameter[static_cast<size_t>(myPassedParamIdentifier)] = passedParam.c_str();
    return execute();
}

int TExecuteProgram::execute(const my_string* params, int n) {
    setArguments(params, n);
    return execute();
}

}  // namespace kestrune
