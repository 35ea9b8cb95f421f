#include "world/state.h"

#include "world/cell.h"
#include "world/globals.h"
#include "world/log_file.h"

namespace tarnwick {

void applyCarry(float& carry, int& count, const float& fraction) {
    float sum = carry + fraction;
    if (sum > 1.0f) {
        ++count;
        carry = sum - 1.0f;
    } else {
        carry = sum;
    }
}

int State::add_BilanMigr_to_N(const cell& owner, BalanceForm form) {
    _N_POP = form == BalanceForm::Add ? _N_POP + BilanMigr : BilanMigr;
    BilanMigr = 0;
    if (_N_POP < 0) {
        logFile << "[Error in State::add_BilanMigr_to_N()]: _N_POP<0 when add_BilanMigr_to_N, _N_POP= " << _N_POP
                << "\n";
        logFile << "  at generation " << CurrentGeneration << " for cell " << owner.row << ";" << owner.col << "\n";
        _N_POP = 0;
        return 0;
    }
    return _N_POP;
}

}  // namespace tarnwick
