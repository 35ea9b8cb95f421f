#ifndef KESTRUNE_LINEAR_COMB_H
#define KESTRUNE_LINEAR_COMB_H

#include <ostream>
#include <vector>

#include "sampling/exception.h"
#include "sampling/my_string.h"

namespace kestrune {

// Linear combinations of the run's statistics, defined by a file with one
// line per statistic: name, mean, standard deviation, then one coefficient
// per combination. A statistic enters as (value - mean) / sd.
class TLinearComb {
public:
    TLinearComb(const my_string& linearCombFileName, const std::vector<my_string>& namesInInputFiles);
    virtual ~TLinearComb() = default;
    TLinearComb(const TLinearComb&) = delete;
    TLinearComb& operator=(const TLinearComb&) = delete;

    virtual void readLinearCombFile();
    virtual void calcObsLinearComb(const std::vector<double>& obsData);
    virtual void calcSimDataPCA(const std::vector<double*>& simData);
    virtual void calcSimDataPCA(const double* simData);

    my_string getFirstMissingStat() const;
    double getPCA(int num, const double* stats) const;
    double getPCA(int num, const std::vector<double*>& stats) const;

    void writeHeader(std::ostream& file) const;
    void writeSimPCA(std::ostream& file) const;
    void saveOldValues() { oldSimPCA = simPCA; }
    void resetOldValues() { simPCA = oldSimPCA; }

    int numLinearComb = 0;
    int numStats = 0;
    // Unit variances until a calibration sets them.
    std::vector<double> linearCombVariances;
    std::vector<double> obsPCA;
    std::vector<double> simPCA;
    std::vector<double> oldSimPCA;

protected:
    TLinearComb() = default;

    // One line of the file as read.
    struct Line {
        int number = 0;  // in the file
        my_string name;
        std::vector<double> fixed;  // the numbers before the coefficients
        std::vector<double> coefficients;
    };
    std::vector<Line> readLines(int numFixed, bool checkSd);
    // Rows in the order of the run statistics, from the lines that name one.
    void setUpRows(const std::vector<Line>& lines);
    // Each observed combination must be a finite number, or every distance
    // would be none.
    void refuseObservedCombinationsThatAreNoNumbers(const std::vector<double>& obsData) const;
    TException fileError(const my_string& fault) const;
    virtual void takeFixedFields(const Line& line);

    std::vector<my_string> statNamesVector;
    std::vector<double> mean;
    std::vector<double> sd;
    std::vector<double> obs;
    std::vector<my_string> namesInInputFiles;
    my_string LinearCombFileName;
    std::vector<std::vector<double>> pca;
    std::vector<int> statIsUsed;
    std::vector<int> rowLineNumber;  // row -> its line in the file
    mutable std::vector<double> scratch;
};

// The same with a Box-Cox transformation of every statistic before it enters
// the combinations; a line holds name, max, min, lambda, gm, mean, sd, then
// the coefficients.
class TLinearCombBoxCox : public TLinearComb {
public:
    TLinearCombBoxCox(const my_string& linearCombFileName, const std::vector<my_string>& namesInInputFiles);

    void readLinearCombFile() override;
    void calcObsLinearComb(const std::vector<double>& obsData) override;
    void calcSimDataPCA(const std::vector<double*>& simData) override;
    void calcSimDataPCA(const double* simData) override;

    // The Box-Cox transformation of a value with the parameters of a row; a
    // lambda of 0 is taken as its limit, gm times the logarithm.
    double transform(double value, int row) const;

protected:
    void takeFixedFields(const Line& line) override;

private:
    std::vector<double> lambda;
    std::vector<double> gm;
    std::vector<double> min;
    std::vector<double> max;
};

}  // namespace kestrune

#endif
