// Where the main window's controls stand: four sheets, each a few columns
// of framed groups, captions measured by the layout. The texts here are
// the window's own captions; the controls keep theirs.
#include "platform/form_layout.h"
#include "ui/friction_form.h"

namespace tarnwick {

namespace {

using Nodes = std::vector<LayoutNode>;

// Wraps fieldNode so that the sheets below can list controls by pointer. The pointer is
// dereferenced untested, so the controls named in layout() must exist before it runs. The two
// texts stand before and after the control, and a chars of 0 gives no width of its own.
LayoutNode field(TControl* c, std::string caption = "", std::string after = "", int chars = 0) {
    return fieldNode(*c, std::move(caption), std::move(after), chars);
}

// For bars and sliders, which have no text of their own to measure: the width is set on the node
// after fieldNode has built it, so only the caption is left to measure.
LayoutNode fixed(TControl* c, std::string caption, int width) {
    LayoutNode n = fieldNode(*c, std::move(caption));
    n.fixedWidth = width;
    return n;
}

// For a control whose text changes while the window is open. The samples stand for the texts it
// may show later, so its room does not depend on the one it shows at the moment of layout.
LayoutNode sampled(TControl* c, std::string caption, std::vector<std::string> samples) {
    LayoutNode n = fieldNode(*c, std::move(caption));
    n.samples = std::move(samples);
    return n;
}

// The true passed to columnNode is what sets this apart from the plain columns below. It serves
// lists of captioned fields, such as the growth and migration rates, whose captions differ in
// length.
LayoutNode aligned(Nodes children) { return columnNode(std::move(children), true); }

}  // namespace

// Builds the tree from the leaves up: fields into rows and frames, frames into columns, columns
// into one node per tab sheet, and the sheets into the page control at the end. The nodes are
// local values copied into their parents, so a change to a node must come before the line that
// puts it into a frame or row; a later one would not reach the tree.
LayoutNode TFrictionForm::layout() {
    // Demographic simulations.
    // The model list comes with the settings: room for its longest item.
    LayoutNode models = field(SelDemogModel);
    // Serves as a measure only and selects nothing. If the settings bring a longer model name,
    // this text has to grow with it. It is set before models is copied into the frame below.
    models.samples = {"6. Two populations with competition density-independant"};
    LayoutNode model = frameNode("Model", {models,
                                           rowNode({field(Label42), field(ModelIDEdit, "", "", 4)})});
    // The two frames are alternatives for one place, not neighbours. Each carries its own group
    // box as the last argument, which ties the frame to the control that stands for it on the
    // form. The two-population frame sets one row per population, led by its label, where the
    // single one needs just a column.
    LayoutNode populations = oneOfNode(
        {frameNode("One population",
                   {aligned({field(GrowthREditOnePop, "Growth rate:", "", 8),
                             field(MigrMaxEditOnePop, "Migration rate:", "", 8)})},
                   OnePopGroupBox),
         frameNode("Two populations",
                   {rowNode({field(LabelP11), field(GrowthREdit, "Growth rate:", "", 8),
                             field(MigrMaxEdit, "Migration rate:", "", 8)}),
                    rowNode({field(LabelP22), field(EditGrowthRate_Neol, "Growth rate:", "", 8),
                             field(MigrMaxEdit2ndPop, "Migration rate:", "", 8)})},
                   TwoPopGroupBox)});
    LayoutNode interdeme = frameNode("Interdeme migration",
                                     {rowNode({field(MigrRateFromHGLabel), field(MigrRateFromNeolEdit, "", "", 8),
                                               field(MigrRateFromNeolLabel), field(MigrRateFromMesolEdit, "", "", 8)})},
                                     InterdemeMigrationGroupBox);
    LayoutNode time = frameNode("Time", {aligned({field(NbGeneration, "Generations:", "", 8),
                                                  field(GenerationDuration, "Generation time (years):", "", 8),
                                                  field(RealTimeBP, "Start (years BP):", "", 8)})});
    // The inner frame has its own group box, so it is tied to a different control than the
    // vegetation choice above it. Its edit stands between two labels, which makes the row read as
    // one phrase.
    LayoutNode environment = frameNode(
        "Environment", {field(Label13), field(StaticDynamRadioGroup, "Vegetation:"),
                        frameNode("Dynamic vegetation",
                                  {rowNode({field(DynVegLabel1), field(DynamicVegetationEdit, "", "", 6),
                                            field(DynVegLabel2)})},
                                  DynamicVostokGroupBox)});
    // The left column holds the boxes for bitmap series, the right one those for ASCII rasters.
    // The step edit stands above both columns.
    LayoutNode outputs = frameNode(
        "Outputs", {field(GenerateBMPEdit1, "Bitmaps every", "generations", 5),
                    rowNode({columnNode({field(GenerateBMPCheckBox1), field(GenerateMigrationBMPCheckBox1),
                                         field(GenerateOccupationBitmapCheckBox)}),
                             columnNode({field(GenerateDensityAsciiCheckBox), field(GenerateNumMigrantsAsciiCheckBox),
                                         field(GenerateOccupationAsciiCheckBox)})})});
    LayoutNode run = frameNode("Run", {rowNode({field(LoadData), field(RunSimul), field(ResultBitBtn)}),
                                       aligned({fixed(ProgressBar1, "Progress:", 300),
                                                field(SimulDurationLabel, "Run time (s):", "", 12)}),
                                       field(GenerateDensityBitmapButton)});
    // The row with the settings file and the population choice stays outside the large frame. That
    // frame has no caption, but is still tied to GroupBox14, so what concerns the box concerns the
    // two columns and not the opening row.
    LayoutNode demographic = sheetNode(
        *GenOutput,
        {rowNode({field(OpenSettingsBitBtn), field(EditinputProjectFileName, "", "", 60), field(Button_ViewSettingsFile),
                  field(LabelPop), field(ComboBoxNoPop, "", "", 4)}),
         frameNode("", {rowNode({columnNode({model, populations, interdeme, time}),
                                  columnNode({environment, outputs, run})})},
                   GroupBox14)});

    // Demographic time series: four charts in a 2 x 2 grid.
    const int chartW = 580, chartH = 240;
    // The four charts share chartW and chartH, which keeps the grid even: a size changed for one
    // chart alone would put its row or column out of line.
    LayoutNode density = frameNode("Density", {areaNode(*DemograpicChart, chartW, chartH),
                                               rowNode({field(DemogSaveToWMFButton), field(DemogWMFClipboardButton)})});
    LayoutNode emigrants = frameNode(
        "Emigrants", {areaNode(*MigrationChart, chartW, chartH),
                      rowNode({field(MigrSaveToWMFButton), field(MigrWMFClipboardButton)}),
                      rowNode({field(CheckBox1), fixed(ScrollBar2, "Depth:", 90), fixed(ScrollBar3, "Rotation:", 90),
                               fixed(ScrollBar4, "Elevation:", 90)})});
    LayoutNode cumulative = frameNode("Cumulative", {areaNode(*Cumul_Dens_chart, chartW, chartH),
                                                     rowNode({field(CummulSaveToWMFButton), field(BitBtn1)})});
    // The control tied to this frame is a tab sheet and not a group box as elsewhere. On this page
    // it appears as a frame in the grid, not as a page of its own.
    LayoutNode admixture = frameNode("Admixture events", {areaNode(*ChartMigrIntedeme, chartW, chartH),
                                                          rowNode({field(AdmixtSaveToWMFButton), field(BitBtn2)})},
                                     TabSheetMigrInterdeme);
    LayoutNode series = sheetNode(
        *TimeSeries, {rowNode({field(ActiveRow, "Row:", "", 5), field(ActiveCol, "Column:", "", 5),
                               field(MessageBar, "", "", 60)}),
                      rowNode({density, emigrants}), rowNode({cumulative, admixture})});

    // Coalescent simulations.
    LayoutNode inputs = frameNode(
        "Input files", {aligned({rowNode({field(EditInputFileNameCoalSims, "Sample file:", "", 20),
                                          field(ButtonSimParamInputFile)}),
                                 rowNode({field(EditInputFileNameParFile, "Genetic data file:", "", 20), field(Button2)})})});
    LayoutNode simulations = frameNode(
        "Simulations", {aligned({field(EditNumSimulations, "Number of simulations:", "", 8),
                                 field(EditMaxsimGenCoal, "Max. generations:", "", 8),
                                 field(EditTauvalue, "Tau:", "", 8), field(Editancestralsize, "Ancestral size:", "", 8)})});
    LayoutNode files = frameNode(
        "Output files", {field(CheckBoxGenealogy), field(CheckBoxNexus), field(CheckBoxImmigrants), field(CheckBoxCoalTree),
                         field(CheckBoxCoaldist), field(CheckBoxTempCoal)});
    LayoutNode bitmaps = frameNode(
        "Genetic bitmaps",
        {rowNode({field(CheckBoxGeneticBitmap), field(EditEveryGeneration, "every", "generations", 5)}),
         aligned({field(RadioGroupColorGenetics, "Colours:"), field(RadioGroupBackgroundGenetics, "Background:")})});
    // The status line changes as a run proceeds, so its possible texts are listed as samples. A
    // new status longer than these belongs in the list too. The counters below it hold numbers and
    // get a width of 10 characters instead.
    LayoutNode status = frameNode(
        "Status", {sampled(LabelCoalescentSimulStatus, "",
                           {"No demographic simulations available", "No demographic database available",
                            "Executing Demographic Simulation...", "Ready to simulate genetics",
                            "Simulations are running...", "Simulations are over!"}),
                   field(LabelNumberOfGenetSimul, "Simulation:", "", 8),
                   aligned({field(LabelCoalTime, "Coalescent time:", "", 10),
                            field(LabelFrictionTime, "Friction time:", "", 10),
                            field(LabelRemainingLineages, "Remaining lineages:", "", 10),
                            field(LabelActiveDemes, "Active demes:", "", 10),
                            field(LabelCoalEvents, "Coalescences:", "", 10),
                            field(LabelMigrationEvents, "Migrations:", "", 10)})});
    LayoutNode coalescenceMap = frameNode(
        "Coalescence map", {rowNode({field(EditRefreshRateCoalescence, "Refresh every", "generations", 5),
                                     field(ComboBoxZoomFactorCoalescence, "Zoom:", "", 3)}),
                            areaNode(*CoalescenceImage, 400, 400, true)});
    // Three blocks side by side: what a run reads and writes, its status with the buttons that
    // start or draw it, and the map. The buttons share the middle column with the status so that
    // the map keeps a column to itself.
    LayoutNode coalescent = sheetNode(
        *TabSheetCoalSimul,
        {rowNode({columnNode({inputs, simulations, files, bitmaps}),
                  columnNode({status, rowNode({field(ButtonSimulGenetdata), field(ButtonDrawCoalescentMap),
                                               field(ButtonMRCAMaps)})}),
                  coalescenceMap})});

    // Vegetation and Vostok.
    const int vegetation = 270;
    // One builder for the three vegetation maps keeps their frames and areas equal. The hint is
    // set behind the zoom box; two maps pass an empty one, and only the intermediate map, which
    // has a click handler, tells the user to click.
    auto map = [&](const char* caption, TComboBox* zoom, TImage* image, std::string hint) {
        return frameNode(caption, {field(zoom, "Zoom:", std::move(hint)), areaNode(*image, vegetation, vegetation)});
    };
    // The palette's numbers are drawn small in its bitmap: shown twice as large.
    LayoutNode paletteArea = areaNode(*VostokPalette, 2 * 50 + 20, vegetation + 32);
    // The area was reserved with this factor in mind: 2 * 50 + 20 gives 120 across, room for a
    // bitmap 50 wide at twice its size and 20 to spare. A wider palette bitmap needs both numbers
    // looked at together.
    paletteArea.zoom = 2;
    LayoutNode palette = frameNode("Palette", {paletteArea});
    LayoutNode vostok = sheetNode(
        *TabSheetVostok,
        {rowNode({field(LoadVostokDataButton), fixed(SelectVostokTime, "Time:", 300), field(DisplTime, "", "years", 8)}),
         rowNode({map("Present Potential Vegetation", ZoomFactorPP, PresentVegImage, ""),
                  map("Last Glacial Maximum Vegetation", ZoomFactorLGM, LGMVegImage, ""),
                  map("Intermediate Vegetation", ZoomFactorIntermediate, IntermediateVeg, "Click on the map to refresh"),
                  palette}),
         areaNode(*VostokGraphic, 1150, 280)});

    // The order of this list is the order of the pages, and it follows the order in which the form
    // declares its tab sheets.
    return pagesNode(*PageControl1, {demographic, series, coalescent, vostok});
}

}  // namespace tarnwick
