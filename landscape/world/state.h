#ifndef TARNWICK_STATE_H
#define TARNWICK_STATE_H

#include <cstdint>

namespace tarnwick {

// A real number truncated toward zero into a count, held within the int
// range; not a number gives 0.
inline int truncatedCount(double x) {
    if (x > -2147483648.0 && x < 2147483648.0) return static_cast<int>(x);
    return x != x ? 0 : x < 0 ? INT32_MIN : INT32_MAX;
}

// The same, rounded down.
inline int flooredCount(double x) {
    if (x >= 0 && x < 2147483648.0) return static_cast<int>(x);
    if (x > -2147483648.0 && x < 0) {
        const int t = static_cast<int>(x);
        return t == x ? t : t - 1;
    }
    return x != x ? 0 : x < 0 ? INT32_MIN : INT32_MAX;
}

// The carry rule for fractional individuals: carry + fraction above 1.0
// (strictly) adds exactly one to count and keeps the excess; otherwise the
// sum is carried. One call never adds more than one individual.
inline void applyCarry(float& carry, int& count, const float& fraction) {
    const float sum = carry + fraction;
    if (sum > 1.0f) {
        ++count;
        carry = sum - 1.0f;
    } else {
        carry = sum;
    }
}

// The largest count a cell holds: a count beyond it stops the run.
constexpr long long LargestCount = 2147483647;

class cell;

// A count beyond LargestCount that a generation takes the layer of a cell
// to: the run cannot go on with it cut, nor with it wrapped. Raises
// TException naming the model, the generation, the population, the cell,
// its capacity, the count and what made it (`how`, "its growth and its
// migrants").
[[noreturn]] void refuseCount(const cell& owner, int layer, long long count, const char* how);

// One population (layer) in one cell during the generation being computed.
struct State {
    int32_t _N_POP = 0;
    int32_t K = 0;
    // Friction: a neighbour with 0 < F < 1 receives migrants with weight 1/F.
    float F = 0;
    float growthRemainder = 0;
    // Immigrants minus emigrants of this generation (for the diffusion models
    // the whole next count), applied by the generation's closing pass. Held
    // wide: the immigrants of four neighbours and of long-distance senders
    // may add up beyond an int, which the closing pass then refuses.
    int64_t BilanMigr = 0;
    // Fractional admixture migrants (first layer's State only).
    float carryToOtherLayer = 0;
    float carryFromOtherLayer = 0;
    // Fractional emigrants toward each neighbour.
    float carryNorth = 0, carryWest = 0, carrySouth = 0, carryEast = 0;

    enum class BalanceForm { Add, Set };
    // Add: _N_POP += BilanMigr; Set: _N_POP = BilanMigr. The balance becomes
    // 0; a negative count is logged (naming owner's position) and becomes 0;
    // a count beyond LargestCount is refused (refuseCount, as the layer
    // `layer` of owner). Gives the new count.
    int add_BilanMigr_to_N(const cell& owner, BalanceForm form = BalanceForm::Add, int layer = 0) {
        const long long next = form == BalanceForm::Add ? _N_POP + BilanMigr : BilanMigr;
        BilanMigr = 0;
        if (next > LargestCount)
            refuseCount(owner, layer, next,
                        form == BalanceForm::Add ? "its growth and its migrants" : "its growth and its diffusion");
        if (next < 0) return negativeCount(owner, next);
        _N_POP = static_cast<int32_t>(next);
        return _N_POP;
    }

    void addCarryNorth(int& count, const float& fraction) { applyCarry(carryNorth, count, fraction); }
    void addCarryWest(int& count, const float& fraction) { applyCarry(carryWest, count, fraction); }
    void addCarrySouth(int& count, const float& fraction) { applyCarry(carrySouth, count, fraction); }
    void addCarryEast(int& count, const float& fraction) { applyCarry(carryEast, count, fraction); }
    void addCarryBetweenLayers(const float& fractionTo, int& countTo, const float& fractionFrom, int& countFrom) {
        applyCarry(carryToOtherLayer, countTo, fractionTo);
        applyCarry(carryFromOtherLayer, countFrom, fractionFrom);
    }

private:
    // Logs the negative count, makes it 0 and gives 0.
    int negativeCount(const cell& owner, long long count);
};

}  // namespace tarnwick

#endif
