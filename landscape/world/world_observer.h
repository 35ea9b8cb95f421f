#ifndef TARNWICK_WORLD_OBSERVER_H
#define TARNWICK_WORLD_OBSERVER_H

#include <string>

#include "world/my_string.h"

namespace tarnwick {

class TTree;

struct Colour {
    unsigned char red, green, blue;
};

// The six status texts of the coalescence page, each an integer shown as
// decimal text: generations walked, the generation read, the lineages left,
// the active demes, the coalescence and the migration events so far.
struct CoalescenceStatus {
    int coalTime = 0;
    int frictionTime = 0;
    int remainingLineages = 0;
    int activeDemes = 0;
    int coalEvents = 0;
    int migrationEvents = 0;
};

// The files of the genetic simulation under way, told of each file before it
// is written, so that a simulation that fails takes back what it wrote.
class SimulationFiles {
public:
    virtual ~SimulationFiles() = default;
    // A file of the simulation under way, under a name of its own.
    virtual void made(const std::string& name) = 0;
    // A file of the simulation under way under a name that every tree
    // writes again (the genetic bitmaps): what the simulations before it
    // gave there comes back should it fail.
    virtual void overwriting(const std::string& name) = 0;
};

// What the engine asks of the window, one call per use: the World reaches
// the window only through this, so the engine never depends on it. The
// window implements it over its controls; tests record the calls.
class WorldObserver {
public:
    virtual ~WorldObserver() = default;

    // A modal message box with an OK button.
    virtual void messageBox(const my_string& text, const my_string& caption) = 0;

    // The Outputs viewer and the captions of its labels.
    virtual bool outputsViewerExists() = 0;
    virtual void setNbActiveCells(const my_string& caption) = 0;
    virtual void setActivNbrRow(const my_string& caption) = 0;
    virtual void setActivNbrCol(const my_string& caption) = 0;
    virtual void setDisplTime(const my_string& caption) = 0;

    // ProgressBar1, SimulDurationLabel, GenerateDensityBitmapButton.
    virtual int progressMaximum() = 0;
    virtual void progressStepBy(int step) = 0;
    virtual void setProgressPosition(int position) = 0;
    virtual void setSimulDurationCaption(const my_string& caption) = 0;
    virtual void enableGenerateDensityBitmapButton() = 0;

    // Lets the window handle its pending events.
    virtual void processMessages() = 0;
    // A point on the first series of VostokGraphic.
    virtual void addVostokPoint(double x, double y, const my_string& label, Colour colour) = 0;

    // The genetic simulation's use of the window.
    // A modal question with OK and Cancel buttons; true for OK.
    virtual bool askOkCancel(const my_string& text, const my_string& caption) = 0;
    // The coalescence page: its status texts and the window's state that the
    // backward walk sets (DemeColour, CoalescenceRefreshRate,
    // ShownGeneration).
    virtual void setCoalescenceStatus(const CoalescenceStatus& status) = 0;
    virtual void setDemeColour(Colour colour) = 0;
    virtual void setCoalescenceRefreshRate(int rate) = 0;
    virtual void setShownGeneration(int generation) = 0;
    // The text of EditRefreshRateCoalescence, CheckBoxGeneticBitmap,
    // CheckBoxCoalTree, and the Outputs viewer's display choice (0 =
    // density), read while the walk runs.
    virtual my_string refreshRateText() = 0;
    virtual bool geneticBitmapChecked() = 0;
    virtual bool coalescentTreeChecked() = 0;
    virtual int displayChoice() = 0;
    // Drawing: the coalescence map's background by density or occupation,
    // the active demes over it, the bitmap of a generation of the genetic
    // image series, the gene tree of a simulation, and showing the
    // coalescence page.
    virtual void drawCoalescenceMapDensity() = 0;
    virtual void drawCoalescenceMapOccupation() = 0;
    virtual void drawActiveDemes() = 0;
    virtual void writeGeneticBmpSeries(int generation) = 0;
    virtual void drawCoalescentTree(int simulation, const TTree& tree, int kind) = 0;
    virtual void showCoalescencePage() = 0;
    // The genetic simulation's controls: RunSimul disabled, the label
    // LabelNumberOfGenetSimul made visible and given the number of the
    // simulation, and whether CheckBoxTempCoal (the coalescence-time file)
    // and CheckBoxCoaldist (a coalescence map per tree) are checked.
    virtual void disableRunSimul() = 0;
    virtual void showGeneticSimulationLabel() = 0;
    virtual void setGeneticSimulationNumber(const my_string& caption) = 0;
    virtual bool tempCoalChecked() = 0;
    virtual bool coalDistChecked() = 0;
    // The files of the genetic run under way, which the window tells of the
    // gene-tree pictures and genetic bitmaps it writes; null between runs.
    virtual void setSimulationFiles(SimulationFiles* files) = 0;
};

// No window: nothing is shown, no viewer exists, the progress maximum is 100.
// It reads as the window starts: refresh rate "10", boxes unchecked, density
// shown; a question is answered OK, so that a run without a window goes on
// with the samples it can use (the log names the others).
class NullWorldObserver : public WorldObserver {
public:
    void messageBox(const my_string&, const my_string&) override {}
    bool outputsViewerExists() override { return false; }
    void setNbActiveCells(const my_string&) override {}
    void setActivNbrRow(const my_string&) override {}
    void setActivNbrCol(const my_string&) override {}
    void setDisplTime(const my_string&) override {}
    int progressMaximum() override { return 100; }
    void progressStepBy(int) override {}
    void setProgressPosition(int) override {}
    void setSimulDurationCaption(const my_string&) override {}
    void enableGenerateDensityBitmapButton() override {}
    void processMessages() override {}
    void addVostokPoint(double, double, const my_string&, Colour) override {}
    bool askOkCancel(const my_string&, const my_string&) override { return true; }
    void setCoalescenceStatus(const CoalescenceStatus&) override {}
    void setDemeColour(Colour) override {}
    void setCoalescenceRefreshRate(int) override {}
    void setShownGeneration(int) override {}
    my_string refreshRateText() override { return "10"; }
    bool geneticBitmapChecked() override { return false; }
    bool coalescentTreeChecked() override { return false; }
    int displayChoice() override { return 0; }
    void drawCoalescenceMapDensity() override {}
    void drawCoalescenceMapOccupation() override {}
    void drawActiveDemes() override {}
    void writeGeneticBmpSeries(int) override {}
    void drawCoalescentTree(int, const TTree&, int) override {}
    void showCoalescencePage() override {}
    void disableRunSimul() override {}
    void showGeneticSimulationLabel() override {}
    void setGeneticSimulationNumber(const my_string&) override {}
    bool tempCoalChecked() override { return false; }
    bool coalDistChecked() override { return false; }
    void setSimulationFiles(SimulationFiles*) override {}
};

}  // namespace tarnwick

#endif
