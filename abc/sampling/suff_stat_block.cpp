/*
 * Groups simple priors into blocks that share one linear-combination file, and proposes and judges
 * moves block by block. The blocks file is read on construction; the combinations must exist
 * before the calibration, which measures its distances with them, and the calibration must come
 * before the starting values, which are taken from the rows it retained. From then on
 * createNewInputFiles picks the block to move, and the distance and threshold are that block's
 * until the next pick.
 */
#include "sampling/suff_stat_block.h"

#include <cmath>
#include <fstream>
#include <string>

#include "sampling/exception.h"
#include "sampling/text_lines.h"
#include "sampling/tokenizer.h"

namespace kestrune {

TSuffStatBlock::TSuffStatBlock(const my_string& file, const my_string& priorName) : myLinearCombFile(file) {
    priorNames.push_back(priorName);
}

bool TSuffStatBlock::add(const my_string& priorName) {
    if (checkPriorNameExistence(priorName)) return false;
    priorNames.push_back(priorName);
    return true;
}

bool TSuffStatBlock::checkPriorNameExistence(const my_string& priorName) const {
    for (const my_string& name : priorNames)
        if (name == priorName) return true;
    return false;
}

void TSuffStatBlock::createLinearCombObject(const std::vector<my_string>& names, const std::vector<double>& obsValues) {
    myLinearComb = std::make_shared<TLinearComb>(myLinearCombFile, names);
    myLinearComb->calcObsLinearComb(obsValues);
}

void TSuffStatBlock::setThresholdAndMcmcRanges(TSimDatabase* caliData, TInputFileVector* inputFiles,
                                               float thresholdProportion, float rangeProportion) {
    numPrior = static_cast<int>(priorNames.size());
    // Emptied first, so that a second calibration keeps the numbers in step with priorNames.
    priorNumbers.clear();
    for (const my_string& name : priorNames) {
        int number = inputFiles->getNumberOfSimplePriorFromName(name);
        if (number < 0)
            throw TException("The prior '" + name + "' requested in in a SuffStatBlock does not exist!!", _FATAL_ERROR);
        priorNumbers.push_back(number);
    }
    // The table serves one block after another, so everything this block needs from it is copied
    // out before the next block computes its distances. The order counts: the threshold follows
    // from these distances, and the retained rows from the threshold.
    caliData->calculateDistances(myLinearComb.get());
    myThreshold = caliData->getThreshold(thresholdProportion);
    caliData->fillArrayOfSimsBelowThreshold();
    numStartingValues = caliData->getNumRetained();
    // The outer index is the prior's place in this block, not its number among the simple priors;
    // the inner one counts retained rows.
    startingValues.assign(static_cast<size_t>(numPrior), {});
    for (int i = 0; i < numPrior; ++i) {
        int prior = priorNumbers[static_cast<size_t>(i)];
        caliData->setMcmcRangesOnePrior(prior, rangeProportion);
        for (int r = 0; r < numStartingValues; ++r)
            startingValues[static_cast<size_t>(i)].push_back(caliData->getPriorValue(caliData->getRetainedRow(r), prior));
    }
}

// One row serves the whole block, so its priors start from values that were simulated together.
// Needs a calibration that retained at least one row.
void TSuffStatBlock::setStartingValues(TInputFileVector* inputFiles, double u) {
    // The small subtraction keeps the row in range even for u = 1: with 3 rows, u = 0.5 gives row
    // 1 and u = 1 gives row 2, not 3.
    int row = static_cast<int>(std::floor((numStartingValues - 1e-6) * u));
    for (int i = 0; i < numPrior; ++i)
        inputFiles->setPriorValue(priorNumbers[static_cast<size_t>(i)], getStartingValue(i, row));
}

void TSuffStatBlock::updatePriorsMcmc(TInputFileVector* inputFiles) {
    for (int number : priorNumbers) inputFiles->getNewValueMcmc(number);
}

TSuffStatBlockVector::TSuffStatBlockVector(const my_string& fileName, TRandomGenerator* randomGenerator)
    : randomGenerator(randomGenerator) {
    readFile(fileName);
}

void TSuffStatBlockVector::readFile(const my_string& fileName) {
    // A stream may open a directory without complaint and then deliver no lines, which would look
    // like a file without blocks.
    refuseDirectory(fileName.c_str());
    std::ifstream file(fileName.c_str());
    if (!file.is_open()) throw TException("The SuffStatFile '" + fileName + "' can not be read!", _FATAL_ERROR);
    std::string line;
    while (readWholeLine(file, line)) {
        // Cut before trimming, so that blanks between the file name and a comment do not count as
        // a further field.
        size_t comment = line.find("//");
        if (comment != std::string::npos) line.erase(comment);
        line = std::string(trimmed(line, TSeparators::white));
        if (line.empty()) continue;
        std::vector<std::string> names = splitFields(line, fieldRules::singleSeparator);
        // A prior without a file would never move.
        if (names.size() != 2 || names[0].empty() || names[1].empty())
            throw TException("The line '" + my_string(line.c_str()) + "' of the SuffStatFile '" + fileName +
                                 "' does not hold a prior name and a file name separated by one blank or tab!",
                             _FATAL_ERROR);
        // The result is ignored: a line given twice changes nothing.
        add(my_string(names[0].c_str()), my_string(names[1].c_str()));
    }
    if (suffStatBlocks.empty())
        throw TException("The SuffStatFile '" + fileName + "' does not define any block!", _FATAL_ERROR);
    // Checked once all lines are read. A prior in two blocks would be moved by both but judged
    // each time by only one file's combinations.
    for (size_t b = 0; b < suffStatBlocks.size(); ++b)
        for (const my_string& name : suffStatBlocks[b].getPriorNames())
            for (size_t other = 0; other < suffStatBlocks.size(); ++other)
                if (other != b && suffStatBlocks[other].checkPriorNameExistence(name))
                    throw TException("The prior name '" + name + "' is listed for several linear combination files in '" +
                                         fileName + "' !",
                                     _FATAL_ERROR);
}

// Blocks are told apart by the file name exactly as written, and are numbered by its first
// appearance.
bool TSuffStatBlockVector::add(const my_string& priorName, const my_string& file) {
    for (TSuffStatBlock& block : suffStatBlocks)
        if (block.getLinearCombFile() == file) return block.add(priorName);
    suffStatBlocks.emplace_back(file, priorName);
    return true;
}

void TSuffStatBlockVector::createLinearCombObjects(TDataVector* data) {
    for (TSuffStatBlock& block : suffStatBlocks)
        block.createLinearCombObject(data->getNamesVector(), data->getObsDataVector());
}

void TSuffStatBlockVector::setThresholdAndMcmcRanges(TSimDatabase* caliData, TInputFileVector* inputFiles,
                                                     float thresholdProportion, float rangeProportion) {
    for (TSuffStatBlock& block : suffStatBlocks)
        block.setThresholdAndMcmcRanges(caliData, inputFiles, thresholdProportion, rangeProportion);
}

void TSuffStatBlockVector::setStartingValues(TInputFileVector* inputFiles) {
    // Each block gets its own draw, so different blocks may start from different rows.
    for (TSuffStatBlock& block : suffStatBlocks) block.setStartingValues(inputFiles, randomGenerator->getRand());
}

void TSuffStatBlockVector::createNewInputFiles(TInputFileVector* inputFiles, int simNum) {
    double u = randomGenerator->getRand();
    // Every block is equally likely, whatever its number of priors: with 2 blocks, u = 0.6 gives
    // 1.2 and so block 1.
    currentBlockIndex = static_cast<int>(std::floor((numBlocks() - 1e-6) * u));
    currentBlockUsed = &suffStatBlocks[static_cast<size_t>(currentBlockIndex)];
    currentBlockUsed->updatePriorsMcmc(inputFiles);
    inputFiles->updateCombinedParameters();
    inputFiles->writeNewInputFiles(simNum);
}

// Needs an earlier createNewInputFiles, as no block is current before it.
double TSuffStatBlockVector::calculateDistance(TDataVector* data) {
    return data->calculateDistance(currentBlockUsed->getLinearComb());
}

}  // namespace kestrune
