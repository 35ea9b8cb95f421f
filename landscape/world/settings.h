#ifndef TARNWICK_SETTINGS_H
#define TARNWICK_SETTINGS_H

#include <map>
#include <string>

#include "world/distribution.h"
#include "world/grid_header.h"
#include "world/my_string.h"

namespace tarnwick {

// Set by every read of a settings file.
// 2 when DoublePopulationMode is 1, else 1.
extern int NumLayers;
// The layer count of the previous read, kept for a read made for a rebuild.
extern int PreviousNumLayers;
// AllowZelvaneEfficientLattice present and 1.
extern bool UseEfficientLattice;

// The settings of a run: the lines "key = value" of a settings file as text,
// handed out as text, integer or real. The table only grows: a later read
// adds keys and overwrites those it has; the program writes values into it
// through mapParameter.
class TSettings {
public:
    std::map<my_string, my_string> mapParameter;
    my_string settingsFileName;
    // Header of the first map of the current world.
    TGridHeader gridHeader;
    int numberOfSources = 0;
    // 1 when the table holds LGMVegetationFile after a read.
    int hasLGMVegetation = 0;
    TSampler sampler;
    // Long-distance dispersal kernels: for all cells, and along coasts and
    // rivers (set up only when LDDProportionCoast is given).
    TDistributionSettings LDDKernel;
    TDistributionSettings LDDKernelCoast;
    // Reconfigured by the dispersal updates before each draw.
    TDistributionSettings migrantDistribution;

    // Reads the file into the table, then sets hasLGMVegetation, the layer
    // counts, the lattice switch and the kernels. rebuild is non-zero when
    // the world is about to be built from it. Raises TException when the file
    // cannot be opened (table unchanged) or when DoublePopulationMode or a
    // kernel parameter is missing (after the table was filled).
    void readInputFile(const my_string& fileName, const int& rebuild);

    bool parameterExists(const my_string& key) const;
    // A missing key raises TException when required, else gives "", 0.0, 0.
    // A number is read by readWhole (a decimal that reads whole; an int may
    // be written as an integral real, "4e1"); anything else raises
    // TException naming the key, the value, and the file and line it came
    // from.
    my_string getParameter(const my_string& key, bool required) const;
    double getdoubleParameter(const my_string& key, bool required) const;
    int getintParameter(const my_string& key, bool required) const;

    // The values the run is about to use, each within its meaning (rates of
    // migration within [0, 1], counts not negative, the years of the run
    // within an int); raises TException naming the key and the value. Keys
    // the table does not hold are not checked.
    void checkValues() const;

    // Raises TException: the key's value "is not `what`", naming the file
    // and line the value was read from while the table still holds it, or
    // the edit it was typed into (putTyped).
    [[noreturn]] void refuseValue(const my_string& key, const std::string& what) const;

    // A value the user typed into the window's edit of that caption: a
    // refusal of it names the edit.
    void putTyped(const my_string& key, const my_string& value, const std::string& edit);

    // Sets up LDDKernel (coast false) or LDDKernelCoast as a "GAMMA_2P" of
    // the shape and scale settings of all cells or of the coast.
    void readLDDKernels(bool coast);

private:
    void checkRange(const my_string& key, double low, double high) const;
    // One line of a settings file into the table, with where it stood.
    void storeLine(my_string line, const my_string& fileName, int lineNumber);

    // Where each key's value was read from (a file's line, or an edit),
    // and the value as read.
    struct Origin {
        my_string file;
        int line = 0;
        my_string value;
        std::string edit;
    };
    std::map<my_string, Origin> origins;
};

}  // namespace tarnwick

#endif
