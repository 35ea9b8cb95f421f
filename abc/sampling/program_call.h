#ifndef KESTRUNE_PROGRAM_CALL_H
#define KESTRUNE_PROGRAM_CALL_H

#include <memory>
#include <vector>

#include "sampling/exception.h"
#include "sampling/execute_program.h"
#include "sampling/my_string.h"
#include "sampling/prior.h"

namespace kestrune {

// A parameter value handed to a program as an argument: the "%f" form, with
// as many decimals as it takes to keep at least six significant digits.
my_string parameterArgument(double value);

// The first program of a simulation that ended with a status other than 0,
// or by a signal; empty while none has.
struct TFailedRun {
    my_string role;  // "simulation program", "summary-statistics program"
    my_string program;
    int status = 0;
    bool happened() const { return !role.empty(); }
    // Notes a run's result unless an earlier failure is noted already.
    void note(const char* role, const TExecuteProgram* runner, int result);
};

// The error of a simulation whose results could not be read after a program
// failed: it names that program and how it ended first, then the error.
TException afterFailedRun(const TException& error, const TFailedRun& failed, const my_string& simulation);

// One configured program (simulation program, script or summary-statistics
// program) with its prepared argument list. Arguments are literal texts,
// the simulation number ("SIMNUM") or the current value of a parameter; a
// list with neither of the last two is handed over fixed at every run.
class TProgramCall {
public:
    TProgramCall() = default;
    TProgramCall(const TProgramCall&) = delete;
    TProgramCall& operator=(const TProgramCall&) = delete;

    void addLiteral(const my_string& text);
    void addSimnum(const my_string& text);
    void addParameter(const my_string& text, TPrior* prior);

    bool checkParameters() const { return perRun; }
    const std::vector<my_string>& getValues() const { return values; }

    // An outside program, or a runner built from the prepared list.
    void createRunner(const my_string& program);
    void setRunner(std::unique_ptr<TExecuteProgram> program) { runner = std::move(program); }
    bool isInitialized() const { return runner != nullptr; }
    TExecuteProgram* getRunner() const { return runner.get(); }
    void setOutputFile(int descriptor);

    // Runs the program once; the runner's result.
    int run(int simnum);

private:
    struct Kind {
        bool isSimnum = false;
        TPrior* prior = nullptr;
    };
    std::vector<my_string> values;
    std::vector<Kind> kinds;
    std::vector<my_string> thisRun;
    bool perRun = false;
    std::unique_ptr<TExecuteProgram> runner;
};

}  // namespace kestrune

#endif
