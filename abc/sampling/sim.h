#ifndef KESTRUNE_SIM_H
#define KESTRUNE_SIM_H

#include <memory>

#include "sampling/data_vector.h"
#include "sampling/input_file_vector.h"
#include "sampling/linear_comb.h"
#include "sampling/log.h"
#include "sampling/my_string.h"
#include "sampling/parameters.h"
#include "sampling/random_generator.h"
#include "sampling/sim_database.h"

namespace kestrune {

// The file that receives standard output and error of every child process;
// closed with the sampler.
class TChildOutputFile {
public:
    TChildOutputFile() = default;
    ~TChildOutputFile();
    TChildOutputFile(const TChildOutputFile&) = delete;
    TChildOutputFile& operator=(const TChildOutputFile&) = delete;

    void open(const my_string& name);
    bool isOpen() const { return descriptor >= 0; }
    int get() const { return descriptor; }

private:
    int descriptor = -1;
};

// Base of the samplers. Construction reads the shared keys, builds the
// simulation-program groups, runs one complete simulation (number -1) so the
// simulated-data file exists and the statistics columns can be matched, then
// builds the statistics and the optional linear combinations.
class TSim {
public:
    TSim(TParameters* gotParameters, TLog* logFile, TRandomGenerator* randomGenerator);
    virtual ~TSim() = default;
    TSim(const TSim&) = delete;
    TSim& operator=(const TSim&) = delete;

    // The sampler's whole run; 1 when complete.
    virtual int runSimulations() { return 0; }

    // Distance between the current simulation and the observed data, over
    // the linear combinations when they are in use.
    double calcDistance();
    void createLinearCombObject();

protected:
    // Reads childOutputName and opens that file for the children's output
    // (the older build has no such key and leaves the children's output
    // alone).
    void openChildOutput();
    // Calibration simulations drawn from the prior, one per row of a new
    // table, which is then written to the calibration file.
    std::unique_ptr<TSimDatabase> performCalibratingSimulations(int numCaliSims);

    my_string outName;
    bool writeSeparateOutputFiles = false;
    bool addDistanceToOutputfile = false;
    TChildOutputFile childOutput;
    std::unique_ptr<TInputFileVector> inputFiles;
    TLog* logFile;
    TRandomGenerator* randomGenerator;
    TParameters* gotParameters;
    std::unique_ptr<TDataVector> myData;
    bool doLinearComb = false;
    bool doBoxCox = false;
    my_string linearCombFileName;
    std::unique_ptr<TLinearComb> myLinearComb;
};

}  // namespace kestrune

#endif
