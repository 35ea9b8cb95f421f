// How far the standard estimation's posteriors can be trusted for several
// widths of the Dirac peaks (diracPeakWidth) and numbers of retained
// simulations, on a model whose posterior is known exactly: ten parameters
// uniform on [0, 1], ten statistics s_i = theta_i / sigma + unit normal
// noise. Each parameter's exact posterior is then a normal of mean sigma s_i
// and s.d. sigma truncated to [0, 1].
//
// Data set 0 is the centred case (every s_i = 0.5 / sigma: exact median 0.5,
// s.d. 0.23 with sigma 0.28); the others are drawn from the model with their
// true values, so the true values' coverage is measured too.
//
//   kestrune_dirac_width_bench [rows] [data sets] [report file] [kept counts] [widths]
//
// defaults 1000000 rows, 40 data sets, the report to standard output only,
// kept counts 5000,50000,200000 and widths default,0.001,0.01,0.03,0.1
// (default: 1/kept). Each setting's summary row also goes to standard error
// as soon as it is done.
// Work files go to $KESTRUNE_BENCH_DIR (default: the temporary folder). The
// estimations run one after the other in this process (one core).
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "estimation/estimator.h"
#include "sampling/log.h"
#include "sampling/parameters.h"
#include "sampling/random_generator.h"
#include "support/linear_gaussian_model.h"

namespace {

using namespace kestrune;

constexpr int numParams = 10;
constexpr double sigma = 0.28;

double normalCdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// The exact marginal posterior of one parameter: N(mean, sigma) on [0, 1].
struct TruncatedNormal {
    double mean;
    double lowCdf, highCdf;
    explicit TruncatedNormal(double m) : mean(m), lowCdf(normalCdf(-m / sigma)), highCdf(normalCdf((1.0 - m) / sigma)) {}
    double cdf(double x) const {
        if (x <= 0.0) return 0.0;
        if (x >= 1.0) return 1.0;
        return (normalCdf((x - mean) / sigma) - lowCdf) / (highCdf - lowCdf);
    }
    double quantile(double q) const {
        double lo = 0.0, hi = 1.0;
        for (int i = 0; i < 60; ++i) {
            double mid = 0.5 * (lo + hi);
            (cdf(mid) < q ? lo : hi) = mid;
        }
        return 0.5 * (lo + hi);
    }
    double sd() const {
        // on a fine grid: simple and exact enough for a yardstick
        double m1 = 0.0, m2 = 0.0, w = 0.0;
        for (int k = 0; k < 20000; ++k) {
            double x = (k + 0.5) / 20000.0;
            double d = std::exp(-0.5 * (x - mean) * (x - mean) / (sigma * sigma));
            m1 += d * x;
            m2 += d * x * x;
            w += d;
        }
        m1 /= w;
        return std::sqrt(m2 / w - m1 * m1);
    }
};

// The rows of one PosteriorCharacteristics file by label.
std::map<std::string, std::vector<double>> characteristics(const std::filesystem::path& file) {
    std::map<std::string, std::vector<double>> rows;
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string label;
        fields >> label;
        double v;
        while (fields >> v) rows[label].push_back(v);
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
};

}  // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int sets = argc > 2 ? std::atoi(argv[2]) : 40;
    const char* reportName = argc > 3 ? argv[3] : nullptr;
    const char* base = std::getenv("KESTRUNE_BENCH_DIR");
    std::filesystem::path dir = std::filesystem::path(base ? base : std::filesystem::temp_directory_path().c_str()) /
                                "kestrune_dirac_width";
    std::filesystem::create_directories(dir);

    test_support::LinearGaussianModel model;
    for (int i = 0; i < numParams; ++i) {
        model.A.emplace_back(numParams, 0.0);
        model.A[i][i] = 1.0 / sigma;
    }
    model.lo.assign(numParams, 0.0);
    model.hi.assign(numParams, 1.0);
    std::string tableText = model.table(rows, 20261227);
    model.params.clear();
    model.stats.clear();
    std::ofstream(dir / "table.txt") << tableText;
    tableText.clear();
    tableText.shrink_to_fit();

    // Observed data sets: the centred one, then draws from the model.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<std::vector<double>> truth, obs;
    truth.push_back(std::vector<double>(numParams, 0.5));
    obs.push_back(std::vector<double>(numParams, 0.5 / sigma));
    for (int d = 1; d < sets; ++d) {
        std::vector<double> theta;
        for (int p = 0; p < numParams; ++p) theta.push_back(u(rng));
        truth.push_back(theta);
        obs.push_back(model.replicates(1, theta, 100 + d).at(0));
    }
    std::ofstream(dir / "data.obs") << model.obsFile(obs);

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
            settings.push_back({width, std::stoi(kept)});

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
        char row[400];
        std::snprintf(row, sizeof row, "| %s | %d | %.3f [%.3f, %.3f] | %+.2f (%+.2f) | %.2f | %.2f | %.2f | %.2f |\n",
                      width.c_str(), s.kept, r.centredMedian, r.centredLow, r.centredHigh, mean(r.bias), worst(r.bias),
                      mean(r.mass50), mean(r.mass90), mean(r.cover50), mean(r.cover90));
        return std::string(row);
    };

    std::vector<Result> results;
    for (const Setting& s : settings) {
        std::filesystem::path input = dir / "estimation.input";
        std::ofstream(input) << "estimationType standard\nobsName " << (dir / "data.obs").string() << "\nsimName "
                             << (dir / "table.txt").string() << "\nparams 2-11\nmaxReadSims " << rows
                             << "\nnumRetained " << s.kept << "\n"
                             << (s.widthText.empty() ? "" : "diracPeakWidth " + s.widthText + "\n")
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
        r.bias.assign(numParams, 0);
        r.mass50.assign(numParams, 0);
        r.mass90.assign(numParams, 0);
        r.cover50.assign(numParams, 0);
        r.cover90.assign(numParams, 0);
        for (int d = 0; d < sets; ++d) {
            auto c = characteristics(dir / ("run_PosteriorCharacteristics_Obs" + std::to_string(d) + ".txt"));
            for (int p = 0; p < numParams; ++p) {
                TruncatedNormal exact(sigma * obs[d][p]);
                double median = c.at("median").at(p);
                double lo50 = c.at("quantile_50_lower_bound").at(p), hi50 = c.at("quantile_50_upper_bound").at(p);
                double lo90 = c.at("quantile_90_lower_bound").at(p), hi90 = c.at("quantile_90_upper_bound").at(p);
                r.bias[p] += (median - exact.quantile(0.5)) / exact.sd() / sets;
                r.mass50[p] += (exact.cdf(hi50) - exact.cdf(lo50)) / sets;
                r.mass90[p] += (exact.cdf(hi90) - exact.cdf(lo90)) / sets;
                r.cover50[p] += (truth[d][p] >= lo50 && truth[d][p] <= hi50) / static_cast<double>(sets);
                r.cover90[p] += (truth[d][p] >= lo90 && truth[d][p] <= hi90) / static_cast<double>(sets);
                if (d == 0 && p == 0) {
                    r.centredMedian = median;
                    r.centredLow = lo50;
                    r.centredHigh = hi50;
                }
            }
        }
        results.push_back(r);
        std::fprintf(stderr, "%s", summaryRow(s, r).c_str());
    }

    std::ostringstream out;
    char line[400];
    std::snprintf(line, sizeof line,
                  "Table of %d simulations, %d observed data sets (data set 0 centred: exact median 0.500, "
                  "50 %% interval [%.3f, %.3f]).\n\n",
                  rows, sets, TruncatedNormal(0.5).quantile(0.25), TruncatedNormal(0.5).quantile(0.75));
    out << line;
    out << "| diracPeakWidth | kept | centred t1: median [50 % interval] | bias of the median, mean over "
           "parameters (worst) | exact mass in the 50 % interval | in the 90 % interval | true value in the 50 % "
           "interval | in the 90 % interval |\n|---|---|---|---|---|---|---|---|\n";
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
    return 0;
}
