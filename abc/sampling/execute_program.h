#ifndef KESTRUNE_EXECUTE_PROGRAM_H
#define KESTRUNE_EXECUTE_PROGRAM_H

#include <string>
#include <vector>

#include "newmat.h"
#include "sampling/my_string.h"

namespace kestrune {

// Runs one outside program as a child process and waits for it. The program
// gets an argument vector, never a shell; the path is used as given (a name
// without a slash is taken relative to the working directory).
//
// Result of a run: the child's exit status, or signalledResult when a signal
// ended it. A program that cannot be started at all raises an error naming
// it and the reason.
class TExecuteProgram {
public:
    static constexpr int signalledResult = -100;

    TExecuteProgram();
    explicit TExecuteProgram(const my_string& exe);
    // Fixed arguments: the first n of params. passedParamIdentifier indexes
    // params (so -1 means none) for execute(my_string).
    TExecuteProgram(const my_string& exe, const my_string* params, int n, int passedParamIdentifier);
    virtual ~TExecuteProgram() = default;

    virtual int execute();
    virtual int execute(const my_string& passedParam);
    virtual int execute(const my_string* params, int n);
    // The statistics of the built-in simulator; null for outside programs.
    virtual NEWMAT::ColumnVector* getPointerToData();

    // Standard output and error of every later child go to this descriptor.
    void setOutputFile(int descriptor);
    my_string getMyExe() const { return myExe; }

protected:
    std::vector<std::string> myParameter;  // entry 0 is the path
    int myPassedParamIdentifier;
    my_string myExe;
    int outputFileDescriptor;
    bool outputfileOpen;

private:
    void setArguments(const my_string* params, int n);
    int spawnAndWait();
};

}  // namespace kestrune

#endif
