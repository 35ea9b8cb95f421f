#ifndef TARNWICK_UI_FRICTION_FORM_H
#define TARNWICK_UI_FRICTION_FORM_H

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/bitmap.h"
#include "platform/chart.h"
#include "platform/controls.h"
#include "platform/form.h"
#include "world/world.h"
#include "world/world_observer.h"

namespace tarnwick {

class TFormResultViewer;
class TNode;

// The main window: the workflow from settings file to world, demographic
// run and output series, the settings shown in its controls, the maps of
// the stored demography and the charts of one cell. It embeds the one World
// and is the World's window (WorldObserver). Its controls keep the names of
// the window's resource so that scripts reach them by those names.
class TFrictionForm : public TForm, public WorldObserver {
public:
    explicit TFrictionForm(TApplication& application);
    ~TFrictionForm() override;

    // Controls, in the order of the tab sheets.
    TPageControl* PageControl1;
    TTabSheet *GenOutput, *TimeSeries, *TabSheetCoalSimul, *TabSheetVostok;
    TButton *OpenSettingsBitBtn, *Button_ViewSettingsFile;
    TFileDialog* BrowseProjectDialog;
    TEdit* EditinputProjectFileName;
    TGroupBox *GroupBox14, *OnePopGroupBox, *TwoPopGroupBox, *InterdemeMigrationGroupBox, *DynamicVostokGroupBox;
    TEdit *GrowthREditOnePop, *MigrMaxEditOnePop, *GrowthREdit, *MigrMaxEdit, *EditGrowthRate_Neol, *MigrMaxEdit2ndPop,
        *MigrRateFromNeolEdit, *MigrRateFromMesolEdit;
    TLabel *LabelP11, *LabelP22, *MigrRateFromHGLabel, *MigrRateFromNeolLabel, *Label42, *Label13, *LabelPop;
    TComboBox* SelDemogModel;
    TEdit *ModelIDEdit, *NbGeneration, *GenerationDuration, *RealTimeBP, *DynamicVegetationEdit, *GenerateBMPEdit1;
    TRadioGroup* StaticDynamRadioGroup;
    TLabel *DynVegLabel1, *DynVegLabel2;
    TCheckBox *GenerateMigrationBMPCheckBox1, *GenerateBMPCheckBox1, *GenerateOccupationBitmapCheckBox,
        *GenerateNumMigrantsAsciiCheckBox, *GenerateDensityAsciiCheckBox, *GenerateOccupationAsciiCheckBox;
    TButton *LoadData, *RunSimul, *ResultBitBtn, *GenerateDensityBitmapButton;
    TProgressBar* ProgressBar1;
    TLabel* SimulDurationLabel;
    TComboBox* ComboBoxNoPop;

    // Demographic time series.
    TComboBox *ActiveRow, *ActiveCol;
    TEdit* MessageBar;
    TChart *DemograpicChart, *MigrationChart, *Cumul_Dens_chart, *ChartMigrIntedeme;
    TTabSheet* TabSheetMigrInterdeme;
    TCheckBox* CheckBox1;
    TScrollBar *ScrollBar2, *ScrollBar3, *ScrollBar4;
    TButton *DemogSaveToWMFButton, *MigrSaveToWMFButton, *CummulSaveToWMFButton, *AdmixtSaveToWMFButton,
        *DemogWMFClipboardButton, *MigrWMFClipboardButton, *BitBtn1, *BitBtn2;
    TFileDialog* SaveWMFDialog1;

    // Coalescent simulations.
    TEdit *EditInputFileNameCoalSims, *EditInputFileNameParFile, *EditNumSimulations, *EditMaxsimGenCoal,
        *EditTauvalue, *Editancestralsize, *EditRefreshRateCoalescence, *EditEveryGeneration;
    TButton *ButtonSimParamInputFile, *Button2, *ButtonSimulGenetdata, *ButtonDrawCoalescentMap, *ButtonMRCAMaps;
    TFileDialog *OpenDialogGeneticInputFile, *OpenDialogGeneticParFile;
    TCheckBox *CheckBoxGenealogy, *CheckBoxNexus, *CheckBoxImmigrants, *CheckBoxCoalTree, *CheckBoxCoaldist,
        *CheckBoxTempCoal, *CheckBoxGeneticBitmap;
    TRadioGroup *RadioGroupColorGenetics, *RadioGroupBackgroundGenetics;
    TComboBox* ComboBoxZoomFactorCoalescence;
    TLabel *LabelCoalescentSimulStatus, *LabelNumberOfGenetSimul;
    TLabel *LabelCoalTime, *LabelFrictionTime, *LabelRemainingLineages, *LabelActiveDemes, *LabelCoalEvents,
        *LabelMigrationEvents;
    TImage* CoalescenceImage;

    // Vegetation and Vostok.
    TButton* LoadVostokDataButton;
    TChart* VostokGraphic;
    TImage *PresentVegImage, *LGMVegImage, *IntermediateVeg, *VostokPalette;
    TComboBox *ZoomFactorPP, *ZoomFactorLGM, *ZoomFactorIntermediate;
    TTrackBar* SelectVostokTime;
    TEdit* DisplTime;

    // The window's state beyond its controls.
    tarnwick::World World;
    TFormResultViewer* OutputsViewer = nullptr;
    std::unique_ptr<TBitmap> CoalescenceBitmap;
    int CoalescenceZoom = 4, MapZoom = 4, ShownLayer = 0;
    int GridRows = 0, GridCols = 0, ShownGeneration = 0, LastGeneration = 0;
    // The forward generation the coalescence map shows: the walk's, which
    // it keeps when the outputs viewer's own comes back at the walk's end.
    int CoalescenceGeneration = 0;
    int ScaleMaximum = 0;
    // The divisor of the level colours on the screen (the outputs viewer's
    // map and legend, the coalescence map): the largest value of the
    // viewer's quantity over every generation it can show, + 1, as its
    // legend last set it. ScaleMaximum, the legend's maximum at EndTime,
    // stays the divisor of the image files.
    int LegendMaximum = 1;
    TColor DemeColour = colours::magenta;
    int ActiveCellRow = 0, ActiveCellCol = 0;
    int DrawDirectionLine = 0;
    int NextGeneticBitmapGeneration = 0;
    // The files of the genetic run under way, told of the pictures and
    // bitmaps the window writes for it; null between runs.
    SimulationFiles* GeneticRunFiles = nullptr;
    int CoalescenceRefreshRate = 10;
    int VegZoomPresent = 2, VegZoomLGM = 2, VegZoomIntermediate = 5;
    int VegScaleMaximum = 0;
    int VostokTime = 0;

    // Workflow.
    void OpenSettingsBitBtnClick();
    void LoadDataClick();
    void RunSimulClick();
    void ButtonSimulGenetdataClick();
    void OnClickButtonSimParamInputFile();
    void ResultBitBtnClick();
    void FillGridLists();
    // The viewer, made on first need.
    TFormResultViewer& outputsViewer();

    // Settings and controls: 1 at their end; a failure (a required key
    // missing, a value that does not read) is logged and raised again for
    // the step that asked to report.
    int updateGraphicSettings();
    int updateGraphicGeneticSettings();
    int updateNumericSettings();
    int updateNumericGeneticSettings();
    void SelDemogModelChange();
    void StaticDynamRadioGroupClick();
    void NbGenerationChange();

    // Remaining handlers.
    void Button_ViewSettingsFileClick();
    void OnClickButtonParFile();
    void OnClickZoomFactorCoalescence();
    void OnClickRefreshRate();
    void GenerateDensityBitmapButtonClick();
    void ComboBoxNoPopChange();

    // Vegetation maps.
    void DrawVegetationMap(TImage& image, int zoom, int kind, int layer);
    int ComputeVegetationScale(int layer);
    void DrawVegetationPalette();
    void LoadVostokDataButtonClick();
    void SelectVostokTimeChange();
    void IntermediateVegClick();

    // Cell charts.
    void ActiveRowChange();
    void UpdateCellCharts(int layer);
    void saveChart(TChart& chart);
    void copyChart(TChart& chart);

    // Maps (one bitmap per call; the screen maps go to the outputs viewer).
    void DrawLevelMap(const int& layer);
    void DrawLevelMapGray(const int& layer);
    void DrawOccupationMap();
    void DrawOccupationMapGray();
    void WriteLevelMapBmp(const std::string& fileName, const int& generation, const int& kind, const int& layer);
    void WriteLevelMapBmpGray(const std::string& fileName, const int& generation, const int& kind,
                              const int& layer);
    void WriteOccupationMapBmp(const std::string& fileName, const int& generation);
    void WriteOccupationMapBmpGray(const std::string& fileName, const int& generation);
    void DrawLevelLegend(const int& layer);
    void DrawLevelLegendGray(const int& layer);
    void DrawOccupationLegend();
    void DrawOccupationLegendGray();

    // Genetic images: the map with the active demes marked.
    void WriteGeneticOccupationBmp(const std::string& fileName, const int& generation);
    void WriteGeneticOccupationBmpGray(const std::string& fileName, const int& generation);
    void WriteGeneticLevelBmp(const std::string& fileName, const int& generation, const int& kind, const int& layer);
    void WriteGeneticLevelBmpGray(const std::string& fileName, const int& generation, const int& kind,
                                  const int& layer);
    void WriteGeneticBmpSeries(const int& generation);
    // The picture of a simulation's gene tree, saved as the World's
    // GeneticsOutputFolder + GeneticsOutputStem + "_CoalTree_<n>.bmp".
    void DrawCoalescentTree(int simulation, const TTree& tree, int generation);
    void DrawCoalescenceCountMap(TBitmap& bitmap, const TTree& tree);
    void DrawTreeBranches(const TNode* node, TBitmap& bitmap);
    // The coalescence map of the genetic page.
    void DrawCoalescenceMapOccupation();
    void DrawCoalescenceMapDensity();
    void DrawActiveDemes();

    // Output series after a run.
    void WriteDensityBmpSeries(const int& layer);
    void WriteMigrationBmpSeries(const int& layer);
    void WriteOccupationBmpSeries();
    void WriteAsciiRasters(const int& layer);
    // The bitmap series a run asks for, then the ASCII rasters of the
    // layers from `firstLayer` to `lastLayer`.
    void writeOutputSeries(int firstLayer, int lastLayer);
    // Whether a box asks for a series (which then reads the step).
    bool writesOutputSeries() const;

    // The World's window.
    void messageBox(const my_string& text, const my_string& caption) override;
    bool outputsViewerExists() override;
    void setNbActiveCells(const my_string& caption) override;
    void setActivNbrRow(const my_string& caption) override;
    void setActivNbrCol(const my_string& caption) override;
    void setDisplTime(const my_string& caption) override;
    int progressMaximum() override;
    void progressStepBy(int step) override;
    void setProgressPosition(int position) override;
    void setSimulDurationCaption(const my_string& caption) override;
    void enableGenerateDensityBitmapButton() override;
    void processMessages() override;
    void addVostokPoint(double x, double y, const my_string& label, Colour colour) override;
    bool askOkCancel(const my_string& text, const my_string& caption) override;
    void setCoalescenceStatus(const CoalescenceStatus& status) override;
    void setDemeColour(Colour colour) override;
    void setCoalescenceRefreshRate(int rate) override;
    void setShownGeneration(int generation) override;
    my_string refreshRateText() override;
    bool geneticBitmapChecked() override;
    bool coalescentTreeChecked() override;
    int displayChoice() override;
    void drawCoalescenceMapDensity() override;
    void drawCoalescenceMapOccupation() override;
    void drawActiveDemes() override;
    void writeGeneticBmpSeries(int generation) override;
    void drawCoalescentTree(int simulation, const TTree& tree, int kind) override;
    void showCoalescencePage() override;
    void disableRunSimul() override;
    void showGeneticSimulationLabel() override;
    void setGeneticSimulationNumber(const my_string& caption) override;
    bool tempCoalChecked() override;
    bool coalDistChecked() override;
    void setSimulationFiles(SimulationFiles* files) override { GeneticRunFiles = files; }

    void describeMembers(PropertyList& properties) const override;
    // The four sheets as the window lays them out.
    LayoutNode layout() override;

private:
    void buildDemographicPage();
    void buildTimeSeriesPage();
    void buildCoalescencePage();
    void buildVostokPage();
    void guard(TButton* button);
    // The handler's steps under the engine's exception rules: a TException
    // is logged and shown after `prefix`, anything else gives the fixed box.
    template <class Steps>
    void engineStep(const char* prefix, const char* fixedText, const char* fixedCaption, Steps steps);
    // Land or sea, the level and occupation colours of a cell for the maps.
    struct LevelScale;
    // Where each position of the grid keeps its counts in the history
    // store (-2 no cell, -1 a cell without history) and its altitude: the
    // maps read the store row by row instead of cell by cell. Made anew
    // after each build.
    struct CellIndexGrid {
        bool valid = false;
        int rows = 0, cols = 0;
        std::vector<long> index;
        std::vector<float> altitude;
    };
    CellIndexGrid cellIndex;
    const CellIndexGrid& cellIndexGrid();
    // The largest density (kind 0) or total immigration (kind 1) of a layer
    // over generations 0 to `last`, over the cells of the grid; kept until
    // the stored history changes (a build, a run).
    struct LargestValue {
        int kind, layer, last, value;
    };
    std::vector<LargestValue> largestValues;
    int largestOverGenerations(int kind, int layer, int last);
    void forgetLargestValues() { largestValues.clear(); }
    // The legend's maximum on the screen for the viewer's quantity.
    int screenMaximum(int kind, int layer);
    TBitmap levelMap(int zoom, int generation, int kind, int layer, bool grey, int maximum, const char* failure);
    TBitmap occupationMap(int zoom, int generation, bool file, bool grey, bool seaTest, const char* failure);
    void showOnViewer(const TBitmap& map, bool levelMap);
    // A level map of the viewer's kind, with the direction line of a right
    // click.
    void drawScreenLevelMap(int layer, bool grey);
    // Paints the active demes' cells; the screen map swaps red and yellow.
    void markActiveDemes(TBitmap& map, bool screen);
    void showLegend(const TBitmap& legend);
    int seriesStep() const;
    // The centre of the cell of a node's first deme; false for a node
    // without a deme list.
    bool nodePoint(const TNode& node, int& x, int& y) const;
    bool makeFolder(const char* folder, const char* message);
    // The settings' own texts behind the edits that show them, often
    // rounded: an edit that still shows the text it was given hands the
    // settings' text back unchanged, and only a typed text replaces it.
    struct ShownSetting {
        std::string shown, value;
    };
    std::map<const TEdit*, ShownSetting> shownSettings;
    void showSetting(TEdit* edit, const char* key, const std::string& text);
    std::string settingText(const TEdit* edit) const;
    // The key's value from the edit: the settings' own text while the edit
    // shows it, else the text typed, which a refusal names by the edit.
    void putSetting(const char* key, const TEdit* edit);
    void levelSeries(int layer, int kind);
    bool colourSeries() const;
};

// The program's one main window, as the engine's genetic side reaches it.
extern TFrictionForm* FrictionForm;

}  // namespace tarnwick

#endif
