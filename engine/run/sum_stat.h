#ifndef OMBRECALC_SUM_STAT_H
#define OMBRECALC_SUM_STAT_H

#include <string>

#include "foundation/data_type.h"
#include "foundation/my_array_as_vector.h"
#include "foundation/my_string.h"

namespace ombrecalc {

// The summary statistics a run must output: which families the statistic
// definitions file selects, the values the analyses store for them, and the
// header and values lines built from both. The one instance is SumStat.
// Producers read and write the members directly.
class TSumStat {
public:
    TSumStat();
    TSumStat(const TSumStat&) = delete;
    TSumStat& operator=(const TSumStat&) = delete;

    // Reads the statistic definitions file: forgets the earlier selection
    // and both lines (the values stay), then applies every line of the file.
    // A file that cannot be opened selects nothing, silently.
    void readDefSSFile(const my_string& fileName);
    // One line of the definitions file: everything from its first number
    // sign on is dropped; each keyword found anywhere in the rest, in any
    // case, switches its flag on. Flags are never switched off here.
    void checkForStat(const my_string& line);
    // Whether the definitions name a statistic keyword at all; the levels
    // are not counted.
    bool selectsKeyword() const;
    // Whether the selection holds a family that can have a column for some
    // data type (the fixation indices through GLOBAL_FSTAT).
    bool selectsStatistic() const;
    // The number of columns the current level's lines get.
    long levelColumns(TDataType type) const;
    // The selected keywords that have no column at the current level, each
    // with the reason ("ALL_GW (MICROSAT data only)"), joined by ", ". A
    // keyword that a longer selected one holds ("SD_K" in "ALLSD_K") is
    // left out.
    std::string keywordsWithoutColumn(TDataType type) const;

    // The column names and the values of the current level, appended to
    // headerLine and statsLine: a tab after each item, the names prefixed
    // "gr_" at the group level, and a line end unless this is the group
    // level and the population level follows. Neither line has a length
    // limit.
    void outputHeader(TDataType type);
    void outputStats(TDataType type);
    // Writes headerLine and statsLine (mode 1), headerLine (2), statsLine (0)
    // or nothing (any other mode) into outputFileName, appended when
    // appendToFile is set and rewritten otherwise; the file is opened whatever
    // the mode. False when it cannot be opened.
    bool writeToFile(int mode);

    my_string outputFileName;
    my_string defFileName;
    std::string headerLine;
    std::string statsLine;
    bool appendToFile = false;
    bool sumStatMode = false;

    // The selection, one flag per statistic family. The five fixation-index
    // flags have no keyword: the AMOVA designs switch them on when
    // doGlobalFstat is set.
    bool doAllK = false, doAllSdK = false, doMeanK = false, doSdK = false, doTotK = false;
    bool doAllH = false, doAllSdH = false, doMeanH = false, doSdH = false, doTotH = false;
    bool doAllS = false, doAllSdS = false, doPrivateS = false, doMeanS = false, doSdS = false, doTotS = false;
    bool doAllTajimaD = false, doAllSdTajimaD = false, doMeanTajimaD = false, doSdTajimaD = false,
         doTotTajimaD = false;
    bool doAllFuFs = false, doAllSdFuFs = false, doMeanFuFs = false, doSdFuFs = false, doTotFuFs = false;
    bool doAllPi = false, doMeanPi = false, doSdPi = false, doTotPi = false;
    bool doAllGW = false, doAllSdGW = false, doMeanGW = false, doSdGW = false, doTotGW = false;
    bool doAllNGW = false, doAllSdNGW = false, doMeanNGW = false, doSdNGW = false;
    bool doAllRange = false, doAllSdRange = false, doMeanRange = false, doSdRange = false, doTotRange = false;
    bool doFIS = false, doFST = false, doFCT = false, doFSC = false, doFIT = false;
    bool doGlobalFstat = false, doGlobalSdFstat = false;
    bool doPairwiseFst = false, doPairwisePi = false, doPairwiseDmuSqr = false;

    // The levels: keywords POP_LEVEL and GROUP_LEVEL; atGroupLevel is set by
    // the project run while it computes the group level.
    bool doPopLevel = false;
    bool doGroupLevel = false;
    bool atGroupLevel = false;

    // The values. Per-sample vectors hold one value per sample of the level;
    // the pairwise vectors a lower triangle row by row: (2,1), (3,1), (3,2)...
    // Each producer empties a vector before refilling it.
    using Values = MY_TArrayAsVector<double>;
    Values allK{0, 10}, allSdK{0, 10};
    double meanK = 0, sdK = 0, totK = 0;
    Values allH{0, 10}, allSdH{0, 10};
    double meanH = 0, sdH = 0, totH = 0;
    Values allS{0, 10}, allSdS{0, 10}, privateS{0, 10};
    double meanS = 0, sdS = 0, totS = 0;
    Values allTajimaD{0, 10}, allSdTajimaD{0, 10};
    double meanTajimaD = 0, sdTajimaD = 0;
    Values allFuFs{0, 10}, allSdFuFs{0, 10};
    double meanFuFs = 0, sdFuFs = 0;
    Values allPi{0, 10};
    double meanPi = 0, sdPi = 0;
    Values allGW{0, 10}, allSdGW{0, 10};
    double meanGW = 0, sdGW = 0, totGW = 0;
    Values allNGW{0, 10}, allSdNGW{0, 10};
    double meanNGW = 0, sdNGW = 0;
    Values allRange{0, 10}, allSdRange{0, 10};
    double meanRange = 0, sdRange = 0, totRange = 0;
    double fis = 0, fst = 0, fct = 0, fsc = 0, fit = 0;
    Values pairwiseFst{0, 20}, pairwisePi{0, 20}, pairwiseDmuSqr{0, 20};

private:
    void endLevelLine(std::string& line) const;
    void recomputeModifiedGarzaWilliamson();
};

extern TSumStat SumStat;

// The dimension of the square matrix whose lower triangle has the given
// number of values: the integer part of (1 + sqrt(8 values + 1)) / 2.
int pairwiseDimension(long values);

}  // namespace ombrecalc

#endif
