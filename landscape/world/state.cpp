/*
 * Handles the two counts that the closing pass of a generation cannot store as they are: a
 * negative one is logged and becomes 0, and the run goes on, while one beyond LargestCount ends in
 * a fatal TException that describes the cell.
 */
#include "world/state.h"

#include <sstream>

#include "world/cell.h"
#include "world/exception.h"
#include "world/globals.h"
#include "world/log_file.h"
#include "world/settings.h"

namespace tarnwick {

int State::negativeCount(const cell& owner, long long count) {
    logFile << "[Error in State::add_BilanMigr_to_N()]: _N_POP<0 when add_BilanMigr_to_N, _N_POP= " << count << "\n";
    logFile << "  at generation " << CurrentGeneration << " for cell " << owner.row << ";" << owner.col << "\n";
    _N_POP = 0;
    return 0;
}

void refuseCount(const cell& owner, int layer, long long count, const char* how) {
    std::ostringstream text;
    text << "The demographic model";
    if (GlobalSettings && GlobalSettings->parameterExists("ChosenDemographicModel"))
        text << " " << GlobalSettings->getintParameter("ChosenDemographicModel", true);
    // Layer, row and column count from 0 in the program and from 1 in this text: layer 0 is P1.
    text << " cannot go on at generation " << CurrentGeneration << ": P" << layer + 1 << " in the cell at row "
         << owner.row + 1 << ", column " << owner.col + 1 << " (capacity " << owner.states[layer].K
         << ") would hold " << count << " individuals after " << how << ", more than a count holds ("
         << LargestCount << ")";
    throw TException(text.str().c_str(), _FATAL_ERROR);
}

}  // namespace tarnwick
