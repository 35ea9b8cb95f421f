#ifndef TARNWICK_UI_RESULT_VIEWER_H
#define TARNWICK_UI_RESULT_VIEWER_H

#include "platform/controls.h"
#include "platform/form.h"

namespace tarnwick {

class TFrictionForm;

// The outputs window of the demographic run: a map of one generation with
// its legend, the track bar through the generations, the zoom, the cell
// under the mouse, the active cell by click, the immigration direction and
// arrows, and saving the map and the legend. Most of the state it shows is
// the main window's.
class TFormResultViewer : public TForm {
public:
    TFormResultViewer(TApplication& application, TFrictionForm& mainForm);

    TFrictionForm& MainForm;
    TScrollBox *ScrollBoxSimFrictionOutput, *ScrollBox2;
    TImage *OutputImage, *ColorPalette;
    TTrackBar* SelectTime;
    TComboBox* ImmZoomFact;
    TRadioGroup *DisplayChoiceRadioGroup1, *ColorChoiceRadioGroup1;
    TCheckBox* DrawMigrationDirectionCheck;
    TLabel* AggrFactorLabel;
    TEdit* AggrFactorEdit;
    TLabel *DisplTime, *DisplSimulTime, *DisplRealTime, *SelRow_y, *SelCol_x, *CellDensity, *NbActiveCells,
        *ActivNbrRow, *ActivNbrCol;
    TButton *SaveToBMPButton, *SaveLegendButton, *CarrCapButton, *FrictionButton, *ArrivalButton;
    TEdit* MinDensityArrivalTime;
    TFileDialog* SaveBMPDialog;

    int CellCol = 0, CellRow = 0;
    float DirectionX = 0, DirectionY = 0;

    void Redraw(int layer);
    void RedrawLegend(int layer);
    void DrawImmigrationArrows();

    void SelectTimeChange();
    void ImmZoomFactChange();
    void OutputImageMouseMove(int x, int y);
    void OutputImageClick();
    void OutputImageContextPopup();
    void ChoiceClick();
    void DrawMigrationDirectionCheckClick();
    void SaveImage(const TImage& image);
    void FormClose();

    void describeMembers(PropertyList& properties) const override;
    LayoutNode layout() override;

private:
    void clampActiveCell();
};

}  // namespace tarnwick

#endif
