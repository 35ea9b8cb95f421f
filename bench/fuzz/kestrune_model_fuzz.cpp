// Any bytes as a model file: priors, rules and complex parameters read, then
// fresh draws, both kinds of MCMC proposal, a PMC vector, densities, template
// tags and the output columns. Each step may refuse; none may crash, hang or
// touch memory it does not own.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <vector>

#include "kestrune_fuzz.h"
#include "sampling/prior_vector.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::kestruneWorkspace();
    std::string path = fuzz::input_file(data, size, "fuzzed.est");
    kestrune::TLog log;
    kestrune::TRandomGenerator generator(5, true);
    fuzz::refusing([&] {
        kestrune::TPriorVector priors(path.c_str(), &log, &generator);
        std::ostringstream out;
        priors.writeHeader(out);
        fuzz::refusing([&] { priors.getNewValues(); });
        priors.saveOldValues();
        for (int i = 0; i < priors.numSimplePrior; ++i) priors.setSimplePriorMCMCStep(i, 0.1);
        fuzz::refusing([&] { priors.getNewValuesMcmc(); });
        for (int i = 0; i < priors.numSimplePrior; ++i) fuzz::refusing([&] { priors.getNewValuesMcmc(i); });
        std::vector<double> vector(static_cast<size_t>(priors.numSimplePrior), 0.5);
        fuzz::refusing([&] { priors.getNewValuesPMC(vector.data()); });
        priors.getPriorDensity();
        priors.getOldPriorDensity();
        priors.getPriorDensity(vector.data());
        priors.resetOldValues();
        priors.writeParameters(out);
        for (kestrune::TSimplePrior* prior : priors.simplePriors) {
            for (const char* mark : {"", "!1!", "#2#", "$0.5$", "%3%", "&", "@1@"})
                fuzz::refusing([&] { priors.writeCurValueToFileFromName(mark + prior->getName(), out); });
        }
    });
    return 0;
}
