/*
 * Builds the main window and runs the workflow behind its buttons: open a settings file, build the
 * World, simulate the demography, then simulate the genetics. Each stage enables the controls of
 * the next, and a new build disables the genetic ones until another run has finished. The form is
 * also the window the World talks to: the engine reports progress, errors and captions through the
 * small methods at the end. The generation, layer and scale members are shared by the maps, the
 * output series and the outputs viewer, so code that changes them for a while has to put them
 * back.
 */
#include "ui/friction_form.h"

#include <unistd.h>

#include <climits>
#include <iostream>

#include "platform/desktop_open.h"
#include "platform/text_conversion.h"
#include "ui/friction_viewer.h"
#include "ui/result_viewer.h"
#include "ui/typed_number.h"
#include "world/exception.h"
#include "world/globals.h"
#include "world/log_file.h"
#include "world/settings.h"

namespace tarnwick {

// Set as the last step of the constructor and cleared by the destructor, so it is null while a
// form is still being built.
TFrictionForm* FrictionForm = nullptr;

namespace {

std::string text(const my_string& s) { return s.c_str(); }

}  // namespace

// World is handed the form before the pages exist. The window methods it can call, such as
// progressStepBy, use controls that the build functions create, so they work only once those have
// run.
TFrictionForm::TFrictionForm(TApplication& application)
    : TForm(application, "PELTERRA 2", 900, 700), World(this) {
    PageControl1 = &add<TPageControl>(nullptr, "PageControl1");
    GenOutput = &add<TTabSheet>(PageControl1, "GenOutput", "Demographic simulations");
    TimeSeries = &add<TTabSheet>(PageControl1, "TimeSeries", "Demographic time series");
    TabSheetCoalSimul = &add<TTabSheet>(PageControl1, "TabSheetCoalSimul", "Coalescent simulations");
    TabSheetVostok = &add<TTabSheet>(PageControl1, "TabSheetVostok", "Vegetation Vostok");
    buildDemographicPage();
    buildTimeSeriesPage();
    buildCoalescencePage();
    buildVostokPage();

    // The state the workflow starts from.
    ComboBoxZoomFactorCoalescence->setItemIndex(2);
    EditRefreshRateCoalescence->setText("10");
    EditMaxsimGenCoal->setText("5000");
    EditTauvalue->setText("100000");
    Editancestralsize->setText("0");
    EditNumSimulations->setText("1");
    ComboBoxNoPop->setVisible(true);
    ComboBoxNoPop->setEnabled(false);
    LabelPop->setVisible(true);
    LabelPop->setEnabled(false);
    for (TControl* c : std::initializer_list<TControl*>{LabelP11, LabelP22, EditGrowthRate_Neol, MigrMaxEdit2ndPop,
                                                         InterdemeMigrationGroupBox, MigrRateFromNeolEdit,
                                                         MigrRateFromMesolEdit, MigrRateFromHGLabel,
                                                         MigrRateFromNeolLabel})
        c->setVisible(true);
    // Shown but not usable yet. LoadDataClick enables the growth and migration edits of the second
    // population once a world with two layers is built, and RunSimulClick enables EditTauvalue and
    // Editancestralsize when the settings have more than one source.
    for (TControl* c : std::initializer_list<TControl*>{LabelP22, EditGrowthRate_Neol, MigrMaxEdit2ndPop,
                                                         InterdemeMigrationGroupBox, MigrRateFromNeolEdit,
                                                         MigrRateFromMesolEdit, MigrRateFromHGLabel,
                                                         MigrRateFromNeolLabel, EditTauvalue, Editancestralsize})
        c->setEnabled(false);
    // Without the bitmap, OnClickZoomFactorCoalescence returns before drawing; the next genetic
    // simulation creates a new one.
    OnClose = [this] { CoalescenceBitmap.reset(); };
    // The viewers open where they leave the workflow's buttons and the
    // tabs of its sheets in reach.
    keepInSight = {LoadData, RunSimul, PageControl1};
    FrictionForm = this;
}

TFrictionForm::~TFrictionForm() {
    // The comparison keeps the pointer intact when another form has registered itself since.
    if (FrictionForm == this) FrictionForm = nullptr;
}

// processMessages lets clicks arrive while a long step is still running, so the buttons that work
// on the World or its results carry this mark.
void TFrictionForm::guard(TButton* button) { button->guardedWhileBusy = true; }

// Creates the first page from the outside in, since add needs the parent to exist, and attaches
// the handlers after the last control, because the handlers reach across the whole page.
void TFrictionForm::buildDemographicPage() {
    OpenSettingsBitBtn = &add<TButton>(GenOutput, "OpenSettingsBitBtn", "Open Settings...");
    BrowseProjectDialog = &addDialog("BrowseProjectDialog", false, "Text files (.txt)|*.txt|All files|*.*");
    EditinputProjectFileName = &add<TEdit>(GenOutput, "EditinputProjectFileName",
                                           "Open a Settings file before changing parameter values below...");
    Button_ViewSettingsFile = &add<TButton>(GenOutput, "Button_ViewSettingsFile", "View Settings File");
    GroupBox14 = &add<TGroupBox>(GenOutput, "GroupBox14", "");
    // The box holds the Build World and RUN buttons, so hiding it keeps both out of reach until
    // OpenSettingsBitBtnClick has read a settings file and shows it.
    GroupBox14->setVisible(false);
    OnePopGroupBox = &add<TGroupBox>(GroupBox14, "OnePopGroupBox", "One population");
    GrowthREditOnePop = &add<TEdit>(OnePopGroupBox, "GrowthREditOnePop", "0.1");
    MigrMaxEditOnePop = &add<TEdit>(OnePopGroupBox, "MigrMaxEditOnePop", "0.2");
    TwoPopGroupBox = &add<TGroupBox>(GroupBox14, "TwoPopGroupBox", "Two populations");
    TwoPopGroupBox->setVisible(false);
    LabelP11 = &add<TLabel>(TwoPopGroupBox, "LabelP11", "P1");
    GrowthREdit = &add<TEdit>(TwoPopGroupBox, "GrowthREdit", "0.1");
    MigrMaxEdit = &add<TEdit>(TwoPopGroupBox, "MigrMaxEdit", "0.2");
    LabelP22 = &add<TLabel>(TwoPopGroupBox, "LabelP22", "P2");
    EditGrowthRate_Neol = &add<TEdit>(TwoPopGroupBox, "EditGrowthRate_Neol", "0.1");
    MigrMaxEdit2ndPop = &add<TEdit>(TwoPopGroupBox, "MigrMaxEdit2ndPop", "0.2");
    InterdemeMigrationGroupBox = &add<TGroupBox>(GroupBox14, "InterdemeMigrationGroupBox", "Interdeme migration");
    MigrRateFromHGLabel = &add<TLabel>(InterdemeMigrationGroupBox, "MigrRateFromHGLabel", "P2 to P1");
    MigrRateFromNeolEdit = &add<TEdit>(InterdemeMigrationGroupBox, "MigrRateFromNeolEdit", "0.1");
    MigrRateFromNeolLabel = &add<TLabel>(InterdemeMigrationGroupBox, "MigrRateFromNeolLabel", "P1 to P2");
    MigrRateFromMesolEdit = &add<TEdit>(InterdemeMigrationGroupBox, "MigrRateFromMesolEdit", "0.0");
    SelDemogModel = &add<TComboBox>(GroupBox14, "SelDemogModel",
                                    std::vector<std::string>{"The list is controled when settings are read"},
                                    "choose a migration model");
    Label42 = &add<TLabel>(GroupBox14, "Label42", "Alternative model ID: ");
    ModelIDEdit = &add<TEdit>(GroupBox14, "ModelIDEdit", "6");
    Label42->setVisible(false);
    ModelIDEdit->setVisible(false);
    NbGeneration = &add<TEdit>(GroupBox14, "NbGeneration", "500");
    GenerationDuration = &add<TEdit>(GroupBox14, "GenerationDuration", "20");
    RealTimeBP = &add<TEdit>(GroupBox14, "RealTimeBP", "-120000");
    Label13 = &add<TLabel>(GroupBox14, "Label13", "Settings linked to the environment must be set in the Settings file");
    StaticDynamRadioGroup =
        &add<TRadioGroup>(GroupBox14, "StaticDynamRadioGroup", "", std::vector<std::string>{"Static", "Dynamic"}, 0);
    DynamicVostokGroupBox = &add<TGroupBox>(GroupBox14, "DynamicVostokGroupBox", "Dynamic vegetation");
    DynVegLabel1 = &add<TLabel>(DynamicVostokGroupBox, "DynVegLabel1", "every");
    DynamicVegetationEdit = &add<TEdit>(DynamicVostokGroupBox, "DynamicVegetationEdit", "500");
    DynVegLabel2 = &add<TLabel>(DynamicVostokGroupBox, "DynVegLabel2", "years");
    GenerateBMPEdit1 = &add<TEdit>(GroupBox14, "GenerateBMPEdit1", "50");
    GenerateBMPCheckBox1 = &add<TCheckBox>(GroupBox14, "GenerateBMPCheckBox1", "population density");
    GenerateMigrationBMPCheckBox1 = &add<TCheckBox>(GroupBox14, "GenerateMigrationBMPCheckBox1", "number of migrants");
    GenerateOccupationBitmapCheckBox = &add<TCheckBox>(GroupBox14, "GenerateOccupationBitmapCheckBox", "occupation");
    GenerateDensityAsciiCheckBox =
        &add<TCheckBox>(GroupBox14, "GenerateDensityAsciiCheckBox", " generate ASCII raster of density");
    GenerateNumMigrantsAsciiCheckBox =
        &add<TCheckBox>(GroupBox14, "GenerateNumMigrantsAsciiCheckBox", " generate ASCII raster of migrants");
    GenerateOccupationAsciiCheckBox =
        &add<TCheckBox>(GroupBox14, "GenerateOccupationAsciiCheckBox", " generate ASCII raster of occupation");
    LoadData = &add<TButton>(GroupBox14, "LoadData", "Build World");
    RunSimul = &add<TButton>(GroupBox14, "RunSimul", "RUN");
    ResultBitBtn = &add<TButton>(GroupBox14, "ResultBitBtn", "Show results");
    // LoadDataClick enables RUN and the results button after a successful build; before that there
    // is no world to run or show.
    RunSimul->setEnabled(false);
    ResultBitBtn->setEnabled(false);
    ProgressBar1 = &add<TProgressBar>(GroupBox14, "ProgressBar1", 100);
    SimulDurationLabel = &add<TLabel>(GroupBox14, "SimulDurationLabel", "0");
    GenerateDensityBitmapButton = &add<TButton>(GroupBox14, "GenerateDensityBitmapButton", "Output again after simulation");
    GenerateDensityBitmapButton->setEnabled(false);
    LabelPop = &add<TLabel>(GenOutput, "LabelPop", "Population shown: ");
    // The order of the entries is the order of the layers: ComboBoxNoPopChange takes the index of
    // P1 or P2 directly as the layer number.
    ComboBoxNoPop = &add<TComboBox>(GenOutput, "ComboBoxNoPop", std::vector<std::string>{"P1", "P2"}, "P1");

    OpenSettingsBitBtn->OnClick = [this] { OpenSettingsBitBtnClick(); };
    Button_ViewSettingsFile->OnClick = [this] { Button_ViewSettingsFileClick(); };
    LoadData->OnClick = [this] { LoadDataClick(); };
    RunSimul->OnClick = [this] { RunSimulClick(); };
    ResultBitBtn->OnClick = [this] { ResultBitBtnClick(); };
    GenerateDensityBitmapButton->OnClick = [this] { GenerateDensityBitmapButtonClick(); };
    SelDemogModel->OnChange = [this] { SelDemogModelChange(); };
    StaticDynamRadioGroup->OnClick = [this] { StaticDynamRadioGroupClick(); };
    NbGeneration->OnChange = [this] { NbGenerationChange(); };
    ComboBoxNoPop->OnChange = [this] { ComboBoxNoPopChange(); };
    for (TButton* b : {OpenSettingsBitBtn, LoadData, RunSimul, ResultBitBtn, GenerateDensityBitmapButton}) guard(b);
}

// Creates the page of charts for one cell. The handlers only change chart properties or pass a
// chart on to saveChart and copyChart; the curves themselves come from ActiveRowChange and
// UpdateCellCharts.
void TFrictionForm::buildTimeSeriesPage() {
    ActiveRow = &add<TComboBox>(TimeSeries, "ActiveRow", std::vector<std::string>{}, "");
    ActiveCol = &add<TComboBox>(TimeSeries, "ActiveCol", std::vector<std::string>{}, "");
    MessageBar = &add<TEdit>(TimeSeries, "MessageBar", "");
    DemograpicChart = &add<TChart>(TimeSeries, "DemograpicChart", "Density per generation", "Generations",
                                   "Number of people per cell", false);
    DemograpicChart->addSeries("Density", colours::red, false);
    MigrationChart = &add<TChart>(TimeSeries, "MigrationChart", "Number of emmigrants per generation", "Generations",
                                  "Emmigrants per generation", true);
    // ActiveRowChange fills these series by position, 0 to 3 for north, south, east and west, so
    // their order here must match it.
    MigrationChart->addSeries("North", colours::red);
    MigrationChart->addSeries("South", colours::green);
    MigrationChart->addSeries("East", colours::yellow);
    MigrationChart->addSeries("West", colours::seaBlue);
    Cumul_Dens_chart = &add<TChart>(TimeSeries, "Cumul_Dens_chart", "Cummulative density over all generations",
                                    "Generations", "Cummulative number of people", false);
    Cumul_Dens_chart->addSeries("Cumulative density", colours::red, false);
    TabSheetMigrInterdeme = &add<TTabSheet>(TimeSeries, "TabSheetMigrInterdeme", "Admixture events");
    TabSheetMigrInterdeme->setVisible(false);
    ChartMigrIntedeme = &add<TChart>(TabSheetMigrInterdeme, "ChartMigrIntedeme",
                                     "Number of admixture events per generation", "Generations",
                                     "Number of admixture events", true);
    // Series 0 takes the migration from deme 0 to deme 1 and series 1 the opposite direction,
    // again by position in ActiveRowChange.
    ChartMigrIntedeme->addSeries("P1 to P2", colours::red);
    ChartMigrIntedeme->addSeries("P2 to P1", colours::green);
    CheckBox1 = &add<TCheckBox>(TimeSeries, "CheckBox1", "3D");
    ScrollBar2 = &add<TScrollBar>(TimeSeries, "ScrollBar2", 1, 100, 15);
    ScrollBar3 = &add<TScrollBar>(TimeSeries, "ScrollBar3", 270, 360, 360);
    ScrollBar4 = &add<TScrollBar>(TimeSeries, "ScrollBar4", 270, 360, 360);
    // The sliders act on the 3D view, so they wait for CheckBox1, which switches them together
    // with view3D.
    for (TScrollBar* s : {ScrollBar2, ScrollBar3, ScrollBar4}) s->setEnabled(false);
    SaveWMFDialog1 = &addDialog("SaveWMFDialog1", true, "SVG files (.svg)|*.svg|All Files (*.*)|*.*", "svg",
                                "Save to SVG");
    DemogSaveToWMFButton = &add<TButton>(TimeSeries, "DemogSaveToWMFButton", "Save to *.SVG...");
    MigrSaveToWMFButton = &add<TButton>(TimeSeries, "MigrSaveToWMFButton", "Save to *.SVG...");
    CummulSaveToWMFButton = &add<TButton>(TimeSeries, "CummulSaveToWMFButton", "Save to *.SVG...");
    AdmixtSaveToWMFButton = &add<TButton>(TabSheetMigrInterdeme, "AdmixtSaveToWMFButton", "Save to *.SVG...");
    DemogWMFClipboardButton = &add<TButton>(TimeSeries, "DemogWMFClipboardButton", "Copy to Clipboard");
    MigrWMFClipboardButton = &add<TButton>(TimeSeries, "MigrWMFClipboardButton", "Copy to Clipboard");
    BitBtn1 = &add<TButton>(TimeSeries, "BitBtn1", "Copy to Clipboard");
    BitBtn2 = &add<TButton>(TabSheetMigrInterdeme, "BitBtn2", "Copy to Clipboard");

    // Row and column share one handler, because it reads both boxes each time.
    ActiveRow->OnChange = [this] { ActiveRowChange(); };
    ActiveCol->OnChange = [this] { ActiveRowChange(); };
    CheckBox1->OnClick = [this] {
        MigrationChart->view3D = CheckBox1->checked();
        MigrationChart->update();
        for (TScrollBar* s : {ScrollBar2, ScrollBar3, ScrollBar4}) s->setEnabled(MigrationChart->view3D);
    };
    ScrollBar2->OnChange = [this] {
        MigrationChart->depthPercent = ScrollBar2->position();
        MigrationChart->update();
    };
    ScrollBar3->OnChange = [this] {
        // A position change while the slider is disabled is ignored; otherwise it would clear
        // orthogonal and turn a flat chart.
        if (!ScrollBar3->enabled()) return;
        MigrationChart->orthogonal = false;
        MigrationChart->rotation = ScrollBar3->position();
        MigrationChart->update();
    };
    ScrollBar4->OnChange = [this] {
        if (!ScrollBar4->enabled()) return;
        MigrationChart->orthogonal = false;
        MigrationChart->elevation = ScrollBar4->position();
        MigrationChart->update();
    };
    DemogSaveToWMFButton->OnClick = [this] { saveChart(*DemograpicChart); };
    MigrSaveToWMFButton->OnClick = [this] { saveChart(*MigrationChart); };
    CummulSaveToWMFButton->OnClick = [this] { saveChart(*Cumul_Dens_chart); };
    AdmixtSaveToWMFButton->OnClick = [this] { saveChart(*ChartMigrIntedeme); };
    DemogWMFClipboardButton->OnClick = [this] { copyChart(*DemograpicChart); };
    MigrWMFClipboardButton->OnClick = [this] { copyChart(*MigrationChart); };
    BitBtn1->OnClick = [this] { copyChart(*Cumul_Dens_chart); };
    BitBtn2->OnClick = [this] { copyChart(*ChartMigrIntedeme); };
}

// Creates the page for the genetic simulation. The option boxes have no handlers of their own;
// their state is read when a simulation starts or while it runs, for instance through
// geneticBitmapChecked.
void TFrictionForm::buildCoalescencePage() {
    TTabSheet* page = TabSheetCoalSimul;
    EditInputFileNameCoalSims = &add<TEdit>(page, "EditInputFileNameCoalSims", "");
    ButtonSimParamInputFile = &add<TButton>(page, "ButtonSimParamInputFile", "Browse ...");
    OpenDialogGeneticInputFile = &addDialog("OpenDialogGeneticInputFile", false,
                                            "Genetic samples file (*.sam)|*.sam|All files (*.*)|*.*");
    EditInputFileNameParFile = &add<TEdit>(page, "EditInputFileNameParFile", "");
    Button2 = &add<TButton>(page, "Button2", "Browse ...");
    OpenDialogGeneticParFile = &addDialog("OpenDialogGeneticParFile", false,
                                          "Genetic parameter file (*.par)|*.par|All files (*.*)|*.*");
    EditNumSimulations = &add<TEdit>(page, "EditNumSimulations", "1");
    EditMaxsimGenCoal = &add<TEdit>(page, "EditMaxsimGenCoal", "10000");
    EditTauvalue = &add<TEdit>(page, "EditTauvalue", "");
    Editancestralsize = &add<TEdit>(page, "Editancestralsize", "");
    CheckBoxGenealogy = &add<TCheckBox>(page, "CheckBoxGenealogy", "Genealogies");
    CheckBoxNexus = &add<TCheckBox>(page, "CheckBoxNexus", "Nexus file");
    CheckBoxImmigrants = &add<TCheckBox>(page, "CheckBoxImmigrants", "Immigrants distribution");
    CheckBoxCoalTree = &add<TCheckBox>(page, "CheckBoxCoalTree", "Coalecent trees");
    CheckBoxCoaldist = &add<TCheckBox>(page, "CheckBoxCoaldist", "Coalescent spatial distribution");
    CheckBoxTempCoal = &add<TCheckBox>(page, "CheckBoxTempCoal", "Coalescent temporal distribution");
    CheckBoxGeneticBitmap = &add<TCheckBox>(page, "CheckBoxGeneticBitmap", "Generate bitmap");
    EditEveryGeneration = &add<TEdit>(page, "EditEveryGeneration", "100");
    RadioGroupColorGenetics =
        &add<TRadioGroup>(page, "RadioGroupColorGenetics", "", std::vector<std::string>{"Gray", "Color"}, 0);
    RadioGroupBackgroundGenetics = &add<TRadioGroup>(page, "RadioGroupBackgroundGenetics", "",
                                                     std::vector<std::string>{"Occupation", "Density"}, 0);
    EditRefreshRateCoalescence = &add<TEdit>(page, "EditRefreshRateCoalescence", "10");
    // The list skips 7 and 9, so an index does not give the factor by adding 1. coalescenceZoomOf
    // holds the same eight values in the same order, and both have to change together.
    ComboBoxZoomFactorCoalescence = &add<TComboBox>(
        page, "ComboBoxZoomFactorCoalescence", std::vector<std::string>{"1", "2", "3", "4", "5", "6", "8", "10"}, "");
    LabelCoalescentSimulStatus =
        &add<TLabel>(page, "LabelCoalescentSimulStatus", "No demographic simulations available");
    LabelNumberOfGenetSimul = &add<TLabel>(page, "LabelNumberOfGenetSimul", "");
    LabelNumberOfGenetSimul->setVisible(false);
    LabelCoalTime = &add<TLabel>(page, "LabelCoalTime", "0");
    LabelFrictionTime = &add<TLabel>(page, "LabelFrictionTime", "0");
    LabelRemainingLineages = &add<TLabel>(page, "LabelRemainingLineages", "0");
    LabelActiveDemes = &add<TLabel>(page, "LabelActiveDemes", "0");
    LabelCoalEvents = &add<TLabel>(page, "LabelCoalEvents", "0");
    LabelMigrationEvents = &add<TLabel>(page, "LabelMigrationEvents", "0");
    ButtonSimulGenetdata = &add<TButton>(page, "ButtonSimulGenetdata", "Do simulations !");
    ButtonDrawCoalescentMap = &add<TButton>(page, "ButtonDrawCoalescentMap", "Coalescences");
    ButtonMRCAMaps = &add<TButton>(page, "ButtonMRCAMaps", "MRCA");
    CoalescenceImage = &add<TImage>(page, "CoalescenceImage");
    // RunSimulClick enables the first of these at the end of a demographic run, and
    // ButtonSimulGenetdataClick enables the two map buttons after a complete genetic one.
    for (TButton* b : {ButtonSimulGenetdata, ButtonDrawCoalescentMap, ButtonMRCAMaps}) {
        b->setEnabled(false);
        guard(b);
    }
    ButtonSimParamInputFile->OnClick = [this] { OnClickButtonSimParamInputFile(); };
    Button2->OnClick = [this] { OnClickButtonParFile(); };
    ButtonSimulGenetdata->OnClick = [this] { ButtonSimulGenetdataClick(); };
    ComboBoxZoomFactorCoalescence->OnChange = [this] { OnClickZoomFactorCoalescence(); };
    // The map is drawn and the caption set before the viewer is shown, so it does not appear
    // empty.
    ButtonDrawCoalescentMap->OnClick = [this] {
        TFormFrictionViewer& viewer = openMapViewer(*this, nullptr);
        viewer.DrawNumCoalEventsMap();
        viewer.setCaption("Number of Coalescent Events Map");
        viewer.show();
    };
    ButtonMRCAMaps->OnClick = [this] {
        TFormFrictionViewer& viewer = openMapViewer(*this, nullptr);
        viewer.DrawMRCADensity2();
        viewer.setCaption("MRCA Distribution Map");
        viewer.show();
    };
    EditRefreshRateCoalescence->OnChange = [this] { OnClickRefreshRate(); };
}

// Creates the vegetation page with three maps, each having its own zoom box, and the temperature
// chart whose points arrive through addVostokPoint.
void TFrictionForm::buildVostokPage() {
    TTabSheet* page = TabSheetVostok;
    // These factors run from 1 to 8 without a gap, so the zoom is the index plus 1: "X 3" has
    // index 2 and gives 3.
    const std::vector<std::string> zooms = {"X 1", "X 2", "X 3", "X 4", "X 5", "X 6", "X 7", "X 8"};
    LoadVostokDataButton = &add<TButton>(page, "LoadVostokDataButton", "Load Data");
    LoadVostokDataButton->setEnabled(false);
    guard(LoadVostokDataButton);
    ZoomFactorPP = &add<TComboBox>(page, "ZoomFactorPP", zooms, "Zoom factor");
    ZoomFactorLGM = &add<TComboBox>(page, "ZoomFactorLGM", zooms, "Zoom factor");
    ZoomFactorIntermediate = &add<TComboBox>(page, "ZoomFactorIntermediate", zooms, "Zoom factor");
    SelectVostokTime = &add<TTrackBar>(page, "SelectVostokTime", 0, 100, 0);
    DisplTime = &add<TEdit>(page, "DisplTime", "0");
    PresentVegImage = &add<TImage>(page, "PresentVegImage");
    LGMVegImage = &add<TImage>(page, "LGMVegImage");
    IntermediateVeg = &add<TImage>(page, "IntermediateVeg");
    VostokPalette = &add<TImage>(page, "VostokPalette");
    VostokGraphic = &add<TChart>(page, "VostokGraphic", "Vostok Icecore Temperature Change", "Time (years)",
                                 "Temp. Change (C)", false);
    VostokGraphic->bottomAxisInverted = true;
    // Series 0 must stay the temperature data, since addVostokPoint adds its points to that index.
    VostokGraphic->addSeries("Vostok Data", colours::red, false);
    VostokGraphic->addSeries("Time avancement", colours::seaBlue, false);
    LoadVostokDataButton->OnClick = [this] { LoadVostokDataButtonClick(); };
    // Attaches one zoom box to its map. The inner function copies the pointers and not references
    // to the parameters, which are gone when a change arrives; zoom points to a member of the
    // form, so the new factor outlasts the call.
    auto zoomChange = [this](TComboBox* box, int* zoom, TImage* image, int kind) {
        box->OnChange = [this, box, zoom, image, kind] {
            *zoom = box->itemIndex() + 1;
            DrawVegetationMap(*image, *zoom, kind, ShownLayer);
        };
    };
    zoomChange(ZoomFactorPP, &VegZoomPresent, PresentVegImage, 0);
    zoomChange(ZoomFactorLGM, &VegZoomLGM, LGMVegImage, 1);
    zoomChange(ZoomFactorIntermediate, &VegZoomIntermediate, IntermediateVeg, 2);
    SelectVostokTime->OnChange = [this] { SelectVostokTimeChange(); };
    IntermediateVeg->OnClick = [this] { IntermediateVegClick(); };
}

// ---- Workflow --------------------------------------------------------------

template <class Steps>
void TFrictionForm::engineStep(const char* prefix, const char* fixedText, const char* fixedCaption, Steps steps) {
    try {
        steps();
    } catch (const TException& e) {
        const std::string message = text(e.getMessage());
        logFile << "\nERROR: " << message << std::endl;
        std::cout << "\nERROR: " << message << std::endl;
        application().reportError(prefix + message);
    } catch (const std::exception& e) {
        // A text typed into a box that does not read, an allocation that
        // failed: the step stops with the reason.
        application().reportError(std::string(prefix) + e.what());
    } catch (...) {
        // Nothing is known about an exception of another type, so the fixed text and caption stand
        // in for its message.
        application().reportError(fixedText, fixedCaption);
    }
}

void TFrictionForm::OpenSettingsBitBtnClick() {
    // Declared outside the step, so it lasts until the handler ends and also covers the reporting
    // of an error.
    TApplication::BusyScope busy(application());
    engineStep("Problem when loading project file: ", "Problem when loading project file.",
               "ERROR: loading project file", [&] {
                   char directory[PATH_MAX];
                   // The directory is noted before the dialog opens and restored after the
                   // settings are read, so that choosing a file elsewhere does not move the
                   // program's working directory. If getcwd fails there is nothing to return to,
                   // and the chdir below is skipped.
                   const bool remembered = getcwd(directory, sizeof directory) != nullptr;
                   // Cancelling keeps what was loaded before.
                   if (!BrowseProjectDialog->execute()) return;
                   // Hidden during the reading and shown again as the last step: if the reading
                   // throws, the box stays hidden and no world can be built from settings read
                   // halfway.
                   GroupBox14->setVisible(false);
                   EditinputProjectFileName->setText(BrowseProjectDialog->fileName);
                   World.Settings.settingsFileName = EditinputProjectFileName->text().c_str();
                   World.Settings.readInputFile(World.Settings.settingsFileName, 0);
                   updateGraphicSettings();
                   updateGraphicGeneticSettings();
                   if (remembered && chdir(directory) != 0) logFile << "Cannot return to " << directory << std::endl;
                   GroupBox14->setVisible(true);
               });
}

// Returns the outputs viewer and creates it on first use. The application owns the viewer; the
// form keeps a plain pointer, which other methods test for null before they use it.
TFormResultViewer& TFrictionForm::outputsViewer() {
    if (!OutputsViewer) {
        auto viewer = std::make_unique<TFormResultViewer>(application(), *this);
        viewer->setCaption("Outputs");
        // The pointer has to be taken before the move, which leaves the unique_ptr empty.
        OutputsViewer = viewer.get();
        application().adopt(std::move(viewer), "OutputsViewer");
    }
    return *OutputsViewer;
}

// Builds a world from the settings file and the values in the window. The file is read again, the
// edits are applied over it, the result is checked, and only then does BuildWorld run. The
// controls for the next stage are enabled at the end, so a step that throws or returns early does
// not reach them.
void TFrictionForm::LoadDataClick() {
    TApplication::BusyScope busy(application());
    engineStep("Problem when loading project file: ", "Problem when loading project file.",
               "ERROR: loading project file", [&] {
                   // Created before the build because setNbActiveCells and its neighbours drop
                   // their captions when there is no viewer.
                   outputsViewer();
                   // The index belongs to the world that is about to be replaced, so it is dropped
                   // before anything else can fail.
                   cellIndex.valid = false;
                   World.Settings.settingsFileName = EditinputProjectFileName->text().c_str();
                   World.Settings.readInputFile(World.Settings.settingsFileName, 1);
                   // Must come after the reading: the other way round, the file would overwrite
                   // the values typed into the window.
                   updateNumericSettings();
                   // The World runs what it is given: values outside their
                   // meaning are refused here, before anything is built.
                   World.Settings.checkValues();
                   if (!World.BuildWorld()) {
                       application().reportError("Error with constructing a World from the settings file '" +
                                                     std::string(World.Settings.settingsFileName.c_str()) + "'",
                                                 "ERROR: BuildWorld");
                       return;
                   }
                   // The build sets RealBPTime from its own clock; the edit
                   // shows it so that RUN writes it back unchanged.
                   RealTimeBP->setText(text(World.Settings.getParameter("RealBPTime", true)));
                   // Comes before the drawing, because it forgets the largest values of the old
                   // world and sets the shown generation back to 0.
                   FillGridLists();
                   ScaleMaximum = 1000;
                   TFormResultViewer& viewer = outputsViewer();
                   viewer.show();
                   viewer.AggrFactorEdit->setEnabled(false);
                   viewer.AggrFactorLabel->setEnabled(false);
                   viewer.RedrawLegend(ShownLayer);
                   viewer.Redraw(ShownLayer);
                   viewer.FrictionButton->setEnabled(true);
                   viewer.CarrCapButton->setEnabled(true);
                   if (NumLayers == 2) {
                       for (TControl* c : std::initializer_list<TControl*>{EditGrowthRate_Neol, MigrMaxEdit2ndPop,
                                                                            ComboBoxNoPop, LabelPop})
                           c->setEnabled(true);
                   }
                   ResultBitBtn->setEnabled(true);
                   LoadVostokDataButton->setEnabled(true);
                   RunSimul->setEnabled(true);
                   // A newly built world has no demographic history yet, so the genetic controls
                   // are closed until RunSimulClick reaches its end.
                   for (TControl* c : std::initializer_list<TControl*>{
                            ButtonSimulGenetdata, EditInputFileNameCoalSims, EditInputFileNameParFile,
                            EditNumSimulations, EditMaxsimGenCoal, EditRefreshRateCoalescence,
                            ComboBoxZoomFactorCoalescence})
                       c->setEnabled(false);
                   LabelCoalescentSimulStatus->setCaption("No demographic database available");
               });
}

// Resets what the form remembers about the grid after a build. The entries count from 0, so with
// three rows they are 0, 1 and 2, and the selected index can be used directly as a row or column
// of WorldMatrix.
void TFrictionForm::FillGridLists() {
    forgetLargestValues();
    GridRows = World.NumRows;
    GridCols = World.NumCols;
    ShownGeneration = 0;
    std::vector<std::string> rows, cols;
    for (int r = 0; r < GridRows; ++r) rows.push_back(std::to_string(r));
    for (int c = 0; c < GridCols; ++c) cols.push_back(std::to_string(c));
    ActiveRow->setItems(rows);
    ActiveCol->setItems(cols);
}

// Runs the demographic simulation, logs its summary and writes the chosen output series. Inputs
// are read and checked before the simulation starts, and the genetic controls are enabled last, so
// an early return leaves ButtonSimulGenetdata disabled.
void TFrictionForm::RunSimulClick() {
    TApplication::BusyScope busy(application());
    engineStep("Problem when simulating world: ", "Problem when simulating world.", "ERROR: simulating world", [&] {
        logFile << "Simulating the world ..." << std::endl;
        ProgressBar1->setPosition(0);
        ButtonSimulGenetdata->setEnabled(false);
        LabelCoalescentSimulStatus->setCaption("Executing Demographic Simulation...");
        // The edits can have changed since the build, so they are applied and checked again for
        // each run.
        updateNumericSettings();
        World.Settings.checkValues();
        forgetLargestValues();
        // The step of the series written after the run reads before it.
        if (writesOutputSeries()) typedInteger(*GenerateBMPEdit1);
        if (World.refuseUnstableDiffusion()) return;
        if (!World.CheckArrivalCellFile()) return;
        // Points into the form's own World, so it is valid only as long as the form exists.
        GlobalSettings = &World.Settings;
        float seconds = 0;
        // The engine reports through messageBox, which ends in reportError. Comparing the count
        // before and after the run shows whether the user already has a reason, so the general
        // message appears only when none was given.
        const int reported = application().errorsReported();
        if (!World.SimulateWorld(seconds)) {
            if (application().errorsReported() == reported)
                application().reportError("The simulation of the world stopped before its end (see the log " +
                                              std::string(LogFileName) + ")",
                                          "ERROR: simulating world");
            return;
        }
        logFile << "End of world simulation" << std::endl;
        for (int layer = 0; layer < NumLayers; ++layer) {
            logFile << "Date of entire colonization, layer " << layer << " : " << World.GetEntireColonizationDate(layer)
                    << std::endl;
            const int edge = World.GetEdgeColonizationDate(layer);
            logFile << "Date of edge colonization, layer " << layer << " : ";
            // The edge date has a marker value for a map whose edge was not reached; it is written
            // as words so that it is not taken for a generation.
            if (edge == World::NoEdgeColonization)
                logFile << "none (the edge of the map was not reached)" << std::endl;
            else
                logFile << edge << std::endl;
            logFile << "Mean number of migrants, layer " << layer << " : " << World.GetMeanMigrants(layer) << std::endl;
        }
        if (NumLayers == 2) {
            logFile << "Mean number of migrants interdeme : " << World.GetMeanInterdemeMigrants() << std::endl;
            logFile << "Mean cohabitation time : " << World.GetMeanCohabitationTime() << std::endl;
        }
        // A failure here is reported but does not stop the step, since the simulation itself is
        // complete. With a reason the message ends "reason (see the log ...)"; without one it ends
        // "see the log ..." and has no brackets.
        if (std::string why; !World.ReadAndWriteArrivalCell(&why))
            application().reportError("The arrival times of the places of '" +
                                          std::string(World.Settings.getParameter("ArrivalCellFile", true).c_str()) +
                                          "' (ArrivalCellFile) were not all written: " +
                                          (why.empty() ? std::string() : why + " (") + "see the log " + LogFileName +
                                          (why.empty() ? "" : ")"),
                                      "ERROR: arrival cells");
        // Set before the viewer is redrawn, so that it shows the last generation instead of the
        // one from before the run.
        ShownGeneration = LastGeneration = CurrentGeneration;
        if (OutputsViewer) {
            OutputsViewer->SelectTime->setEnabled(true);
            OutputsViewer->RedrawLegend(ShownLayer);
            OutputsViewer->Redraw(ShownLayer);
        }
        // After a run the ASCII rasters cover all layers, from 0 to NumLayers - 1; the button for
        // writing again asks for the shown layer alone.
        writeOutputSeries(0, NumLayers - 1);
        if (OutputsViewer) {
            OutputsViewer->DisplTime->setCaption(std::to_string(ShownGeneration));
            OutputsViewer->SelectTime->setPosition(OutputsViewer->SelectTime->max());
        }
        logFile << "Demographic simulation done." << std::endl;
        ButtonSimulGenetdata->setEnabled(true);
        LabelCoalescentSimulStatus->setCaption("Ready to simulate genetics");
        for (TControl* c : std::initializer_list<TControl*>{EditInputFileNameCoalSims, EditInputFileNameParFile,
                                                             EditNumSimulations, EditMaxsimGenCoal,
                                                             EditRefreshRateCoalescence, ComboBoxZoomFactorCoalescence})
            c->setEnabled(true);
        // Both values matter only with more than one source; with a single source the two edits
        // are disabled, also when an earlier run had enabled them.
        const bool severalSources = World.Settings.numberOfSources > 1;
        EditTauvalue->setEnabled(severalSources);
        Editancestralsize->setEnabled(severalSources);
    });
}

// Tells whether the step in GenerateBMPEdit1 has to be readable. An output box added to the page
// must be listed here too, or its step would not be checked in advance.
bool TFrictionForm::writesOutputSeries() const {
    for (const TCheckBox* box : {GenerateBMPCheckBox1, GenerateOccupationBitmapCheckBox, GenerateMigrationBMPCheckBox1,
                                 GenerateDensityAsciiCheckBox, GenerateNumMigrantsAsciiCheckBox,
                                 GenerateOccupationAsciiCheckBox})
        if (box->checked()) return true;
    return false;
}

// The two arguments limit the ASCII rasters only; the density and migration bitmaps cover all
// layers. With layer 1 shown in a world of two, GenerateDensityBitmapButton writes bitmaps for
// layers 0 and 1 but rasters for layer 1.
void TFrictionForm::writeOutputSeries(int firstLayer, int lastLayer) {
    // Writing a series can change the scale, so it is put back after each layer: the next layer
    // starts from the same scale, and the viewer keeps the one it had.
    const int kept = ScaleMaximum;
    if (GenerateBMPCheckBox1->checked()) {
        for (int layer = 0; layer < NumLayers; ++layer) {
            WriteDensityBmpSeries(layer);
            ScaleMaximum = kept;
        }
    }
    if (GenerateOccupationBitmapCheckBox->checked()) WriteOccupationBmpSeries();
    if (GenerateMigrationBMPCheckBox1->checked()) {
        for (int layer = 0; layer < NumLayers; ++layer) {
            WriteMigrationBmpSeries(layer);
            ScaleMaximum = kept;
        }
    }
    for (int layer = firstLayer; layer <= lastLayer; ++layer) WriteAsciiRasters(layer);
}

namespace {

// Puts the generation back when it goes out of scope.
struct KeptGeneration {
    explicit KeptGeneration(int& generation) : generation(generation), kept(generation) {}
    ~KeptGeneration() { generation = kept; }
    KeptGeneration(const KeptGeneration&) = delete;
    KeptGeneration& operator=(const KeptGeneration&) = delete;
    int& generation;
    const int kept;
};

// Translates a position in the zoom list into a factor: index 6 gives 8 and index 7 gives 10. With
// no selection the index is -1 and the factor is 4.
int coalescenceZoomOf(int index) {
    static const int zooms[] = {1, 2, 3, 4, 5, 6, 8, 10};
    return index >= 0 && index < 8 ? zooms[index] : 4;
}

}  // namespace

// Runs the genetic simulation on the finished demographic history. The errors are caught in the
// handler itself, so each return also skips the lines at the end that enable the map buttons.
void TFrictionForm::ButtonSimulGenetdataClick() {
    TApplication::BusyScope busy(application());
    // The drawing methods need the bitmap while the walk runs; closing the form releases it, so it
    // may have to be created again.
    if (!CoalescenceBitmap) CoalescenceBitmap = std::make_unique<TBitmap>();
    CoalescenceZoom = coalescenceZoomOf(ComboBoxZoomFactorCoalescence->itemIndex());
    // The walk moves the shown generation with it, for the coalescence map
    // and the genetic series; the outputs viewer's slider and labels still
    // name the one they showed, so it comes back when the walk ends, however
    // it ends.
    const KeptGeneration keep(ShownGeneration);
    // A failure leaves the map buttons disabled and the status as it is.
    const int reported = application().errorsReported();
    bool done = false;
    try {
        updateNumericGeneticSettings();
        World.Settings.checkValues();
        // The walk reads them as it goes: they read before it starts.
        typedInteger(*EditRefreshRateCoalescence, 1);
        if (CheckBoxGeneticBitmap->checked()) typedInteger(*EditEveryGeneration);
        // Reached only after the inputs have read, so a mistyped value leaves the map buttons of
        // an earlier simulation as they were.
        ButtonDrawCoalescentMap->setEnabled(false);
        ButtonMRCAMaps->setEnabled(false);
        LabelCoalescentSimulStatus->setCaption("Simulations are running...");
        done = World.SimulateGeneticData();
    } catch (const TException& e) {
        application().reportError(text(e.getMessage()), "ERROR: genetic simulation");
        return;
    } catch (const std::exception& e) {
        application().reportError(e.what(), "ERROR: genetic simulation");
        return;
    }
    // As in RunSimulClick, the general message is given only when the engine has not reported a
    // reason during this run.
    if (!done) {
        if (application().errorsReported() == reported)
            application().reportError("The genetic simulation stopped before its end (see the log " +
                                          std::string(LogFileName) + ")",
                                      "ERROR: genetic simulation");
        return;
    }
    if (LabelNumberOfGenetSimul->visible()) LabelNumberOfGenetSimul->setVisible(false);
    LabelCoalescentSimulStatus->setCaption("Simulations are over!");
    ButtonDrawCoalescentMap->setEnabled(true);
    ButtonMRCAMaps->setEnabled(true);
}

void TFrictionForm::OnClickButtonSimParamInputFile() {
    if (OpenDialogGeneticInputFile->execute()) EditInputFileNameCoalSims->setText(OpenDialogGeneticInputFile->fileName);
}

// Brings an existing viewer to the front, or creates one and fills it completely.
// ComboBoxNoPopChange calls it too, so choosing a population also opens the viewer.
void TFrictionForm::ResultBitBtnClick() {
    TApplication::BusyScope busy(application());
    if (OutputsViewer) {
        OutputsViewer->setFocus();
        return;
    }
    TFormResultViewer& viewer = outputsViewer();
    viewer.RedrawLegend(ShownLayer);
    viewer.Redraw(ShownLayer);
    viewer.FrictionButton->setEnabled(true);
    viewer.CarrCapButton->setEnabled(true);
    viewer.SelectTime->setEnabled(true);
    viewer.DisplTime->setCaption(std::to_string(ShownGeneration));
    viewer.SelectTime->setPosition(viewer.SelectTime->max());
    // The captions are taken from the World, because those the engine sent while no viewer existed
    // were dropped.
    viewer.NbActiveCells->setCaption(std::to_string(World.NumUsableCells));
    viewer.ActivNbrRow->setCaption(std::to_string(World.NumRows));
    viewer.ActivNbrCol->setCaption(std::to_string(World.NumCols));
    viewer.show();
}

// ---- Remaining handlers ----------------------------------------------------

void TFrictionForm::Button_ViewSettingsFileClick() {
    // With no file name there is nothing to pass to the desktop, so the user gets a message
    // instead.
    if (EditinputProjectFileName->text().empty()) {
        application().messageBox("Error when opening Settings file", "ERROR: Settings File");
        return;
    }
    openWithDesktop(EditinputProjectFileName->text());
}

void TFrictionForm::OnClickButtonParFile() {
    if (OpenDialogGeneticParFile->execute()) EditInputFileNameParFile->setText(OpenDialogGeneticParFile->fileName);
}

// Redraws the coalescence map at the new zoom. Before the first genetic simulation there is no
// bitmap, and the factor is only stored.
void TFrictionForm::OnClickZoomFactorCoalescence() {
    CoalescenceZoom = coalescenceZoomOf(ComboBoxZoomFactorCoalescence->itemIndex());
    if (!CoalescenceBitmap) return;
    // The map stays at the generation the walk reached, whatever the
    // outputs viewer shows.
    const KeptGeneration keep(ShownGeneration);
    // ShownGeneration tells the drawing methods which generation to use, so it is switched for the
    // time of the drawing and put back by keep.
    ShownGeneration = CoalescenceGeneration;
    // Without an outputs viewer the background is the density.
    if (!OutputsViewer || OutputsViewer->DisplayChoiceRadioGroup1->itemIndex() == 0)
        DrawCoalescenceMapDensity();
    else
        DrawCoalescenceMapOccupation();
    // Drawn after the background, which would otherwise cover the demes.
    DrawActiveDemes();
}

// The number itself is dropped: the call is there to tell the user about an unreadable entry while
// typing. The engine gets the text later through refreshRateText.
void TFrictionForm::OnClickRefreshRate() {
    int rate = 0;
    readTypedInteger(application(), *EditRefreshRateCoalescence, rate, 1);
}

void TFrictionForm::GenerateDensityBitmapButtonClick() {
    TApplication::BusyScope busy(application());
    int step = 0;
    // With no output box checked the step is not read, so an unreadable entry does not matter
    // then. The value is not passed on; the test only stops the writing when the text is bad.
    if (writesOutputSeries() && !readTypedInteger(application(), *GenerateBMPEdit1, step)) return;
    writeOutputSeries(ShownLayer, ShownLayer);
}

void TFrictionForm::ComboBoxNoPopChange() {
    const int index = ComboBoxNoPop->itemIndex();
    // In a world with one layer, choosing P2 gives index 1, which is not below NumLayers, and the
    // shown layer stays 0.
    if (index < 0 || index >= NumLayers) return;  // a typed text or a layer the world lacks
    ShownLayer = index;
    if (OutputsViewer) {
        OutputsViewer->RedrawLegend(ShownLayer);
        OutputsViewer->Redraw(ShownLayer);
    }
    ResultBitBtnClick();
}

// ---- The World's window ----------------------------------------------------

// The engine's boxes all say why a step failed.
void TFrictionForm::messageBox(const my_string& message, const my_string& caption) {
    // Going through reportError also counts the message, which RunSimulClick and
    // ButtonSimulGenetdataClick rely on to avoid a second one.
    application().reportError(text(message), text(caption));
}

bool TFrictionForm::outputsViewerExists() { return OutputsViewer != nullptr; }

void TFrictionForm::setNbActiveCells(const my_string& caption) {
    // Without a viewer the caption is dropped, here and in the next three setters;
    // ResultBitBtnClick fills the values in when it creates one.
    if (OutputsViewer) OutputsViewer->NbActiveCells->setCaption(text(caption));
}
void TFrictionForm::setActivNbrRow(const my_string& caption) {
    if (OutputsViewer) OutputsViewer->ActivNbrRow->setCaption(text(caption));
}
void TFrictionForm::setActivNbrCol(const my_string& caption) {
    if (OutputsViewer) OutputsViewer->ActivNbrCol->setCaption(text(caption));
}
void TFrictionForm::setDisplTime(const my_string& caption) {
    if (OutputsViewer) OutputsViewer->DisplTime->setCaption(text(caption));
}
int TFrictionForm::progressMaximum() { return ProgressBar1->max(); }
void TFrictionForm::progressStepBy(int step) { ProgressBar1->stepBy(step); }
void TFrictionForm::setProgressPosition(int position) { ProgressBar1->setPosition(position); }
void TFrictionForm::setSimulDurationCaption(const my_string& caption) { SimulDurationLabel->setCaption(text(caption)); }
void TFrictionForm::enableGenerateDensityBitmapButton() { GenerateDensityBitmapButton->setEnabled(true); }
// Lets the window handle its events during a long engine step. Handlers can therefore run in the
// middle of a simulation, so members they change may differ after this call.
void TFrictionForm::processMessages() { application().processMessages(); }

void TFrictionForm::addVostokPoint(double x, double y, const my_string& label, Colour) {
    // The series keeps its own red.
    VostokGraphic->series[0]->addXY(x, y, text(label));
}

bool TFrictionForm::askOkCancel(const my_string& message, const my_string& caption) {
    // Any answer other than OK counts as a refusal.
    return application().messageBox(text(message), text(caption), MessageButtons::OKCancel) == MessageAnswer::OK;
}

void TFrictionForm::setCoalescenceStatus(const CoalescenceStatus& status) {
    LabelCoalTime->setCaption(std::to_string(status.coalTime));
    LabelFrictionTime->setCaption(std::to_string(status.frictionTime));
    LabelRemainingLineages->setCaption(std::to_string(status.remainingLineages));
    LabelActiveDemes->setCaption(std::to_string(status.activeDemes));
    LabelCoalEvents->setCaption(std::to_string(status.coalEvents));
    LabelMigrationEvents->setCaption(std::to_string(status.migrationEvents));
}

void TFrictionForm::setDemeColour(Colour colour) { DemeColour = rgb(colour.red, colour.green, colour.blue); }
void TFrictionForm::setCoalescenceRefreshRate(int rate) { CoalescenceRefreshRate = rate; }
// Sets both numbers because they part later: ShownGeneration is put back when the walk ends, while
// CoalescenceGeneration stays for redrawing the map after a change of zoom.
void TFrictionForm::setShownGeneration(int generation) { ShownGeneration = CoalescenceGeneration = generation; }
// Hands over the text as typed; turning it into a number is left to the caller.
my_string TFrictionForm::refreshRateText() { return EditRefreshRateCoalescence->text().c_str(); }
bool TFrictionForm::geneticBitmapChecked() { return CheckBoxGeneticBitmap->checked(); }
bool TFrictionForm::coalescentTreeChecked() { return CheckBoxCoalTree->checked(); }
// Without a viewer the answer is 0, the density, which matches the choice made in
// OnClickZoomFactorCoalescence.
int TFrictionForm::displayChoice() {
    return OutputsViewer ? OutputsViewer->DisplayChoiceRadioGroup1->itemIndex() : 0;
}
// The methods with a small first letter are the ones the World calls; they pass on to the form's
// own drawing methods, which differ only in that letter.
void TFrictionForm::drawCoalescenceMapDensity() { DrawCoalescenceMapDensity(); }
void TFrictionForm::drawCoalescenceMapOccupation() { DrawCoalescenceMapOccupation(); }
void TFrictionForm::drawActiveDemes() { DrawActiveDemes(); }
void TFrictionForm::writeGeneticBmpSeries(int generation) { WriteGeneticBmpSeries(generation); }
void TFrictionForm::drawCoalescentTree(int simulation, const TTree& tree, int kind) {
    DrawCoalescentTree(simulation, tree, kind);
}
// Index 2 is the third sheet the constructor adds, so changing the order of the sheets there means
// changing this number.
void TFrictionForm::showCoalescencePage() { PageControl1->setActivePageIndex(2); }
void TFrictionForm::disableRunSimul() { RunSimul->setEnabled(false); }
// ButtonSimulGenetdataClick hides the label again once a simulation is complete.
void TFrictionForm::showGeneticSimulationLabel() { LabelNumberOfGenetSimul->setVisible(true); }
void TFrictionForm::setGeneticSimulationNumber(const my_string& caption) {
    LabelNumberOfGenetSimul->setCaption(text(caption));
}
bool TFrictionForm::tempCoalChecked() { return CheckBoxTempCoal->checked(); }
bool TFrictionForm::coalDistChecked() { return CheckBoxCoaldist->checked(); }

// Lists the form's plain number members as pairs of name and decimal text. The names are written
// by hand, so a member that is renamed or added has to be changed here as well.
void TFrictionForm::describeMembers(PropertyList& properties) const {
    auto number = [&](const char* name, int value) { properties.push_back({name, std::to_string(value)}); };
    number("CoalescenceZoom", CoalescenceZoom);
    number("MapZoom", MapZoom);
    number("ShownLayer", ShownLayer);
    number("GridRows", GridRows);
    number("GridCols", GridCols);
    number("ShownGeneration", ShownGeneration);
    number("LastGeneration", LastGeneration);
    number("ScaleMaximum", ScaleMaximum);
    number("LegendMaximum", LegendMaximum);
    number("ActiveCellRow", ActiveCellRow);
    number("ActiveCellCol", ActiveCellCol);
    number("CoalescenceRefreshRate", CoalescenceRefreshRate);
}

}  // namespace tarnwick
