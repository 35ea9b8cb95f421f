#include "world/population_source.h"

#include <cstdlib>
#include <fstream>
#include <new>

#include "world/log_file.h"
#include "world/tokeniser.h"

namespace tarnwick {

namespace {

void readSource(std::istream& in, PopulationSource& s) {
    s.name = readPiece(in, Separators::Field, my_string::max_length).c_str();
    readNumber(in, s.initialSize);
    readNumber(in, s.latitude);
    readNumber(in, s.longitude);
    readNumber(in, s.sizeBeforeExpansion);
    readNumber(in, s.bottleneckDuration);
    readNumber(in, s.sizeBeforeBottleneck);
    readNumber(in, s.migrationBeforeExpansion);
    readNumber(in, s.layer);
    readNumber(in, s.expansionTime);
}

void logSource(const PopulationSource& s, int numSources) {
    logFile << "ID: " << s.name << ", Initial density: " << s.initialSize << ", Lat: " << s.latitude
            << ", Long: " << s.longitude << ", Initial size: " << s.initialSize << ", Long: " << s.longitude;
    if (s.sizeBeforeExpansion < 1)
        logFile << ", No resize before the expansion: " << s.sizeBeforeExpansion;
    else
        logFile << ", Source size before the expansion: " << s.sizeBeforeExpansion;
    if (s.sizeBeforeBottleneck < 1)
        logFile << ", No bottleneck: " << s.sizeBeforeBottleneck;
    else
        logFile << ", Duration of the bottleneck: " << s.bottleneckDuration
                << ", Source size before the bottleneck: " << s.sizeBeforeBottleneck;
    if (numSources < 2) {
        logFile << ", Only one source, no migration before the expansion.";
    } else {
        logFile << ", Migration from this source before the expansion:" << s.migrationBeforeExpansion;
        if (NumLayers > 1) logFile << ", Expansion time: " << s.expansionTime << ", Layer: " << s.layer;
    }
    logFile << std::endl;
}

// The message of the first check the source fails, with the name between
// its two parts; false when it passes them all.
bool failsCheck(const PopulationSource& s, int endTime) {
    const char* before = "****ERROR: Population ";
    const char* after = nullptr;
    if (s.initialSize < 1)
        after = " has an initial size of 0 individuals or less!";
    else if (s.sizeBeforeExpansion < 0)
        after = " has a first resize of less than 0 individuals!";
    else if (s.sizeBeforeBottleneck < 0)
        after = " has a second resize of less than 0 individuals!";
    else if (s.layer < 0 || s.layer >= NumLayers)
        after = " has a wrong deme number!";
    // A world simulated for no generation takes its sources of time 0.
    else if (s.expansionTime < 0 || (s.expansionTime >= endTime && s.expansionTime > 0))
        after = " has an expansion time outside the range of the number of generations simulated!";
    else if (s.expansionTime > 0 && s.layer == 0) {
        before = "****ERROR: Expansion time of population in layer 0 (";
        after = ") must be equal to 0!";
    }
    if (after == nullptr) return false;
    logFile << before << s.name << after << std::endl;
    return true;
}

}  // namespace

int PopulationVector::readPopVector(const my_string& fileName, TSettings& settings) {
    std::ifstream in(fileName.c_str(), std::ios::binary);
    if (!in) {
        logFile << "ERROR{PopulationVector::readPopVector}: cannot open the population source file '" << fileName << "'"
                << std::endl;
        return 0;
    }
    int count = 0;
    readNumber(in, count);
    logFile << "The number of population source is " << count << std::endl;
    Pop_vector.reset();
    numSources = 0;
    if (count < 1) return 0;
    Pop_vector.reset(new (std::nothrow) PopulationSource[count]);
    if (!Pop_vector) {
        logFile << "\nUnable to allocate memory for Pop_vector ..." << std::endl;
        std::exit(1);
    }
    numSources = count;

    const int endTime = settings.getintParameter("EndTime", true);
    int firstLayerSources = 0;
    for (int k = 0; k < numSources; ++k) {
        PopulationSource& s = Pop_vector[k];
        readSource(in, s);
        logSource(s, numSources);
        if (failsCheck(s, endTime)) return 0;
        if (s.layer == 0) ++firstLayerSources;
    }
    if (firstLayerSources > 1)
        for (int k = 0; k < numSources; ++k) {
            const PopulationSource& s = Pop_vector[k];
            if (s.sizeBeforeBottleneck > 0 && settings.getintParameter("TauValue", true) < s.bottleneckDuration) {
                logFile << "****ERROR: Duration of the bottleneck is too long compared to the tau value for source "
                        << s.name << std::endl;
                return 0;
            }
        }
    logFile << "Input file has been sucessfully read!" << std::endl;
    return numSources;
}

}  // namespace tarnwick
