/*
 * Fills the World's conversion tables, which give a vegetation ID its K, F and m values, and reads
 * the lists that pair generations with table files. One index k from 0 to 5 picks a list: its kind
 * is k % 3, its population layer k / 3, and the constant arrays share that order. Reading a list
 * replaces its setting by the name of the first table, and the table readers ask for that same
 * setting, so the lists go before the tables. The check for missing values comes last, because it
 * looks up the loaded tables for the vegetation of the usable cells.
 */
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "world/cell.h"
#include "world/exception.h"
#include "world/log_file.h"
#include "world/number_reader.h"
#include "world/tokeniser.h"
#include "world/world.h"

namespace tarnwick {

namespace {

// The texts of one list's exceptions.
struct ListMessages {
    const char* cannotOpen;
    const char* problems;
    const char* notIncreasing;
};

// Indexed like ListSettings and Members: K, F, m of the first layer, then the same three of the
// second. A row moved here alone would report one list's failure under another's name.
const ListMessages Messages[World::NumConversionLists] = {
    {"Unable to open the dynamic conversion table Veg2K file. Check its name in the settings file and retry.",
     "Problems with adding K values in vector",
     "Error: the generations in the corresponding table for K are not in an increasing order!"},
    {"Unable to open the dynamic conversion table Veg2F file. Check its name in the settings file and retry.",
     "Problems with adding F values in vector",
     "Error: the generations in the corresponding table for F are not in an increasing order!"},
    {"Unable to open the dynamic conversion table Veg2m file. Check its name in the settings file and retry.",
     "Problems with adding m values in vector",
     "Error: the generations in the corresponding table for m are not in an increasing order!"},
    {"Unable to open the dynamic conversion table Veg2K file for POP2. Check its name in the settings file and "
     "retry.",
     "Problems with adding K values in vector P2",
     "Error: the generations in the corresponding table for K of P2 are not in an increasing order!"},
    {"Unable to open the dynamic conversion table Veg2F file for P2. Check its name in the settings file and retry.",
     "Problems with adding F values in vector for P2",
     "Error: the generations in the corresponding table for F of P2 are not in an increasing order!"},
    {"Unable to open the dynamic conversion table Veg2m_P2 file for P2. Check its name in the settings file and "
     "retry.",
     "Problems with adding m values in vector for P2",
     "Error: the generations in the corresponding table for m of P2 are not in an increasing order!"},
};

// The text with the file's name after its first sentence's "file".
std::string namedIn(const char* text, const std::string& name) {
    std::string named = text;
    const std::size_t at = named.find(" file");
    // The five characters of " file" are skipped, so the name lands right behind the word: "Veg2K
    // file 'k.txt'. Check its name". Only the first match is used, which leaves "the settings
    // file" further on untouched.
    if (at != std::string::npos) named.insert(at + 5, " '" + name + "'");
    return named;
}

const char* const ListSettings[World::NumConversionLists] = {"Veg2KFile",     "Veg2FFile",     "Veg2mFile",
                                                             "Veg2K_P2_File", "Veg2F_P2_File", "Veg2m_P2_File"};

// The members that hold each list.
struct ListMembers {
    std::array<int, World::MaxListEntries> World::*generations;
    std::array<my_string, World::MaxListEntries> World::*files;
    int World::*count;
};

const ListMembers Members[World::NumConversionLists] = {
    {&World::Veg2KGenerations, &World::Veg2KFiles, &World::NumVeg2KEntries},
    {&World::Veg2FGenerations, &World::Veg2FFiles, &World::NumVeg2FEntries},
    {&World::Veg2mGenerations, &World::Veg2mFiles, &World::NumVeg2mEntries},
    {&World::Veg2KGenerations_P2, &World::Veg2KFiles_P2, &World::NumVeg2KEntries_P2},
    {&World::Veg2FGenerations_P2, &World::Veg2FFiles_P2, &World::NumVeg2FEntries_P2},
    {&World::Veg2mGenerations_P2, &World::Veg2mFiles_P2, &World::NumVeg2mEntries_P2},
};

}  // namespace

// For k = 4, 4 % 3 = 1 gives F and 4 / 3 = 1 the second layer, beside the setting Veg2F_P2_File.
// The index is not checked here, so callers keep it below NumConversionLists.
World::ConversionList World::conversionList(int k) {
    const ListMembers& m = Members[k];
    return {ListSettings[k], static_cast<TableKind>(k % 3), k / 3, this->*m.generations, this->*m.files,
            this->*m.count};
}

// Reads the count, then that many lines of generation and file name, then makes sure that nothing
// follows. The first thing wrong ends the reading with a TException.
void World::readConversionList(int k) {
    ConversionList list = conversionList(k);
    const ListMessages& messages = Messages[k];
    const std::string name = Settings.getParameter(list.setting, true).c_str();
    std::ifstream in(name, std::ios::binary);
    // A folder reads as empty and a device may never end.
    if (!in || regularFileSize(name) < 0) throw TException(namedIn(messages.cannotOpen, name).c_str(), _FATAL_ERROR);
    // A list that cannot be read: its reader's text, then where and why.
    const auto refuse = [&](int line, const std::string& reason) {
        // A line of 0 stands for a fault of the file as a whole, so the text then begins with "The
        // conversion-table list" instead of a place in it.
        const std::string list = "conversion-table list '" + name + "' of " + ListSettings[k];
        throw TException((std::string(messages.problems) + ": " +
                          (line > 0 ? lineOf(line, list) + ": " + reason : "The " + list + " " + reason))
                             .c_str(),
                         _FATAL_ERROR);
    };
    // The next line that holds anything; false at the end of the file.
    int line = 0;
    std::string text;
    const auto nextLine = [&] { return nextFilledLine(in, text, line, my_string::max_length); };
    int n = 0;
    if (!nextLine()) refuse(0, "is empty: it must begin with its number of entries");
    // An empty reason means that the field was read. Field 0 exists because nextLine has just
    // found a line that holds something.
    if (const std::string why = readField(fieldsOf(text)[0], n, "number of entries"); !why.empty()) refuse(line, why);
    // The bounds come before the first use of n: a negative one would become a huge size for
    // entryLines, and one above MaxListEntries would run past the arrays. Zero is allowed and
    // gives a list without entries.
    if (n < 0 || n > MaxListEntries)
        refuse(line, fieldRefusal("number of entries", fieldsOf(text)[0],
                                  "between 0 and " + std::to_string(MaxListEntries)));
    list.count = n;
    // The line of each entry, for a generation out of order.
    std::vector<int> entryLines(n);
    for (int e = 0; e < n; ++e) {
        if (!nextLine())
            refuse(0, "announces " + std::to_string(n) + " entries and holds " + std::to_string(e));
        // Blank lines are skipped, so an entry's line cannot be worked out from e.
        entryLines[e] = line;
        // The generation, the file name (a tab does not end it), and whatever
        // the line holds after it.
        std::istringstream words(text);
        const std::string generation = readPiece(words, Separators::Field, my_string::max_length);
        if (const std::string why = readField(generation, list.generations[e], "generation"); !why.empty())
            refuse(line, why);
        list.files[e] = readPiece(words, Separators::Word, my_string::max_length).c_str();
    }
    // An entry past the count would never be switched in.
    if (nextLine())
        refuse(line,
               "it holds an entry beyond the " + std::to_string(n) + " that the list announces on its first line");
    // Equal generations are refused as well as falling ones: 0, 50, 50 fails at e = 2.
    for (int e = 1; e < n; ++e)
        if (list.generations[e] <= list.generations[e - 1])
            throw TException((std::string(messages.notIncreasing) + " " +
                              lineOf(entryLines[e], "conversion-table list '" + name + "' of " + ListSettings[k]) +
                              ": its generation " + std::to_string(list.generations[e]) + " is not above the " +
                              std::to_string(list.generations[e - 1]) + " of line " + std::to_string(entryLines[e - 1]))
                                 .c_str(),
                             _FATAL_ERROR);
    // From here on the setting names the first table instead of the list, so readConversionTable
    // can open it like a table named directly. Reading the list again needs the settings to be
    // read afresh first.
    Settings.mapParameter[list.setting] = n > 0 ? list.files[0] : my_string();
}

// The K list of a layer in use is required, while F and m lists are read only where their setting
// exists. A bad list leaves through the exception of readConversionList, not through the result.
bool World::LoadDynamicConversionTables() {
    for (int k = 0; k < NumConversionLists; ++k) {
        const bool secondLayer = k >= 3;
        if (secondLayer && NumLayers < 2) break;
        const bool required = k % 3 == 0;
        if (required || Settings.parameterExists(ListSettings[k])) readConversionList(k);
    }
    return true;
}

// Computes the index the other way round from conversionList: layer 1 and F give 3 * 1 + 1 = 4,
// Veg2F_P2_File. The layer must already have its tables, so callers stay below
// conversionTableLayers().
bool World::readConversionTable(TableKind kind, int layer) {
    const my_string file = Settings.getParameter(ListSettings[3 * layer + static_cast<int>(kind)], true);
    switch (kind) {
        case TableKind::K: return IOUtils.readConversionTable_for_K(file, Veg2K[layer]);
        case TableKind::F: return IOUtils.readConversionTable_for_F(file, Veg2F[layer]);
        default: return IOUtils.readConversionTable_for_m(file, Veg2m[layer]);
    }
}

namespace {

// The IDs of a set as a list for a message: "5", "5, 7", at most ten.
std::string idList(const std::set<int>& ids) {
    std::string text;
    int shown = 0;
    for (int id : ids) {
        // The test runs before an ID is added, so the dots appear only when there is an eleventh;
        // exactly ten IDs are listed whole.
        if (shown++ == 10) return text + ", ...";
        text += (text.empty() ? "" : ", ") + std::to_string(id);
    }
    return text;
}

}  // namespace

// True means that a gap was found and shown, and the first layer with one ends the search. The
// tables must be loaded and UsableCells filled beforehand.
bool World::refuseTablesWithoutValues() {
    const bool lgm = Settings.hasLGMVegetation != 0;
    // -1 stands for an absent setting; it matches neither 0 nor 2, so frictions are then not
    // checked.
    const int choice = Settings.parameterExists("FrictionChoice") ? Settings.getintParameter("FrictionChoice", false)
                                                                  : -1;
    const bool frictionFromTable = choice == 0 || choice == 2;
    // The vegetation each cell takes its values from: its LGM vegetation
    // with an LGM map, and there the present one too (the climate moves
    // between them) where it is not the present map's nodata value.
    std::set<int> vegetation;
    for (const cell* c : UsableCells) {
        vegetation.insert(lgm ? c->lgmVegetation : c->presentVegetation);
        if (lgm && c->presentVegetation != IOUtils.noData.presentVegetation) vegetation.insert(c->presentVegetation);
    }
    // Both limits count: NumLayers changes when settings are read, while the tables keep the layer
    // count they were made with.
    for (int layer = 0; layer < NumLayers && layer < conversionTableLayers(); ++layer) {
        const char* kKey = ListSettings[3 * layer];
        const char* fKey = ListSettings[3 * layer + 1];
        std::set<int> noCapacity, noFriction;
        for (int id : vegetation) {
            const int K = vegetationK(layer, id);
            // A negative K means that the table has no entry, whereas 0 is a valid capacity. An ID
            // without K is not checked for friction as well, since that needs K above 0.
            if (K < 0) noCapacity.insert(id);
            // A friction matters where individuals can live.
            if (K > 0 && frictionFromTable && Settings.parameterExists(fKey) && vegetationF(layer, id) == -1.0f)
                noFriction.insert(id);
        }
        std::string text;
        if (!noCapacity.empty())
            text = std::string("The conversion table '") + Settings.getParameter(kKey, true).c_str() + "' of " + kKey +
                   " gives no carrying capacity to the vegetation " + idList(noCapacity) +
                   " of the world's cells: list every vegetation of the map (a capacity of 0 where nobody lives)";
        else if (!noFriction.empty())
            text = std::string("The conversion table '") + Settings.getParameter(fKey, true).c_str() + "' of " + fKey +
                   " gives no friction to the vegetation " + idList(noFriction) +
                   " of the world's cells, whose carrying capacity is above 0 (FrictionChoice " +
                   std::to_string(choice) + " takes the friction from it): a cell without one receives no migrant";
        if (text.empty()) continue;
        logFile << "ERROR{World::BuildWorld}: " << text << std::endl;
        Observer->messageBox(text.c_str(), "ERROR: conversion table");
        return true;
    }
    return false;
}

bool World::LoadConversionTables() {
    bool all = true;
    for (int layer = 0; layer < NumLayers && layer < conversionTableLayers(); ++layer) {
        // The reader stands to the left of &&, so it still runs after an earlier failure. With the
        // operands swapped, the first false would skip the remaining tables.
        all = readConversionTable(TableKind::K, layer) && all;
        for (TableKind optional : {TableKind::F, TableKind::M})
            if (Settings.parameterExists(ListSettings[3 * layer + static_cast<int>(optional)]))
                all = readConversionTable(optional, layer) && all;
    }
    return all;
}

}  // namespace tarnwick
