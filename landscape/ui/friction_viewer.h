#ifndef TARNWICK_UI_FRICTION_VIEWER_H
#define TARNWICK_UI_FRICTION_VIEWER_H

#include "platform/controls.h"
#include "platform/form.h"

namespace tarnwick {

class TFrictionForm;
class TFormResultViewer;

// A small window that shows one map of the grid and saves it: carrying
// capacity, friction or arrival time of a layer, coalescences or common
// ancestors of the genetic simulations. It draws from the main window's
// World and changes nothing.
class TFormFrictionViewer : public TForm {
public:
    TFormFrictionViewer(TApplication& application, TFrictionForm& mainForm, TFormResultViewer* sourceViewer = nullptr);

    TFrictionForm& MainForm;
    TFormResultViewer* SourceViewer;
    TImage* ImageFrictionAndPaths;
    // The value scale of the map, with the range of the values it shows.
    TImage* ColorPalette;
    TButton* SaveToBMPButton;
    TFileDialog* SaveBMPDialog;

    void DrawCarrCapMap(int& layer);
    void DrawCarrCapMapAlt(int& layer);
    void DrawFrictionMap(int& layer);
    void DrawFrictionMapAlt(int& layer);
    void DrawArrivalTimeMap(int& layer);
    void DrawNumCoalEventsMap();
    void DrawMRCADensity2();
    void SaveToBMPButtonClick();
    LayoutNode layout() override;

    // The lowest and highest value the map shows (none when every cell is
    // sea).
    struct ShownValues {
        bool any = false;
        double low = 0, high = 0;
        void add(double value);
    };

private:
    enum class Quantity { CapacityColour, CapacityGrey, FrictionColour, FrictionGrey };
    void drawLayerMap(int layer, Quantity quantity);
};

// Opens a new map viewer under the next free name "MapViewer<n>", as the
// scripts call them in opening order; its window opens beside the main
// window until the opener says otherwise (openedBy).
TFormFrictionViewer& openMapViewer(TFrictionForm& mainForm, TFormResultViewer* sourceViewer);

}  // namespace tarnwick

#endif
