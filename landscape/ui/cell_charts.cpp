// The charts of the active cell's stored history.
#include <string>
#include <vector>

#include "ui/friction_form.h"
#include "world/cell.h"
#include "world/globals.h"
#include "world/log_file.h"
#include "world/settings.h"
#include "world/state_db.h"

namespace tarnwick {

namespace {

// A box without a selection counts as index 0, so the charts then show row or column 0.
int selected(const TComboBox& box) { return box.itemIndex() < 0 ? 0 : box.itemIndex(); }

// What the neighbour received from the cell: the cell's emigration to it.
template <class Received>
double sentTo(const cell* neighbour, Received received) {
    return neighbour && neighbour->isLand ? received(*neighbour) : 0.0;
}

}  // namespace

// Redraws the charts for the cell picked by both boxes, on the layer shown. The migration curves
// are read from the neighbours: what the cell sent north is what its northern neighbour received
// from the south.
void TFrictionForm::ActiveRowChange() {
    ActiveCellRow = selected(*ActiveRow);
    ActiveCellCol = selected(*ActiveCol);
    const int last = CurrentGeneration;
    const int count = last + 1;
    std::vector<double> density(count + 9), north(count + 9), south(count + 9), east(count + 9), west(count + 9),
        p1ToP2(count + 9), p2ToP1(count + 9);
    std::string message = "Cell (" + std::to_string(ActiveCellRow) + "," + std::to_string(ActiveCellCol) + ")";
    DemograpicChart->series[0]->clear();
    // The charts are emptied before the cell is looked up, so a position without a cell does not
    // keep the curves of the previous one.
    for (auto& s : MigrationChart->series) s->clear();
    if (NumLayers == 2)
        for (auto& s : ChartMigrIntedeme->series) s->clear();
    const cell* here = World.WorldMatrix.at(ActiveCellRow, ActiveCellCol);
    if (!here) {
        message += " is NULL";
    } else {
        const int model = World.Settings.getintParameter("ChosenDemographicModel", true);
        // For models 77 and 78 the migration loops are skipped and those charts stay empty; the
        // density is still drawn.
        const bool emigrants = model != 77 && model != 78;
        const int layer = ShownLayer;
        for (int g = 0; g <= last; ++g) {
            density[g] = here->getDensity(g, layer);
            if (!emigrants) continue;
            north[g] = sentTo(here->north, [&](const cell& n) { return n.getImmigrantsFromSouth(g, layer); });
            south[g] = sentTo(here->south, [&](const cell& n) { return n.getImmigrantsFromNorth(g, layer); });
            east[g] = sentTo(here->east, [&](const cell& n) { return n.getImmigrantsFromWest(g, layer); });
            west[g] = sentTo(here->west, [&](const cell& n) { return n.getImmigrantsFromEast(g, layer); });
            // A cell may have no history object; its admixture values then stay at the 0 the
            // vectors were filled with.
            if (NumLayers == 2 && here->history) {
                p1ToP2[g] = here->history->get_migrBetweenDemes(0, 1, g);
                p2ToP1[g] = here->history->get_migrBetweenDemes(1, 0, g);
            }
        }
        DemograpicChart->series[0]->addArray(density.data(), count);
        if (emigrants) {
            MigrationChart->series[0]->addArray(north.data(), count);
            MigrationChart->series[1]->addArray(south.data(), count);
            MigrationChart->series[2]->addArray(east.data(), count);
            MigrationChart->series[3]->addArray(west.data(), count);
            if (NumLayers == 2) {
                ChartMigrIntedeme->series[0]->addArray(p1ToP2.data(), count);
                ChartMigrIntedeme->series[1]->addArray(p2ToP1.data(), count);
            }
        }
    }
    MessageBar->setText(message);
    UpdateCellCharts(ShownLayer);
}

// Sums the density of the selected cell over the generations 0 to EndTime, both included.
// Densities of 3, 5 and 4 give the points 3, 8 and 12, and the last total goes into the title. A
// position without a cell gives a flat line at 0.
void TFrictionForm::UpdateCellCharts(int layer) {
    const int row = selected(*ActiveRow), col = selected(*ActiveCol);
    const cell* here = World.WorldMatrix.at(row, col);
    const int e = World.Settings.getintParameter("EndTime", true);
    // A negative EndTime counts as 0 here, so the conversion to an unsigned size cannot wrap; the
    // loop below then does not run.
    std::vector<double> cumulative(static_cast<std::size_t>(e > 0 ? e : 0) + 10);
    Cumul_Dens_chart->series[0]->clear();
    long long total = 0;
    for (int g = 0; g <= e; ++g) {
        // Beyond the stored history a cell reads 0.
        if (here) total += here->getDensity(g, layer);
        cumulative[g] = static_cast<double>(total);
    }
    Cumul_Dens_chart->title = "Number of people after " + std::to_string(e) + " generations: " + std::to_string(total);
    Cumul_Dens_chart->update();
    Cumul_Dens_chart->series[0]->addArray(cumulative.data(), e + 1 > 0 ? e + 1 : 0);
}

void TFrictionForm::saveChart(TChart& chart) {
    if (SaveWMFDialog1->execute()) chart.saveToSvgFile(SaveWMFDialog1->fileName);
}

// The copy is an SVG file named after the chart, so copying the same chart again uses the same
// file name; the log tells the user which file it is.
void TFrictionForm::copyChart(TChart& chart) {
    const std::string name = "clipboard_" + chart.name() + ".svg";
    chart.saveToSvgFile(name);
    logFile << "Chart copied to clipboard file " << name << std::endl;
}

}  // namespace tarnwick
