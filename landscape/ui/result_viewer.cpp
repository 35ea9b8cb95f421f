/*
 * Runs the window that shows the results: a map, its legend and the controls that choose what they
 * show. The constructor ties each control to a handler; the handlers change the main form's
 * generation, zoom or active cell and have it draw, and the main form puts the finished bitmaps
 * into this window's images. The cell under the mouse and the direction line are kept here and
 * read back by the main form while drawing. Level maps are coloured by the maximum their legend
 * sets, so a change of display or colour draws the legend before the map.
 */
#include "ui/result_viewer.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/text_conversion.h"
#include "ui/friction_form.h"
#include "ui/friction_viewer.h"
#include "ui/typed_number.h"
#include "world/cell.h"
#include "world/settings.h"

namespace tarnwick {

TFormResultViewer::TFormResultViewer(TApplication& application, TFrictionForm& mainForm)
    : TForm(application, "Outputs", 700, 600), MainForm(mainForm) {
    openedBy = &mainForm;
    ScrollBoxSimFrictionOutput = &add<TScrollBox>(nullptr, "ScrollBoxSimFrictionOutput");
    OutputImage = &add<TImage>(ScrollBoxSimFrictionOutput, "OutputImage");
    ScrollBox2 = &add<TScrollBox>(nullptr, "ScrollBox2");
    ColorPalette = &add<TImage>(ScrollBox2, "ColorPalette");
    // The positions are hundredths of the run, not generations; SelectTimeChange converts them.
    SelectTime = &add<TTrackBar>(nullptr, "SelectTime", 0, 100, 0);
    SelectTime->setEnabled(false);
    // The order matters: ImmZoomFactChange takes the item's index plus 1 as the zoom.
    ImmZoomFact = &add<TComboBox>(nullptr, "ImmZoomFact",
                                  std::vector<std::string>{"X 1", "X 2", "X 3", "X 4", "X 5", "X 6", "X 7", "X 8"},
                                  "Zoom Factor");
    // The item index is passed on as the kind of map: 0 density, 1 migration, 2 occupation.
    // Reordering the names would change what is drawn.
    DisplayChoiceRadioGroup1 = &add<TRadioGroup>(nullptr, "DisplayChoiceRadioGroup1", "Dynamic Display",
                                                 std::vector<std::string>{"Density", "Migration", "Occupation"}, 0);
    // Callers compare the index with 0 for colour or 1 for grey, so this order is fixed too.
    ColorChoiceRadioGroup1 = &add<TRadioGroup>(nullptr, "ColorChoiceRadioGroup1", "Color Choice",
                                               std::vector<std::string>{"Color", "Gray"}, 0);
    DrawMigrationDirectionCheck = &add<TCheckBox>(nullptr, "DrawMigrationDirectionCheck", "Draw immigrations: ");
    AggrFactorLabel = &add<TLabel>(nullptr, "AggrFactorLabel", "Aggr. factor: ");
    AggrFactorEdit = &add<TEdit>(nullptr, "AggrFactorEdit", "2");
    // The factor only matters while arrows are shown, so DrawMigrationDirectionCheckClick switches
    // label and field with the box.
    AggrFactorLabel->setEnabled(false);
    AggrFactorEdit->setEnabled(false);
    DisplTime = &add<TLabel>(nullptr, "DisplTime", "0");
    DisplSimulTime = &add<TLabel>(nullptr, "DisplSimulTime", "0");
    DisplRealTime = &add<TLabel>(nullptr, "DisplRealTime", "0");
    SelRow_y = &add<TLabel>(nullptr, "SelRow_y", "...");
    SelCol_x = &add<TLabel>(nullptr, "SelCol_x", "...");
    CellDensity = &add<TLabel>(nullptr, "CellDensity", "...");
    NbActiveCells = &add<TLabel>(nullptr, "NbActiveCells", "...");
    ActivNbrRow = &add<TLabel>(nullptr, "ActivNbrRow", "...");
    ActivNbrCol = &add<TLabel>(nullptr, "ActivNbrCol", "...");
    SaveToBMPButton = &add<TButton>(nullptr, "SaveToBMPButton", "&Save to *.BMP...");
    SaveLegendButton = &add<TButton>(nullptr, "SaveLegendButton", "Save Legend");
    CarrCapButton = &add<TButton>(nullptr, "CarrCapButton", "Carr. Cap.");
    FrictionButton = &add<TButton>(nullptr, "FrictionButton", "Friction");
    CarrCapButton->setEnabled(false);
    FrictionButton->setEnabled(false);
    ArrivalButton = &add<TButton>(nullptr, "ArrivalButton", "Arrival time");
    MinDensityArrivalTime = &add<TEdit>(nullptr, "MinDensityArrivalTime", "1");
    for (TButton* b : {CarrCapButton, FrictionButton, ArrivalButton}) b->guardedWhileBusy = true;
    // The map viewers open where they leave the buttons that open them in
    // reach.
    keepInSight = {CarrCapButton, FrictionButton, ArrivalButton};
    SaveBMPDialog = &addDialog("SaveBMPDialog", true, "BMP files (*.bmp)|*.bmp|All Files (*.*)|*.*", "bmp",
                               "Save image to bmp");

    SelectTime->OnChange = [this] { SelectTimeChange(); };
    ImmZoomFact->OnChange = [this] { ImmZoomFactChange(); };
    OutputImage->OnMouseMove = [this](int x, int y) { OutputImageMouseMove(x, y); };
    OutputImage->OnClick = [this] { OutputImageClick(); };
    OutputImage->OnContextPopup = [this] { OutputImageContextPopup(); };
    DisplayChoiceRadioGroup1->OnClick = [this] { ChoiceClick(); };
    ColorChoiceRadioGroup1->OnClick = [this] { ChoiceClick(); };
    DrawMigrationDirectionCheck->OnClick = [this] { DrawMigrationDirectionCheckClick(); };
    SaveToBMPButton->OnClick = [this] { SaveImage(*OutputImage); };
    SaveLegendButton->OnClick = [this] { SaveImage(*ColorPalette); };
    OnClose = [this] { FormClose(); };
    CarrCapButton->OnClick = [this] {
        TFormFrictionViewer& viewer = openMapViewer(MainForm, nullptr);
        // Set here because openMapViewer is given no outputs viewer in this call.
        viewer.openedBy = this;
        int layer = MainForm.ShownLayer;
        // The colour choice is read at the time of the click; changing it later does not redraw a
        // carrying capacity map already open.
        ColorChoiceRadioGroup1->itemIndex() == 1 ? viewer.DrawCarrCapMapAlt(layer) : viewer.DrawCarrCapMap(layer);
        viewer.setCaption("Carrying Capacity");
        viewer.show();
    };
    FrictionButton->OnClick = [this] {
        TFormFrictionViewer& viewer = openMapViewer(MainForm, nullptr);
        viewer.openedBy = this;
        int layer = MainForm.ShownLayer;
        ColorChoiceRadioGroup1->itemIndex() == 1 ? viewer.DrawFrictionMapAlt(layer) : viewer.DrawFrictionMap(layer);
        viewer.setCaption("Friction");
        viewer.show();
    };
    ArrivalButton->OnClick = [this] {
        // A density that does not read opens no viewer.
        int least = 0;
        // The number read here serves the check and the caption; the drawing call itself is passed
        // only the layer.
        if (!readTypedInteger(this->application(), *MinDensityArrivalTime, least)) return;
        TFormFrictionViewer& viewer = openMapViewer(MainForm, this);
        int layer = MainForm.ShownLayer;
        viewer.DrawArrivalTimeMap(layer);
        viewer.setCaption("Time of first reach of " + std::to_string(least) + " people");
        viewer.show();
    };
}

// Occupation brings its own legend along. For density and migration only the map is drawn, with
// the legend and maximum left from the last RedrawLegend.
void TFormResultViewer::Redraw(int layer) {
    const bool colour = ColorChoiceRadioGroup1->itemIndex() == 0;
    if (DisplayChoiceRadioGroup1->itemIndex() == 2) {
        if (colour) {
            MainForm.DrawOccupationMap();
            MainForm.DrawOccupationLegend();
        } else {
            MainForm.DrawOccupationMapGray();
            MainForm.DrawOccupationLegendGray();
        }
    } else if (colour) {
        MainForm.DrawLevelMap(layer);
    } else {
        MainForm.DrawLevelMapGray(layer);
    }
}

void TFormResultViewer::RedrawLegend(int layer) {
    if (ColorChoiceRadioGroup1->itemIndex() == 0)
        MainForm.DrawLevelLegend(layer);
    else
        MainForm.DrawLevelLegendGray(layer);
}

void TFormResultViewer::SelectTimeChange() {
    // Integer arithmetic rounds down: position 33 of 150 generations gives 4950 / 100 = 49, and
    // position 100 gives exactly the last one. In runs shorter than 100 generations, neighbouring
    // positions share a generation.
    MainForm.ShownGeneration = SelectTime->position() * MainForm.LastGeneration / 100;
    const int g = MainForm.ShownGeneration;
    TSettings& settings = MainForm.World.Settings;
    const int years = settings.getintParameter("GenerationTime", true) * g;
    DisplTime->setCaption(std::to_string(g));
    DisplSimulTime->setCaption(std::to_string(years));
    // The same year that the sea test of the maps uses: the start of the run plus the simulated
    // years.
    DisplRealTime->setCaption(std::to_string(years + settings.getintParameter("RealBPTime", true)));
    // The legend can stay, because its maximum already covers the generations up to
    // LastGeneration.
    Redraw(MainForm.ShownLayer);
}

void TFormResultViewer::ImmZoomFactChange() {
    // A typed text that names no item keeps the zoom.
    if (ImmZoomFact->itemIndex() < 0) return;
    MainForm.MapZoom = ImmZoomFact->itemIndex() + 1;
    Redraw(MainForm.ShownLayer);
}

// Turns pixels into a cell by whole division: x = 17 at zoom 4 is column 4. The cell is kept in
// CellCol and CellRow because the click and context menu handlers get no position and rely on the
// last mouse move.
void TFormResultViewer::OutputImageMouseMove(int x, int y) {
    CellCol = x / MainForm.MapZoom;
    CellRow = y / MainForm.MapZoom;
    // Rows from 0 at the north, as the ASCII rasters hold them and the
    // active cell's combo box lists them.
    SelRow_y->setCaption(std::to_string(CellRow));
    SelCol_x->setCaption(std::to_string(CellCol));
    // The picture area can be larger than the map, so positions past the last row or column show a
    // density of 0.
    const cell* here = CellCol < MainForm.GridCols && CellRow < MainForm.GridRows
                           ? MainForm.World.WorldMatrix.at(CellRow, CellCol)
                           : nullptr;
    CellDensity->setCaption(
        here ? floatText(static_cast<float>(here->getDensity(MainForm.ShownGeneration, MainForm.ShownLayer))) : "0");
}

// Negative positions are corrected in CellCol and CellRow themselves, while ones past the grid are
// limited only in the main form's active cell: column 12 of a grid of 10 makes column 9 active and
// leaves CellCol at 12.
void TFormResultViewer::clampActiveCell() {
    if (CellCol < 0) CellCol = 0;
    if (CellRow < 0) CellRow = 0;
    MainForm.ActiveCellCol = CellCol < MainForm.GridCols ? CellCol : MainForm.GridCols - 1;
    MainForm.ActiveCellRow = CellRow < MainForm.GridRows ? CellRow : MainForm.GridRows - 1;
}

void TFormResultViewer::OutputImageClick() {
    clampActiveCell();
    // Both boxes get the new cell before ActiveRowChange is called, so that they agree with the
    // active cell when it runs.
    MainForm.ActiveRow->setItemIndex(MainForm.ActiveCellRow);
    MainForm.ActiveCol->setItemIndex(MainForm.ActiveCellCol);
    MainForm.PageControl1->setActivePageIndex(1);
    MainForm.ActiveRowChange();
}

// Draws a line from the cell towards the side most of its immigrants came from. With 4 from the
// east, 1 from the west, 4 from the south and none from the north, the difference is (3, 4), its
// length 5, the unit vector (0.6, 0.8) and the line (12, 16) cells.
void TFormResultViewer::OutputImageContextPopup() {
    clampActiveCell();
    const cell* here = MainForm.World.WorldMatrix.at(MainForm.ActiveCellRow, MainForm.ActiveCellCol);
    if (!here) return;
    const int g = MainForm.ShownGeneration, layer = MainForm.ShownLayer;
    // South minus north, because rows grow downwards in the picture: a surplus from the south
    // points down.
    DirectionY = static_cast<float>(here->getImmigrantsFromSouth(g, layer) - here->getImmigrantsFromNorth(g, layer));
    DirectionX = static_cast<float>(here->getImmigrantsFromEast(g, layer) - here->getImmigrantsFromWest(g, layer));
    const float length = std::sqrt(DirectionX * DirectionX + DirectionY * DirectionY);
    // Balanced or absent immigration has length 0; skipping the division leaves a direction of (0,
    // 0).
    if (length > 0) {
        DirectionX /= length;
        DirectionY /= length;
    }
    // The length is fixed at 20 cells, so the line shows a direction and not a number of
    // immigrants.
    DirectionX *= 20;
    DirectionY *= 20;
    // Raised for this one redraw, so that later maps come without the line.
    MainForm.DrawDirectionLine = 1;
    Redraw(MainForm.ShownLayer);
    MainForm.DrawDirectionLine = 0;
}

void TFormResultViewer::ChoiceClick() {
    TApplication& app = application();
    const Cursor previous = app.cursor();
    app.setCursor(Cursor::HourGlass);
    try {
        // The legend goes first because it sets the LegendMaximum by which the level map is
        // coloured. For occupation, Redraw then replaces this legend with its own.
        RedrawLegend(MainForm.ShownLayer);
        Redraw(MainForm.ShownLayer);
    } catch (...) {
        // The earlier cursor is put back before the exception goes on, or the hourglass would
        // stay.
        app.setCursor(previous);
        throw;
    }
    app.setCursor(previous);
}

void TFormResultViewer::DrawMigrationDirectionCheckClick() {
    const bool on = DrawMigrationDirectionCheck->checked();
    // Arrows can be added to the picture as it stands, but they become part of it, so removing
    // them takes a fresh map.
    if (on)
        DrawImmigrationArrows();
    else
        Redraw(MainForm.ShownLayer);
    AggrFactorEdit->setEnabled(on);
    AggrFactorLabel->setEnabled(on);
}

// Divides the grid into blocks of a by a cells and draws one line for each, from its middle
// towards where its immigrants mostly came from.
void TFormResultViewer::DrawImmigrationArrows() {
    int a = 1;
    // A factor that does not read draws no arrow; below 1 the blocks are
    // single cells.
    if (!readTypedInteger(application(), *AggrFactorEdit, a)) return;
    if (a < 1) a = 1;
    const int z = MainForm.MapZoom;
    const int rows = MainForm.World.NumRows, cols = MainForm.World.NumCols, g = MainForm.ShownGeneration;
    const CellGrid& grid = MainForm.World.WorldMatrix;
    OutputImage->drawOn([&](TBitmap& map) {
        for (int r0 = 0; r0 < rows; r0 += a) {
            for (int c0 = 0; c0 < cols; c0 += a) {
                float sy = 0, sx = 0;
                bool whole = true;
                // A place without a cell ends both loops: the break leaves the inner one and whole
                // stops the outer. The block then gets no arrow, which also covers blocks that
                // reach past the edge of the grid.
                for (int i = 0; i < a && whole; ++i) {
                    for (int j = 0; j < a; ++j) {
                        const cell* here = grid.at(r0 + i, c0 + j);
                        if (!here) {
                            whole = false;
                            break;
                        }
                        float dy = static_cast<float>(here->getImmigrantsFromSouth(g, 0) - here->getImmigrantsFromNorth(g, 0));
                        float dx = static_cast<float>(here->getImmigrantsFromEast(g, 0) - here->getImmigrantsFromWest(g, 0));
                        const float length = std::sqrt(dx * dx + dy * dy);
                        // Each cell counts with length 1 whatever its number of immigrants, so a
                        // crowded cell does not outweigh its neighbours. Cells without a net
                        // direction add nothing.
                        if (length > 0) {
                            dx /= length;
                            dy /= length;
                        }
                        sy += dy * 2;
                        sx += dx * 2;
                    }
                }
                if (!whole) continue;
                // The middle is rounded down to a whole cell: a block of 3 starting at row 3 has
                // its line start at row 4.
                const int cr = r0 + a / 2, cc = c0 + a / 2;
                // The sum of a * a vectors of length 2 is divided by a, not by their number, so
                // the line can grow with the block to 2 * a cells. For a = 2 and four cells all
                // pointing east, the sum 8 gives 4 cells.
                sy /= static_cast<float>(a);
                sx /= static_cast<float>(a);
                // The cast drops fractions before the zoom is applied, so ends fall on whole
                // cells: a diagonal of 1.41 cells each way becomes 1.
                const int x2 = (static_cast<int>(sx) + cc) * z, y2 = (static_cast<int>(sy) + cr) * z;
                map.pen = TPen{colours::red, 1};
                map.moveTo(cc * z, cr * z);
                map.lineTo(x2, y2);
                map.pen = TPen{colours::silver, 3};
                map.moveTo(cc * z, cr * z);
                map.lineTo(x2, y2);
            }
        }
    });
}

void TFormResultViewer::SaveImage(const TImage& image) {
    // A cancelled dialog writes nothing.
    if (SaveBMPDialog->execute()) image.picture().saveToFile(SaveBMPDialog->fileName);
}

void TFormResultViewer::FormClose() {
    // The main form tests this pointer before it draws, so clearing it stops drawing into the
    // closed window. The comparison keeps the pointer if it already names another viewer.
    if (MainForm.OutputsViewer == this) MainForm.OutputsViewer = nullptr;
}

void TFormResultViewer::describeMembers(PropertyList& properties) const {
    properties.push_back({"CellCol", std::to_string(CellCol)});
    properties.push_back({"CellRow", std::to_string(CellRow)});
    properties.push_back({"DirectionX", floatText(DirectionX)});
    properties.push_back({"DirectionY", floatText(DirectionY)});
}

// The controls in a column, the map beside them and the legend beside the
// map; the map's viewport grows with the window.
LayoutNode TFormResultViewer::layout() {
    // Shortens the many fieldNode calls below; a width of 0 characters is passed where the caller
    // names none.
    auto f = [](TControl* c, std::string caption = "", std::string after = "", int chars = 0) {
        return fieldNode(*c, std::move(caption), std::move(after), chars);
    };
    LayoutNode slider = fieldNode(*SelectTime);
    slider.fixedWidth = 220;
    LayoutNode controls = columnNode(
        {frameNode("Time", {slider, columnNode({f(DisplTime, "Generations:", "", 8), f(DisplSimulTime, "Simul. time:", "", 8),
                                                f(DisplRealTime, "Real time:", "", 8)},
                                               true)}),
         frameNode("Display", {columnNode({f(ImmZoomFact, "Zoom:"), f(DisplayChoiceRadioGroup1, "Display:"),
                                           f(ColorChoiceRadioGroup1, "Colours:")},
                                          true)}),
         frameNode("Immigrations", {f(DrawMigrationDirectionCheck),
                                    rowNode({f(AggrFactorLabel), f(AggrFactorEdit, "", "", 4)})}),
         frameNode("Cell", {columnNode({f(SelRow_y, "Row :", "", 8), f(SelCol_x, "Col :", "", 8),
                                        f(CellDensity, "Density :", "", 8)},
                                       true)}),
         frameNode("World", {columnNode({f(NbActiveCells, "Nb active cells:", "", 8), f(ActivNbrRow, "Nb rows:", "", 8),
                                         f(ActivNbrCol, "Nb columns:", "", 8)},
                                        true)}),
         frameNode("DRAW", {rowNode({f(CarrCapButton), f(FrictionButton), f(ArrivalButton)}),
                            f(MinDensityArrivalTime, "Min density:", "", 5)})});
    // The legend's numbers are drawn small in its bitmap: shown up to twice
    // as large, whole in its box beside the map. The controls scroll in a
    // short window; the map's viewport takes the map's size when the window
    // first shows, from 300 x 300 up to 600 x 600.
    LayoutNode legend = areaNode(*ColorPalette, 2 * 50 + 8, 100, false, ScrollBox2);
    legend.zoom = 2;
    legend.fit = LayoutNode::Fit::Scale;
    legend.stretch = true;
    LayoutNode map = areaNode(*OutputImage, 604, 604, true, ScrollBoxSimFrictionOutput);
    // Both sizes are 4 above the viewport they hold: 304 for 300 and 604 for 600.
    map.minWidth = map.minHeight = 304;
    return rowNode({scrollNode("Controls", controls),
                    columnNode({map, rowNode({f(SaveToBMPButton), f(SaveLegendButton)})}), legend});
}

}  // namespace tarnwick
