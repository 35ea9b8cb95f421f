/*
 * Reads the climate and sea-level series from files of time and value pairs and turns them into
 * the capacity K, the friction F and the land flags of the cells at a given time. Loading fills
 * the series; GenerateVostok then computes one layer's state into two matrices, and ChangeGlobalK
 * and ChangeGlobalF copy these into the cells. All layers share the two matrices, so a layer must
 * be copied before the next one is generated, which is the order applyClimate keeps. The sea level
 * works apart from this, by comparing each cell's altitude with the level.
 */
#include <fstream>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "world/cell.h"
#include "world/globals.h"
#include "world/log_file.h"
#include "world/number_reader.h"
#include "world/tokeniser.h"
#include "world/world.h"

namespace tarnwick {

namespace {

// The time by whose Vostok value the climate is scaled: r = 1 there.
constexpr int GlacialTime = -66600;

using Pairs = std::vector<std::pair<double, double>>;

// The (time, value) pairs of a file of white-space separated numbers, each
// read whole; "" when they all read, else why not, naming the file (`what`)
// and the line.
std::string pairsOf(std::istream& in, const std::string& what, const char* valueName, Pairs& pairs) {
    FieldReader fields(in);
    std::string time, value;
    while (fields.next(time)) {
        // Kept before the value is fetched, because that may move on to a later line; a missing
        // value is reported at the line of its time.
        const int line = fields.line();
        double t = 0, v = 0;
        std::string why = readField(time, t, "time");
        if (!why.empty()) return lineOf(line, what) + ": " + why;
        if (!fields.next(value))
            return lineOf(line, what) + ": its time '" + time + "' has no " + valueName + " after it";
        why = readField(value, v, valueName);
        if (!why.empty()) return lineOf(fields.line(), what) + ": " + why;
        pairs.emplace_back(t, v);
    }
    return "";
}

// The pairs of a series file; false, with the operation's log line and the
// reason in a box, when a number does not read.
bool readPairs(WorldObserver& observer, std::istream& in, const char* operation, const std::string& what,
               const char* valueName, Pairs& pairs) {
    const std::string why = pairsOf(in, what, valueName, pairs);
    if (why.empty()) return true;
    logFile << "ERROR: {" << operation << "} [" << why << "]" << std::endl;
    observer.messageBox(why.c_str(), "ERROR: climate series");
    return false;
}

}  // namespace

bool World::allocateVostokMatrix() {
    try {
        VostokKMatrix.assign(NumRows, std::vector<int>(NumCols, 0));
        VostokFMatrix.assign(NumRows, std::vector<float>(NumCols, 0.0f));
    } catch (const std::bad_alloc&) {
        // Both are emptied even if only one failed, so that no half-made pair of matrices passes
        // for a usable one.
        VostokKMatrix.clear();
        VostokFMatrix.clear();
        logFile << "ERROR: {World::allocateVostokMatrix()} [problem with matric allocation]" << std::endl;
        return false;
    }
    return true;
}

bool World::AllocateAndLoadAllVostokData(const int& layer) {
    try {
        if (!allocateVostokMatrix()) return false;
        const int presentNoData = IOUtils.noData.presentVegetation;
        // Starts from the present capacity, or the glacial one where the present map has no value.
        // Cells that are not usable keep 0, and the friction matrix stays 0 until GenerateVostok
        // fills it.
        for (cell* c : UsableCells)
            VostokKMatrix[c->row][c->col] =
                vegetationK(layer, c->presentVegetation == presentNoData ? c->lgmVegetation : c->presentVegetation);
        return load_VostokTimeData();
    } catch (const std::bad_alloc&) {
        logFile << "      ERROR: {World::AllocateAndLoadAllVostokData()} [problem with loading Vostok data]"
                << std::endl;
        return false;
    }
}

bool World::load_VostokTimeData() {
    const my_string name = Settings.getParameter("VostokFile", false);
    std::ifstream in(name.c_str(), std::ios::binary);
    // A folder reads as empty and a device may never end.
    if (!in || regularFileSize(name.c_str()) < 0) {
        logFile << "ERROR: {World::load_VostokTimeData()} [cannot open Vostok File]" << std::endl;
        return false;
    }
    try {
        // Pairs are collected apart from the members, so a file that does not read leaves the
        // previous series in place.
        Pairs pairs;
        if (!readPairs(*Observer, in, "World::load_VostokTimeData()", "Vostok file '" + std::string(name.c_str()) + "'",
                       "value", pairs))
            return false;
        if (pairs.empty()) {
            logFile << "ERROR: {World::load_VostokTimeData()} [the Vostok File '" << name
                    << "' holds no pair of time and value]" << std::endl;
            return false;
        }
        VostokSeries.clear();
        VostokTimes.assign(pairs.size(), 0.0);
        VostokValues.assign(pairs.size(), 0.0);
        NumVostokRecords = static_cast<int>(pairs.size());
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            // The series takes whole times and float values and joins a run of equal values into
            // one step, while the two vectors keep each pair as read. NumVostokRecords can
            // therefore exceed the number of steps.
            VostokSeries.addStep(truncatedCount(pairs[k].first), static_cast<float>(pairs[k].second));
            VostokTimes[k] = pairs[k].first;
            VostokValues[k] = pairs[k].second;
        }
    } catch (const std::bad_alloc&) {
        logFile << "ERROR: {World::load_VostokTimeData()} [problem with memory allocation]" << std::endl;
        return false;
    }
    // The points go out before the check below, so the chart shows a series even when it is then
    // refused.
    for (int k = 0; k < NumVostokRecords; ++k) Observer->addVostokPoint(VostokTimes[k], VostokValues[k], "", {0, 128, 0});
    // r divides by this value.
    if (VostokSeries.getValue(GlacialTime) == 0.0f) {
        logFile << "ERROR: {World::load_VostokTimeData()} [the Vostok File '" << name << "' gives the value 0 at time "
                << GlacialTime << ", by which the climate is scaled]" << std::endl;
        return false;
    }
    return true;
}

bool World::GenerateVostok(const int& time, const int& layer) {
    // The window may ask before any load.
    const bool fits = static_cast<int>(VostokKMatrix.size()) == NumRows &&
                      static_cast<int>(VostokFMatrix.size()) == NumRows &&
                      (NumRows == 0 || static_cast<int>(VostokKMatrix[0].size()) == NumCols);
    // Matrices that already fit are reused. A failed allocation does not show in the result: it
    // leaves the matrices empty, and ChangeGlobalK then refuses them because their size is not
    // NumRows.
    if (!fits && !allocateVostokMatrix()) return true;
    const int choice = Settings.getintParameter("FrictionChoice", false);
    // Without any friction setting the friction is 0.5 everywhere, at every
    // time.
    const bool fixedFriction = !Settings.parameterExists("FrictionChoice") &&
                               !Settings.parameterExists("RoughnessTopoFile") && !Settings.parameterExists("Veg2FFile");
    // r is 0 at the present value and 1 at the glacial one: a value of -4 against -8 gives 0.5. It
    // is not clamped, so a value of -16 gives 2 and extrapolates beyond the glacial state.
    const float r = VostokSeries.getValue(time) / VostokSeries.getValue(GlacialTime);
    const int presentNoData = IOUtils.noData.presentVegetation;
    const int lgmNoData = IOUtils.noData.lgmVegetation;
    const bool roughness = !InitialFMatrix.empty();
    // A cell without an LGM value keeps those of the last cell that had one.
    int Kp = 0, Kl = 0;
    float Fp = 0, Fl = 0;
    for (cell* c : UsableCells) {
        const bool present = c->presentVegetation != presentNoData;
        if (present) {
            Kp = vegetationK(layer, c->presentVegetation);
            Fp = vegetationF(layer, c->presentVegetation);
        }
        if (c->lgmVegetation != lgmNoData) {
            Kl = vegetationK(layer, c->lgmVegetation);
            Fl = vegetationF(layer, c->lgmVegetation);
        }
        // Without a roughness map this is 0, which FrictionChoice 1 uses as it is and 2 averages
        // in.
        const float initial = roughness ? InitialFMatrix[c->row][c->col] : 0.0f;
        int& K = VostokKMatrix[c->row][c->col];
        float& F = VostokFMatrix[c->row][c->col];
        // With 0.2 at present, 0.6 glacial and r = 0.5 this gives 0.4. A cell without present
        // vegetation stays glacial whatever r is.
        const float vegetation = present ? Fp + (Fl - Fp) * r : Fl;
        // The fraction is cut off, not rounded: 100 + (31 - 100) x 0.5 = 65.5 becomes 65.
        K = present ? truncatedCount(Kp + (Kl - Kp) * r) : Kl;
        if (fixedFriction)
            F = 0.5f;
        else if (choice == 1)
            F = initial;
        else if (choice == 2)
            F = (vegetation + initial) * 0.5f;
        else
            F = vegetation;
    }
    return true;
}

bool World::ChangeGlobalK(const int& layer) {
    // The matrix does not record which layer it was generated for, so the caller must have run
    // GenerateVostok for this same layer last.
    if (static_cast<int>(VostokKMatrix.size()) != NumRows || layer < 0 || layer >= NumLayers) {
        logFile << "      ERROR: {World::ChangeGlobalK()} [problem with changing K globally]" << std::endl;
        return false;
    }
    for (cell* c : UsableCells) c->states[layer].K = VostokKMatrix[c->row][c->col];
    return true;
}

bool World::ChangeGlobalF(const int& layer) {
    if (static_cast<int>(VostokFMatrix.size()) != NumRows || layer < 0 || layer >= NumLayers) return false;
    for (cell* c : UsableCells) c->states[layer].F = VostokFMatrix[c->row][c->col];
    return true;
}

bool World::LoadSeaLevelData() {
    const my_string name = Settings.getParameter("SeaLevelFile", false);
    std::ifstream in(name.c_str(), std::ios::binary);
    // A missing file fails without a log line, unlike the other failures here.
    if (!in) return false;
    if (regularFileSize(name.c_str()) < 0) {
        logFile << "ERROR: {World::LoadSeaLevelData()} [the sea-level file '" << name
                << "' is no regular file]" << std::endl;
        return false;
    }
    Pairs pairs;
    if (!readPairs(*Observer, in, "World::LoadSeaLevelData()", "sea-level file '" + std::string(name.c_str()) + "'",
                   "level", pairs))
        return false;
    // Cleared only once the numbers have read, so a bad number keeps the old series, but a file
    // without pairs leaves it empty.
    SeaLevelSeries.clear();
    if (pairs.empty()) {
        logFile << "ERROR: {World::LoadSeaLevelData()} [the sea-level file '" << name
                << "' holds no pair of time and level]" << std::endl;
        return false;
    }
    for (const auto& [time, level] : pairs) SeaLevelSeries.addStep(truncatedCount(time), static_cast<float>(level));
    return true;
}

bool World::ApplySeaLevel(const int& time) {
    const float level = SeaLevelSeries.getValue(time);
    // A cell exactly at sea level stays land: at level 10.0 an altitude of 10.0 is land and 9.9 is
    // water. The coasts depend on these flags and are assigned again right after.
    for (cell* c : UsableCells) c->isLand = level <= c->altitude;
    AssignIsCoastToCells();
    return true;
}

// At the start only the vegetation state is applied; later steps also move the sea and set the
// coast and river values.
bool World::applyClimate(bool atStart) {
    if (atStart) logFile << " GenerateVostok (before) at time" << CurrentTime << std::endl;
    else ApplySeaLevel(CurrentTime);
    for (int layer = 0; layer < NumLayers; ++layer) {
        // The result is ignored because it is true in every case; unusable matrices are caught by
        // the copy on the next line.
        GenerateVostok(CurrentTime, layer);
        if (!ChangeGlobalK(layer) || !ChangeGlobalF(layer)) return false;
        // Comes after the copy, which overwrites K and F in each usable cell and would undo values
        // set earlier.
        if (!atStart && !(SetKandFValuesForCoast(layer) && SetKandFValuesForRiver(layer))) return false;
    }
    if (atStart) logFile << " GenerateVostok (after)" << std::endl;
    return true;
}

}  // namespace tarnwick
