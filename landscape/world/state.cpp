#include "world/state.h"

#include "world/cell.h"
#include "world/globals.h"
#include "world/log_file.h"

namespace tarnwick {

int State::negativeCount(const cell& owner) {
    logFile << "[Error in State::add_BilanMigr_to_N()]: _N_POP<0 when add_BilanMigr_to_N, _N_POP= " << _N_POP << "\n";
    logFile << "  at generation " << CurrentGeneration << " for cell " << owner.row << ";" << owner.col << "\n";
    _N_POP = 0;
    return 0;
}

}  // namespace tarnwick
