#ifndef TARNWICK_WORLD_OBSERVER_H
#define TARNWICK_WORLD_OBSERVER_H

#include "world/my_string.h"

namespace tarnwick {

struct Colour {
    unsigned char red, green, blue;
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
};

// No window: nothing is shown, no viewer exists, the progress maximum is 100.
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
};

}  // namespace tarnwick

#endif
