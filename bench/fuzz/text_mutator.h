#ifndef BENCH_FUZZ_TEXT_MUTATOR_H
#define BENCH_FUZZ_TEXT_MUTATOR_H

// Mutations of a text file for whole runs of a program on mutated fixtures:
// words replaced by edge values or by other words, lines deleted, doubled or
// swapped, the text cut, pieces and long runs inserted, bytes changed.

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace fuzz_support {

class TextMutator {
public:
    // The edge values replace numbers, the extra lines are appended to an
    // input file, the pieces are inserted anywhere.
    TextMutator(unsigned seed, const std::vector<std::string>& edgeValues, const std::vector<std::string>& extraLines,
                const std::vector<std::string>& pieces)
        : random(seed), edgeValues(edgeValues), extraLines(extraLines), pieces(pieces) {}

    size_t below(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(random); }
    template <typename T>
    const T& pick(const std::vector<T>& from) {
        return from[below(from.size())];
    }

    void mutate(std::string& text, bool isInput) {
        switch (below(isInput ? 11 : 10)) {
            case 0: replaceToken(text, true); break;
            case 1: replaceToken(text, false); break;
            case 2: editLines(text, 0); break;
            case 3: editLines(text, 1); break;
            case 4: editLines(text, 2); break;
            case 5: text.resize(below(text.size() + 1)); break;
            case 6: text.insert(below(text.size() + 1), pick(pieces)); break;
            case 7:
                if (!text.empty()) text[below(text.size())] = static_cast<char>(below(256));
                break;
            case 8:
                if (!text.empty()) text.erase(below(text.size()), 1 + below(3));
                break;
            case 9: text.insert(below(text.size() + 1), std::string(below(2) ? 12000 : 1 + below(40), 'x')); break;
            default: text += "\n" + pick(extraLines) + " " + pick(edgeValues) + "\n"; break;
        }
    }

private:
    std::mt19937 random;
    const std::vector<std::string>& edgeValues;
    const std::vector<std::string>& extraLines;
    const std::vector<std::string>& pieces;

    static bool isNumberChar(char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == '+'; }
    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    // A word (or number) of the text replaced by an edge value, or by another
    // word of the same text.
    void replaceToken(std::string& text, bool byEdgeValue) {
        std::vector<std::pair<size_t, size_t>> tokens;
        for (size_t i = 0; i < text.size();) {
            if (isBlank(text[i])) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < text.size() && !isBlank(text[j])) ++j;
            bool numeric = std::all_of(text.begin() + i, text.begin() + j, isNumberChar);
            if (!byEdgeValue || numeric || below(3) == 0) tokens.push_back({i, j - i});
            i = j;
        }
        if (tokens.empty()) return;
        auto [at, length] = pick(tokens);
        std::string replacement = byEdgeValue ? pick(edgeValues) : [&] {
            auto [from, n] = pick(tokens);
            return text.substr(from, n);
        }();
        text.replace(at, length, replacement);
    }

    // Deletes (0), doubles (1) or swaps (2) lines.
    void editLines(std::string& text, int how) {
        std::vector<std::string> lines;
        for (size_t begin = 0; begin <= text.size();) {
            size_t end = text.find('\n', begin);
            if (end == std::string::npos) end = text.size();
            lines.push_back(text.substr(begin, end - begin));
            begin = end + 1;
        }
        size_t i = below(lines.size()), j = below(lines.size());
        if (how == 0) lines.erase(lines.begin() + static_cast<long>(i));
        if (how == 1) lines.insert(lines.begin() + static_cast<long>(i), lines[j]);
        if (how == 2) std::swap(lines[i], lines[j]);
        text.clear();
        for (size_t k = 0; k < lines.size(); ++k) text += (k ? "\n" : "") + lines[k];
    }
};

}  // namespace fuzz_support

#endif
