/*
 * Formats arguments, runs one configured program per call and words the error when a failed
 * program leaves no readable results. The add methods append to two parallel vectors; createRunner
 * then decides from perRun whether the runner gets the whole list or run builds a new one each
 * time, so arguments belong before createRunner. A TFailedRun that has noted a run's result feeds
 * afterFailedRun.
 */
#include "sampling/program_call.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace kestrune {

my_string parameterArgument(double value) {
    int decimals = 6;
    // From 0.1 on six decimals keep six digits; smaller values need more.
    if (value != 0.0 && std::fabs(value) < 0.1 && std::isfinite(value)) {
        // The decimal exponent of the value as rounded to six digits.
        char scientific[32];
        // Taking the exponent from the rounded text settles values just under a power of ten:
        // 0.0999999999 prints as 1.00000e-01, so the exponent is -1 and six decimals are enough.
        std::snprintf(scientific, sizeof scientific, "%.5e", value);
        const char* e = std::strchr(scientific, 'e');
        int exponent = e ? std::atoi(e + 1) : 0;
        // For 1.5e-8 the exponent is -8, giving 13 decimals and the text 0.0000000150000.
        if (5 - exponent > decimals) decimals = 5 - exponent;
    }
    // This call only measures, since a value near 1e300 needs over 300 characters.
    int n = std::snprintf(nullptr, 0, "%.*f", decimals, value);
    std::string text(static_cast<size_t>(n), '\0');
    std::snprintf(text.data(), text.size() + 1, "%.*f", decimals, value);
    return my_string(text.c_str());
}

// The role must not be empty, or happened() stays false and a later failure replaces this one.
void TFailedRun::note(const char* what, const TExecuteProgram* runner, int result) {
    if (happened() || result == 0 || !runner) return;
    role = what;
    program = runner->getMyExe();
    status = result;
}

TException afterFailedRun(const TException& error, const TFailedRun& failed, const my_string& simulation) {
    if (!failed.happened()) return error;
    my_string how = failed.status == TExecuteProgram::signalledResult
                        ? my_string("was ended by a signal")
                        : "exited with status " + my_string(failed.status);
    // The reason goes on after the program, which a long path must not push
    // beyond the longest message.
    std::string reason = error.getMessage().c_str();
    // The simulation is named once, before the reason.
    const std::string again = " in " + std::string(simulation.c_str()) + "!";
    // With simulation "sim1", "Cannot open file in sim1!" becomes "Cannot open file!".
    if (reason.size() > again.size() && reason.compare(reason.size() - again.size(), again.size(), again) == 0) {
        reason.resize(reason.size() - again.size());
        reason.push_back('!');
    }
    if (reason.size() > 2000) reason = reason.substr(0, 2000) + "...";
    // A lower-case second letter marks an ordinary word; a reason that starts with several
    // capitals keeps them.
    if (reason.size() > 1 && std::isupper(static_cast<unsigned char>(reason[0])) &&
        std::islower(static_cast<unsigned char>(reason[1])))
        reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    return TException("The " + failed.role + " '" + shownInMessage(failed.program.c_str()) + "' " + how + " in " +
                          simulation + ", and its results could not be read: " + reason.c_str(),
                      error.getIntensity());
}

void TProgramCall::addLiteral(const my_string& text) {
    values.push_back(text);
    kinds.push_back(Kind{});
}

void TProgramCall::addSimnum(const my_string& text) {
    values.push_back(text);
    kinds.push_back(Kind{true, nullptr});
    perRun = true;
}

// The prior is borrowed and must outlive the runs, as run reads its curValue each time. With a
// null prior, run passes the text instead.
void TProgramCall::addParameter(const my_string& text, TPrior* prior) {
    values.push_back(text);
    kinds.push_back(Kind{false, prior});
    perRun = true;
}

void TProgramCall::createRunner(const my_string& program) {
    if (perRun)
        runner = std::make_unique<TExecuteProgram>(program);
    else
        runner = std::make_unique<TExecuteProgram>(program, values.data(), static_cast<int>(values.size()), -1);
}

void TProgramCall::setOutputFile(int descriptor) {
    if (runner) runner->setOutputFile(descriptor);
}

// Without a runner the result is 0, which TFailedRun::note does not count as a failure.
int TProgramCall::run(int simnum) {
    if (!runner) return 0;
    if (!perRun) return runner->execute();
    thisRun.resize(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        if (kinds[i].isSimnum)
            thisRun[i] = my_string(simnum);
        else if (kinds[i].prior)
            thisRun[i] = parameterArgument(kinds[i].prior->curValue);
        else
            thisRun[i] = values[i];
    }
    return runner->execute(thisRun.data(), static_cast<int>(thisRun.size()));
}

}  // namespace kestrune
