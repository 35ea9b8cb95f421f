#ifndef KESTRUNE_OUTPUT_H
#define KESTRUNE_OUTPUT_H

#include <fstream>
#include <memory>
#include <vector>

#include "sampling/data_vector.h"
#include "sampling/input_file_vector.h"
#include "sampling/linear_comb.h"
#include "sampling/my_string.h"

namespace kestrune {

// One sampling output table: "Sim", the parameters, the statistics, the
// optional linear combinations and distance; one line for every recorded
// simulation whose number is a multiple of the table's interval.
class TOutput {
public:
    TOutput(int sampling, const my_string& outName, bool writeDistance, TDataVector* data, TInputFileVector* inputFiles);
    virtual ~TOutput() = default;
    TOutput(const TOutput&) = delete;
    TOutput& operator=(const TOutput&) = delete;

    virtual void writeHeader();
    virtual void writeSimulations(int simnum, double distance);
    void writeHeader(TLinearComb* linearComb);
    void writeSimulations(int simnum, TLinearComb* linearComb, double distance);

    const my_string& getFilename() const { return filename; }

protected:
    // Creates and opens the table under the given name.
    TOutput(int sampling, bool writeDistance, TDataVector* data, TInputFileVector* inputFiles,
            const my_string& filename);
    bool records(int simnum) const { return simnum % sampling == 0; }
    void endLine(double distance);

    int sampling;
    my_string filename;
    std::ofstream myFile;
    bool writeDistance;
    TDataVector* data;
    TInputFileVector* inputFiles;
};

// A table that holds the statistics of one observed-data file only.
class TOutputOneObs : public TOutput {
public:
    TOutputOneObs(int sampling, int obsFileNumber, const my_string& outName, bool writeDistance, TDataVector* data,
                  TInputFileVector* inputFiles);

    void writeHeader() override;
    void writeSimulations(int simnum, double distance) override;

private:
    int obsFileNumber;
};

// The tables of one sampler run: one per sampling interval of a ";"-list,
// or one per interval and observed-data file.
class TOutputVector {
public:
    // samplingKey names the key of the list in errors.
    TOutputVector(const my_string& samplingList, const my_string& outName, TDataVector* data,
                  TInputFileVector* inputFiles, bool writeDistance, bool separateOutputFiles,
                  const my_string& samplingKey);

    void writeHeader();
    void writeHeader(TLinearComb* linearComb);
    void writeSimulations(int simnum, double distance);
    void writeSimulations(int simnum, TLinearComb* linearComb, double distance);
    void writeSimulations(int simnum) { writeSimulations(simnum, 0.0); }
    void writeSimulations(int simnum, TLinearComb* linearComb) { writeSimulations(simnum, linearComb, 0.0); }

    int size() const { return static_cast<int>(vecOutputFiles.size()); }
    const TOutput& table(int i) const { return *vecOutputFiles[static_cast<size_t>(i)]; }

private:
    std::vector<std::unique_ptr<TOutput>> vecOutputFiles;
    bool separateOutputFiles;
};

}  // namespace kestrune

#endif
