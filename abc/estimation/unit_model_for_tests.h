#ifndef KESTRUNE_UNIT_MODEL_FOR_TESTS_H
#define KESTRUNE_UNIT_MODEL_FOR_TESTS_H

// A linear-Gaussian model whose tables the unit tests of the replicate
// estimations read.
#include <random>
#include <string>
#include <vector>

// Statistics s = A theta + unit normal noise with theta uniform on [0, 1]^q:
// the parameters are already on the unit scale.
struct UnitModel {
    int q;
    std::vector<std::vector<double>> A;  // 3 statistics
    std::vector<std::vector<float>> params, stats;

    explicit UnitModel(int q) : q(q) {
        for (int k = 0; k < 3; ++k) {
            A.emplace_back();
            for (int p = 0; p < q; ++p) A[k].push_back(k == p ? 4.0 : 1.0 + 0.5 * (k + p));
        }
    }
    std::string table(int n, unsigned seed) {
        std::mt19937_64 rng(seed);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        std::normal_distribution<double> noise(0.0, 1.0);
        std::string out = "Sim";
        for (int p = 0; p < q; ++p) out += "\tp" + std::to_string(p + 1);
        out += "\ts1\ts2\ts3\n";
        for (int i = 0; i < n; ++i) {
            std::vector<float> t, s;
            // Corners pin the range of every parameter to [0, 1].
            for (int p = 0; p < q; ++p) t.push_back(i < 2 ? static_cast<float>(i) : static_cast<float>(u(rng)));
            for (int k = 0; k < 3; ++k) {
                double v = noise(rng);
                for (int p = 0; p < q; ++p) v += A[k][p] * t[p];
                s.push_back(static_cast<float>(v));
            }
            out += std::to_string(i + 1);
            for (float v : t) out.append("\t").append(std::to_string(v));
            for (float v : s) out.append("\t").append(std::to_string(v));
            out += "\n";
            params.push_back(t);
            stats.push_back(s);
        }
        // The values as written, which is what the program reads.
        for (auto& row : params)
            for (float& v : row) v = std::stof(std::to_string(v));
        for (auto& row : stats)
            for (float& v : row) v = std::stof(std::to_string(v));
        return out;
    }
    float distance(int sim, const std::vector<float>& obs) const {
        float d = 0.0f;
        for (int k = 0; k < 3; ++k) d += (stats[sim][k] - obs[k]) * (stats[sim][k] - obs[k]);
        return d;
    }
    double logLikelihood(const std::vector<float>& obs, const double* theta) const {
        double form = 0.0;
        for (int k = 0; k < 3; ++k) {
            double r = obs[k];
            for (int p = 0; p < q; ++p) r -= A[k][p] * theta[p];
            form += r * r;
        }
        return -0.5 * form;
    }
};

#endif
