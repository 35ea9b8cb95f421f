#ifndef KESTRUNE_SUFF_STAT_BLOCK_H
#define KESTRUNE_SUFF_STAT_BLOCK_H

#include <memory>
#include <vector>

#include "sampling/data_vector.h"
#include "sampling/input_file_vector.h"
#include "sampling/linear_comb.h"
#include "sampling/my_string.h"
#include "sampling/random_generator.h"
#include "sampling/sim_database.h"

namespace kestrune {

// One block of the sufficient-statistics sampler: simple priors that move
// together and are judged only by the linear combinations of one file, with
// the block's own threshold, proposal widths and starting values.
class TSuffStatBlock {
public:
    TSuffStatBlock(const my_string& file, const my_string& priorName);

    // False when the block already holds the name.
    bool add(const my_string& priorName);
    bool checkPriorNameExistence(const my_string& priorName) const;
    std::vector<my_string> getPriorNames() const { return priorNames; }
    const my_string& getLinearCombFile() const { return myLinearCombFile; }

    void createLinearCombObject(const std::vector<my_string>& names, const std::vector<double>& obsValues);
    void setThresholdAndMcmcRanges(TSimDatabase* caliData, TInputFileVector* inputFiles, float thresholdProportion,
                                   float rangeProportion);
    void setStartingValues(TInputFileVector* inputFiles, double u);
    void updatePriorsMcmc(TInputFileVector* inputFiles);

    TLinearComb* getLinearComb() const { return myLinearComb.get(); }
    double getThreshold() const { return myThreshold; }
    int getNumStartingValues() const { return numStartingValues; }
    double getStartingValue(int prior, int row) const {
        return startingValues[static_cast<size_t>(prior)][static_cast<size_t>(row)];
    }

private:
    std::vector<my_string> priorNames;
    std::vector<std::vector<double>> startingValues;
    // Copies of a block share its combinations.
    std::shared_ptr<TLinearComb> myLinearComb;
    my_string myLinearCombFile;
    double myThreshold = 0.0;
    int numPrior = 0;
    int numStartingValues = 0;
    std::vector<int> priorNumbers;
};

// The blocks of a run, read from the blocks file: one line per prior, naming
// the prior and the linear-combination file of its block.
class TSuffStatBlockVector {
public:
    TSuffStatBlockVector(const my_string& fileName, TRandomGenerator* randomGenerator);

    bool add(const my_string& priorName, const my_string& file);
    void createLinearCombObjects(TDataVector* data);
    void setThresholdAndMcmcRanges(TSimDatabase* caliData, TInputFileVector* inputFiles, float thresholdProportion,
                                   float rangeProportion);
    void setStartingValues(TInputFileVector* inputFiles);
    // Chooses a block at random, moves its priors and rewrites the input
    // files.
    void createNewInputFiles(TInputFileVector* inputFiles, int simNum);
    double calculateDistance(TDataVector* data);
    double getThreshold() const { return currentBlockUsed->getThreshold(); }

    int numBlocks() const { return static_cast<int>(suffStatBlocks.size()); }
    const TSuffStatBlock& block(int i) const { return suffStatBlocks[static_cast<size_t>(i)]; }
    int currentBlock() const { return currentBlockIndex; }

private:
    std::vector<TSuffStatBlock> suffStatBlocks;
    TSuffStatBlock* currentBlockUsed = nullptr;
    int currentBlockIndex = -1;
    TRandomGenerator* randomGenerator;

    void readFile(const my_string& fileName);
};

}  // namespace kestrune

#endif
