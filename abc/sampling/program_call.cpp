#include "sampling/program_call.h"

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
        std::snprintf(scientific, sizeof scientific, "%.5e", value);
        const char* e = std::strchr(scientific, 'e');
        int exponent = e ? std::atoi(e + 1) : 0;
        if (5 - exponent > decimals) decimals = 5 - exponent;
    }
    int n = std::snprintf(nullptr, 0, "%.*f", decimals, value);
    std::string text(static_cast<size_t>(n), '\0');
    std::snprintf(text.data(), text.size() + 1, "%.*f", decimals, value);
    return my_string(text.c_str());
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
