// How far the standard estimation's posteriors can be trusted for several
// widths of the Dirac peaks (diracPeakWidth) and numbers of retained
// simulations, on linear-Gaussian models whose posterior is known, the
// parameters uniform on [0, 1]:
//
// - "diagonal": ten parameters, ten statistics s = theta / sigma + unit
//   normal noise, each measuring one parameter, sigma 0.28; "informative":
//   the same with sigma 0.05, a posterior small against its prior box;
//   "mixed": s = H theta / sigma + noise with H the reflection
//   I - 2 v v' / v'v, every statistic mixing all ten, sigma 0.28. H being
//   orthogonal, each parameter's exact posterior is a normal of mean
//   sigma (H' s)_i and s.d. sigma truncated to [0, 1].
// - "under": the three statistics of ten parameters of the estimation tests
//   (LinearGaussianModel::unitCube(10)), fewer statistics than parameters.
//   The exact marginals come from 2,000,000 prior draws weighted by the
//   likelihood.
// - "few": "informative" with two parameters, for tables of 100,000 rows and
//   a few dozen retained simulations.
// - "limit": two parameters whose posterior is correlated and lies against
//   the lower limit of the first: s1 = (t1 + t2) / 0.05, s2 = (t1 - t2) / 0.2
//   (+ noise), the true t1 drawn from [0, 0.1] and t2 from [0.1, 0.9]. The
//   exact marginals are integrated on a grid of the box.
//
// Data set 0 is a fixed case (every s_i = (A theta)_i without noise, theta
// the centre of the box, or (0.05, 0.5) for "limit"); the others are drawn
// from the model with their true values, so the true values' coverage is
// measured too. Each setting also gives the medians' root mean square error
// over the data sets (in exact posterior s.d.), the number of retained
// simulations the posterior rests on in effect (from the estimation's log),
// the data sets warned of their posterior (every WARNING that begins "The
// posterior of observed data set"), how many posteriors are off (a median
// more than 0.5 exact s.d. from the exact one, or a 50 % interval holding
// less than 0.35 or more than 0.65 of the exact mass, on some parameter) and
// how those and the right ones were warned, and with randomValidation=N the
// share of the validation's quantiles of true values inside [0.25, 0.75]
// and [0.05, 0.95] (0.50 and 0.90 when the posteriors are right).
//
//   kestrune_dirac_width_bench [rows] [data sets] [report file] [kept counts] [widths]
//                              [diagonal|informative|mixed|under|few|limit] [standardizeStats]
//                              [randomValidation=N]
//
// defaults 1000000 rows, 40 data sets, the report to standard output only,
// kept counts 5000,50000,200000 and widths default,0.001,0.01,0.03,0.1
// (default: 1/kept). Each setting's summary row also goes to standard error
// as soon as it is done.
// Work files go to a folder of this process's own below $KESTRUNE_BENCH_DIR
// (default: the temporary folder), removed at the end, so that several
// processes run side by side. The estimations run one after the other in
// this process (one core).
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "estimation/estimator.h"
#include "sampling/log.h"
#include "sampling/parameters.h"
#include "sampling/number_text.h"
#include "sampling/random_generator.h"
#include "sampling/tokenizer.h"
#include "support/linear_gaussian_model.h"

namespace {

using namespace kestrune;

double normalCdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// A marginal posterior on [0, 1] held as its mass in fine bins.
class Marginal {
public:
    static constexpr int bins = 2000;
    explicit Marginal(std::vector<double> mass) : cumulative(bins + 1, 0.0) {
        double total = 0.0;
        for (double m : mass) total += m;
        double m1 = 0.0, m2 = 0.0;
        for (int k = 0; k < bins; ++k) {
            cumulative[k + 1] = cumulative[k] + mass[k] / total;
            double x = (k + 0.5) / bins;
            m1 += mass[k] / total * x;
            m2 += mass[k] / total * x * x;
        }
        sdValue = std::sqrt(m2 - m1 * m1);
    }
    // A normal of the mean and sigma truncated to [0, 1], bin masses exact.
    static Marginal truncatedNormal(double mean, double sigma) {
        std::vector<double> mass(bins);
        for (int k = 0; k < bins; ++k)
            mass[k] = normalCdf((static_cast<double>(k + 1) / bins - mean) / sigma) -
                      normalCdf((static_cast<double>(k) / bins - mean) / sigma);
        return Marginal(mass);
    }
    double cdf(double x) const {
        if (x <= 0.0) return 0.0;
        if (x >= 1.0) return 1.0;
        double pos = x * bins;
        int k = static_cast<int>(pos);
        return cumulative[k] + (pos - k) * (cumulative[k + 1] - cumulative[k]);
    }
    double quantile(double q) const {
        double lo = 0.0, hi = 1.0;
        for (int i = 0; i < 50; ++i) {
            double mid = 0.5 * (lo + hi);
            (cdf(mid) < q ? lo : hi) = mid;
        }
        return 0.5 * (lo + hi);
    }
    double sd() const { return sdValue; }

private:
    std::vector<double> cumulative;
    double sdValue;
};

// The fields of a line of one of kestrune's output files.
std::vector<std::string_view> fieldsOf(const std::string& line) {
    std::vector<std::string_view> fields;
    TTokenizer words(line, fieldRules::runsOfWhite);
    for (std::string_view word; words.next(word);) fields.push_back(word);
    return fields;
}

// A field of an output file read whole (nan and inf too, as kestrune writes
// them); anything else ends the benchmark naming the file and line.
double numberOf(std::string_view field, const std::filesystem::path& file, int lineNumber) {
    double value;
    if (!readNumber(field, value)) {
        std::fprintf(stderr, "%s: '%.*s' on line %d is no number\n", file.c_str(), static_cast<int>(field.size()),
                     field.data(), lineNumber);
        std::exit(1);
    }
    return value;
}

// The rows of one PosteriorCharacteristics file by label.
std::map<std::string, std::vector<double>> characteristics(const std::filesystem::path& file) {
    std::map<std::string, std::vector<double>> rows;
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    for (int lineNumber = 2; std::getline(in, line); ++lineNumber) {
        const std::vector<std::string_view> fields = fieldsOf(line);
        if (fields.empty()) continue;
        std::vector<double>& row = rows[std::string(fields[0])];
        for (std::size_t f = 1; f < fields.size(); ++f) row.push_back(numberOf(fields[f], file, lineNumber));
    }
    return rows;
}

struct Setting {
    std::string widthText;  // as given to diracPeakWidth, empty for the default
    int kept;
};

struct Result {
    double centredMedian = 0, centredLow = 0, centredHigh = 0;  // parameter t1 of data set 0
    std::vector<double> bias, mass50, mass90, cover50, cover90;  // per parameter
    std::vector<double> squaredError;                            // of the median, per parameter
    std::vector<double> effective;                               // per data set, from the log
    std::set<int> warned;                                        // data sets warned of their posterior
    int offWarned = 0, offUnwarned = 0, rightWarned = 0;         // data sets off or right, and warned or not
    double validation50 = -1, validation90 = -1;                 // shares of validation quantiles
};

// The log's numbers of simulations the posteriors rest on, in data set
// order, and the data sets warned of their posterior.
void readLog(const std::filesystem::path& log, Result& r) {
    std::ifstream in(log);
    std::string line;
    const std::string lead = "   - the posterior rests on ";
    const std::string dataSet = "- performing estimations for observed data set ";
    int current = -1;
    for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
        if (line.rfind(dataSet, 0) == 0) {
            const std::string rest = line.substr(dataSet.size());
            const std::vector<std::string_view> fields = fieldsOf(rest);
            std::string number(fields.empty() ? "" : fields[0]);
            if (!number.empty() && number.back() == ':') number.pop_back();
            current = static_cast<int>(numberOf(number, log, lineNumber));
        }
        if (line.rfind(lead, 0) == 0) {
            const std::string rest = line.substr(lead.size());
            const std::vector<std::string_view> fields = fieldsOf(rest);
            r.effective.push_back(numberOf(fields.empty() ? "" : fields[0], log, lineNumber));
        }
        if (line.rfind("WARNING: The posterior of observed data set ", 0) == 0) r.warned.insert(current);
    }
}

// Shares of the validation's quantiles of true values inside the central
// 50 % and 90 % ranges, over every row and parameter.
void readValidation(const std::filesystem::path& file, int numParams, Result& r) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    long inside50 = 0, inside90 = 0, count = 0;
    for (int lineNumber = 2; std::getline(in, line); ++lineNumber) {
        // The row's number and density, then value, quantile and HPD level
        // per parameter; a nan quantile (a posterior that failed) counts not.
        const std::vector<std::string_view> fields = fieldsOf(line);
        for (std::size_t at = 3; at + 1 < fields.size() && at < 3 + 3 * static_cast<std::size_t>(numParams); at += 3) {
            const double quantile = numberOf(fields[at], file, lineNumber);
            if (!std::isfinite(quantile)) continue;
            inside50 += quantile >= 0.25 && quantile <= 0.75;
            inside90 += quantile >= 0.05 && quantile <= 0.95;
            ++count;
        }
    }
    if (count == 0) return;
    r.validation50 = static_cast<double>(inside50) / count;
    r.validation90 = static_cast<double>(inside90) / count;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// The argument as a whole number from 1 to 1e9, or the end of the run naming
// it.
long wholeArgument(const char* text, const char* what) {
    long long value;
    if (!readInteger(text, value) || value < 1 || value > 1000000000) {
        std::fprintf(stderr, "%s '%s' is no whole number from 1 to 1000000000\n", what, text);
        std::exit(2);
    }
    return static_cast<long>(value);
}

// A folder of this process's own below base, so that processes run side by
// side do not share their work files.
std::filesystem::path ownFolder(const std::filesystem::path& base) {
    std::filesystem::create_directories(base);
    std::string pattern = (base / "kestrune_dirac_width.XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) {
        std::fprintf(stderr, "no work folder could be made below %s\n", base.c_str());
        std::exit(1);
    }
    return std::filesystem::path(name.data());
}

// The model, its observed data sets, their true values and exact marginals.
struct Model {
    std::string kind;
    int q = 10;
    test_support::LinearGaussianModel gaussian;
    std::vector<std::vector<double>> H;  // of the reflections
    std::vector<std::vector<double>> truth, obs;
    std::vector<std::vector<Marginal>> exact;
};

// The diagonal, informative, mixed and few models: s = H theta / sigma.
void reflectionModel(Model& m, double sigma, bool mixed) {
    const int q = m.q;
    double vv = 0.0;
    for (int i = 0; i < q; ++i) vv += (1.0 + i) * (1.0 + i);
    m.H.assign(q, std::vector<double>(q, 0.0));
    for (int i = 0; i < q; ++i)
        for (int j = 0; j < q; ++j) m.H[i][j] = (i == j ? 1.0 : 0.0) - (mixed ? 2.0 * (1.0 + i) * (1.0 + j) / vv : 0.0);
    for (int i = 0; i < q; ++i) {
        m.gaussian.A.emplace_back(q, 0.0);
        for (int j = 0; j < q; ++j) m.gaussian.A[i][j] = m.H[i][j] / sigma;
    }
}

// The exact posterior of a reflection: normals of mean sigma H' s and s.d.
// sigma, truncated to the box.
void exactOfReflection(Model& m, double sigma) {
    for (const std::vector<double>& s : m.obs) {
        m.exact.emplace_back();
        for (int i = 0; i < m.q; ++i) {
            double mean = 0.0;
            for (int k = 0; k < m.q; ++k) mean += sigma * m.H[k][i] * s[k];
            m.exact.back().push_back(Marginal::truncatedNormal(mean, sigma));
        }
    }
}

// Prior draws weighted by the likelihood, for the under model.
void exactBySampling(Model& m) {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const test_support::LinearGaussianModel& g = m.gaussian;
    for (size_t d = 0; d < m.obs.size(); ++d) {
        std::vector<std::vector<double>> mass(m.q, std::vector<double>(Marginal::bins, 0.0));
        std::mt19937_64 draws(1000 + d);
        std::vector<double> theta(m.q);
        for (int i = 0; i < 2000000; ++i) {
            for (double& t : theta) t = u(draws);
            double form = 0.0;
            for (int k = 0; k < g.numStats(); ++k) {
                double mean = 0.0;
                for (int p = 0; p < m.q; ++p) mean += g.A[k][p] * theta[p];
                double r = m.obs[d][k] / g.scale - mean;
                form += r * r;
            }
            double w = std::exp(-0.5 * form);
            for (int p = 0; p < m.q; ++p) mass[p][static_cast<int>(theta[p] * Marginal::bins)] += w;
        }
        m.exact.emplace_back();
        for (auto& column : mass) m.exact.back().emplace_back(column);
    }
}

// The likelihood integrated over a grid of the box, for two parameters.
void exactOnGrid(Model& m) {
    const int bins = Marginal::bins;
    const test_support::LinearGaussianModel& g = m.gaussian;
    for (const std::vector<double>& s : m.obs) {
        std::vector<double> first(bins, 0.0), second(bins, 0.0);
        for (int a = 0; a < bins; ++a) {
            double t1 = (a + 0.5) / bins;
            for (int b = 0; b < bins; ++b) {
                double t2 = (b + 0.5) / bins;
                double form = 0.0;
                for (int k = 0; k < g.numStats(); ++k) {
                    double r = s[k] / g.scale - g.A[k][0] * t1 - g.A[k][1] * t2;
                    form += r * r;
                }
                double w = std::exp(-0.5 * form);
                first[a] += w;
                second[b] += w;
            }
        }
        m.exact.push_back({Marginal(first), Marginal(second)});
    }
}

Model makeModel(const std::string& kind, int sets) {
    Model m;
    m.kind = kind;
    const bool mixed = kind == "mixed";
    double sigma = kind == "informative" || kind == "few" ? 0.05 : 0.28;
    if (kind == "few" || kind == "limit") m.q = 2;
    if (kind == "under") {
        m.gaussian = test_support::LinearGaussianModel::unitCube(m.q);
    } else if (kind == "limit") {
        m.gaussian.A = {{1.0 / 0.05, 1.0 / 0.05}, {1.0 / 0.2, -1.0 / 0.2}};
    } else {
        reflectionModel(m, sigma, mixed);
    }
    m.gaussian.lo.assign(m.q, 0.0);
    m.gaussian.hi.assign(m.q, 1.0);

    // Data set 0 without noise, then draws from the model. For the
    // reflections s = H (0.5, ..., 0.5) / sigma has exact means 0.5 (H is its
    // own inverse); for "under" the likelihood and the box are symmetric
    // about the centre, so is the posterior.
    std::vector<double> fixed(m.q, 0.5);
    if (kind == "limit") fixed = {0.05, 0.5};
    m.truth.push_back(fixed);
    m.obs.emplace_back(m.gaussian.numStats(), 0.0);
    for (int i = 0; i < m.gaussian.numStats(); ++i)
        for (int j = 0; j < m.q; ++j) m.obs[0][i] += m.gaussian.scale * m.gaussian.A[i][j] * fixed[j];
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int d = 1; d < sets; ++d) {
        std::vector<double> theta;
        for (int p = 0; p < m.q; ++p) theta.push_back(u(rng));
        if (kind == "limit") theta = {0.1 * theta[0], 0.1 + 0.8 * theta[1]};
        m.truth.push_back(theta);
        m.obs.push_back(m.gaussian.replicates(1, theta, 100 + d).at(0));
    }
    if (kind == "under")
        exactBySampling(m);
    else if (kind == "limit")
        exactOnGrid(m);
    else
        exactOfReflection(m, sigma);
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? static_cast<int>(wholeArgument(argv[1], "rows")) : 1000000;
    const int sets = argc > 2 ? static_cast<int>(wholeArgument(argv[2], "data sets")) : 40;
    const char* reportName = argc > 3 ? argv[3] : nullptr;
    const char* base = std::getenv("KESTRUNE_BENCH_DIR");
    const std::filesystem::path dir = ownFolder(base ? base : std::filesystem::temp_directory_path());

    const std::string kind = argc > 6 ? argv[6] : "diagonal";
    const std::set<std::string> kinds = {"diagonal", "informative", "mixed", "under", "few", "limit"};
    if (!kinds.count(kind)) {
        std::fprintf(stderr, "model '%s' is none of diagonal, informative, mixed, under, few and limit\n", kind.c_str());
        return 2;
    }
    bool standardize = false;
    long validations = 0;
    for (int a = 7; a < argc; ++a) {
        std::string option = argv[a];
        if (option == "standardizeStats") standardize = true;
        if (option.rfind("randomValidation=", 0) == 0) validations = wholeArgument(option.c_str() + 17, "randomValidation");
    }
    Model model = makeModel(kind, sets);
    const int numParams = model.q;
    {
        std::string tableText = model.gaussian.table(rows, 20261227);
        model.gaussian.params.clear();
        model.gaussian.stats.clear();
        std::ofstream(dir / "table.txt") << tableText;
    }
    std::ofstream(dir / "data.obs") << model.gaussian.obsFile(model.obs);

    auto list = [](const char* text) {
        std::vector<std::string> items;
        std::stringstream in(text);
        std::string item;
        while (std::getline(in, item, ',')) items.push_back(item == "default" ? "" : item);
        return items;
    };
    std::vector<Setting> settings;
    for (const std::string& kept : list(argc > 4 ? argv[4] : "5000,50000,200000"))
        for (const std::string& width : list(argc > 5 ? argv[5] : "default,0.001,0.01,0.03,0.1"))
            settings.push_back({width, static_cast<int>(wholeArgument(kept.c_str(), "retained simulations"))});

    auto mean = [](const std::vector<double>& v) {
        double sum = 0;
        for (double x : v) sum += x;
        return sum / v.size();
    };
    auto worst = [](const std::vector<double>& v) {
        double w = 0;
        for (double x : v)
            if (std::fabs(x) > std::fabs(w)) w = x;
        return w;
    };
    auto summaryRow = [&](const Setting& s, const Result& r) {
        std::string width = s.widthText.empty() ? "1/kept = " + std::to_string(1.0 / s.kept) : s.widthText;
        width.erase(width.find_last_not_of('0') + 1);
        char row[500];
        std::snprintf(row, sizeof row,
                      "| %s | %d | %.3f [%.3f, %.3f] | %+.2f (%+.2f) | %.2f | %.2f | %.2f | %.2f | %.2f | %.1f (%.1f) | %d "
                      "| %d (%d) | %d |",
                      width.c_str(), s.kept, r.centredMedian, r.centredLow, r.centredHigh, mean(r.bias), worst(r.bias),
                      std::sqrt(mean(r.squaredError)), mean(r.mass50), mean(r.mass90), mean(r.cover50),
                      mean(r.cover90), median(r.effective),
                      r.effective.empty() ? 0.0 : *std::min_element(r.effective.begin(), r.effective.end()),
                      static_cast<int>(r.warned.size()), r.offWarned + r.offUnwarned, r.offWarned, r.rightWarned);
        std::string text = row;
        if (validations > 0) {
            std::snprintf(row, sizeof row, " %.2f | %.2f |", r.validation50, r.validation90);
            text += row;
        }
        return text + "\n";
    };

    std::vector<Result> results;
    for (const Setting& s : settings) {
        std::filesystem::path input = dir / "estimation.input";
        std::ofstream(input) << "estimationType standard\nobsName " << (dir / "data.obs").string() << "\nsimName "
                             << (dir / "table.txt").string() << "\nparams 2-" << numParams + 1
                             << "\nmaxReadSims " << rows << "\nnumRetained " << s.kept << "\n"
                             << (s.widthText.empty() ? "" : "diracPeakWidth " + s.widthText + "\n")
                             << (standardize ? "standardizeStats 1\n" : "")
                             << (validations > 0 ? "randomValidation " + std::to_string(validations) + "\n" : "")
                             << "outputPrefix " << (dir / "run_").string() << "\n";
        {
            // The estimation's log goes to the console: keep it out of the report.
            std::fflush(stdout);
            int saved = dup(1);
            std::FILE* quiet = std::fopen((dir / "estimation.log").c_str(), "w");
            dup2(fileno(quiet), 1);
            TLog log;
            TParameters parameters(input.c_str(), 0, nullptr);
            TRandomGenerator generator(1, true);
            TEstimator estimator(&parameters, &generator, &log);
            estimator.performEstimations();
            std::fflush(stdout);
            dup2(saved, 1);
            close(saved);
            std::fclose(quiet);
        }
        Result r;
        readLog(dir / "estimation.log", r);
        if (validations > 0) readValidation(dir / "run_RandomValidation.txt", numParams, r);
        r.bias.assign(numParams, 0);
        r.squaredError.assign(numParams, 0);
        r.mass50.assign(numParams, 0);
        r.mass90.assign(numParams, 0);
        r.cover50.assign(numParams, 0);
        r.cover90.assign(numParams, 0);
        for (int d = 0; d < sets; ++d) {
            auto c = characteristics(dir / ("run_PosteriorCharacteristics_Obs" + std::to_string(d) + ".txt"));
            bool off = false;
            for (int p = 0; p < numParams; ++p) {
                const Marginal& exactMarginal = model.exact[d][p];
                double median = c.at("median").at(p);
                double lo50 = c.at("quantile_50_lower_bound").at(p), hi50 = c.at("quantile_50_upper_bound").at(p);
                double lo90 = c.at("quantile_90_lower_bound").at(p), hi90 = c.at("quantile_90_upper_bound").at(p);
                double error = (median - exactMarginal.quantile(0.5)) / exactMarginal.sd();
                double mass50 = exactMarginal.cdf(hi50) - exactMarginal.cdf(lo50);
                r.bias[p] += error / sets;
                r.squaredError[p] += error * error / sets;
                r.mass50[p] += mass50 / sets;
                r.mass90[p] += (exactMarginal.cdf(hi90) - exactMarginal.cdf(lo90)) / sets;
                r.cover50[p] += (model.truth[d][p] >= lo50 && model.truth[d][p] <= hi50) / static_cast<double>(sets);
                r.cover90[p] += (model.truth[d][p] >= lo90 && model.truth[d][p] <= hi90) / static_cast<double>(sets);
                off = off || !(std::fabs(error) <= 0.5) || !(mass50 >= 0.35 && mass50 <= 0.65);
                if (d == 0 && p == 0) {
                    r.centredMedian = median;
                    r.centredLow = lo50;
                    r.centredHigh = hi50;
                }
            }
            const bool warned = r.warned.count(d) > 0;
            r.offWarned += off && warned;
            r.offUnwarned += off && !warned;
            r.rightWarned += !off && warned;
        }
        results.push_back(r);
        std::fprintf(stderr, "%s", summaryRow(s, r).c_str());
    }

    std::ostringstream out;
    char line[400];
    const Marginal& first = model.exact[0][0];
    std::snprintf(line, sizeof line,
                  "Model %s%s, table of %d simulations, %d observed data sets (data set 0: t1 exact median %.3f, 50 "
                  "%% interval [%.3f, %.3f])%s.\n\n",
                  kind.c_str(), standardize ? ", standardizeStats 1" : "", rows, sets, first.quantile(0.5),
                  first.quantile(0.25), first.quantile(0.75),
                  validations > 0 ? (", randomValidation " + std::to_string(validations)).c_str() : "");
    out << line;
    out << "| diracPeakWidth | kept | data set 0, t1: median [50 % interval] | bias of the median, mean over "
           "parameters (worst) | error of the median, root mean square | exact mass in the 50 % interval | in the "
           "90 % interval | true value in the 50 % interval | in the 90 % interval | simulations the posterior rests "
           "on: median (least) | data sets warned | off (warned) | right but warned |";
    if (validations > 0) out << " validation quantiles in [0.25, 0.75] | in [0.05, 0.95] |";
    out << "\n|---|---|---|---|---|---|---|---|---|---|---|---|---|" << (validations > 0 ? "---|---|" : "") << "\n";
    for (size_t i = 0; i < settings.size(); ++i) out << summaryRow(settings[i], results[i]);
    out << "\nPer parameter (bias of the median in exact posterior s.d. / exact mass in the 50 % interval / in the "
           "90 % interval):\n\n| diracPeakWidth | kept |";
    for (int p = 1; p <= numParams; ++p) out << " t" << p << " |";
    out << "\n|---|---|";
    for (int p = 0; p < numParams; ++p) out << "---|";
    out << "\n";
    for (size_t i = 0; i < settings.size(); ++i) {
        std::string width = settings[i].widthText.empty() ? "1/kept" : settings[i].widthText;
        out << "| " << width << " | " << settings[i].kept << " |";
        for (int p = 0; p < numParams; ++p) {
            std::snprintf(line, sizeof line, " %+.2f / %.2f / %.2f |", results[i].bias[p], results[i].mass50[p],
                          results[i].mass90[p]);
            out << line;
        }
        out << "\n";
    }
    std::fputs(out.str().c_str(), stdout);
    if (reportName) std::ofstream(reportName) << out.str();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return 0;
}
