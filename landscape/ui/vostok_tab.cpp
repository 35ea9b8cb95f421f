// The vegetation maps of the Vostok tab: carrying capacity from the
// present, the glacial and an intermediate vegetation.
#include <string>

#include "platform/text_conversion.h"
#include "ui/friction_form.h"
#include "ui/typed_number.h"
#include "world/cell.h"
#include "world/log_file.h"
#include "world/settings.h"

namespace tarnwick {

namespace {

// Marks a missing vegetation id and, in vegetationColour, a missing value. It is no multiple of
// 500, so no scaled capacity can be mistaken for it.
constexpr int NoData = -9999;

// v is 500 times a capacity, which may be beyond an int.
TColor vegetationColour(long long v, int maximum) {
    if (v == 0) return colours::darkRed;
    if (v == NoData) return colours::seaBlue;
    // A scale not yet computed divides as 1.
    const long long w = v / (maximum == 0 ? 1 : maximum);
    // Up to 250 the green rises with w; from 251 green stays at 250 and red climbs, starting at 1
    // (251 + 6 = 257, masked to 1). The mask keeps each part within a byte when w lies beyond the
    // scale.
    return w < 251 ? rgb(0, static_cast<int>(w & 255), 0) : rgb(static_cast<int>((w + 6) & 255), 250, 0);
}

}  // namespace

void TFrictionForm::DrawVegetationMap(TImage& image, int zoom, int kind, int layer) {
    TBitmap map(GridCols * zoom, GridRows * zoom);
    try {
        for (int r = 0; r < GridRows; ++r)
            for (int c = 0; c < GridCols; ++c) {
                // A null cell keeps the sea colour set below.
                const cell* here = World.WorldMatrix.at(r, c);
                TColor colour = colours::seaBlue;
                if (here) {
                    long long v = 0;
                    if (kind == 2) {
                        // The matrix may be smaller than the grid, or still empty. Cells outside
                        // it count as capacity 0 and come out dark red.
                        const bool inside = r < static_cast<int>(World.VostokKMatrix.size()) &&
                                            c < static_cast<int>(World.VostokKMatrix[r].size());
                        v = 500LL * (inside ? World.VostokKMatrix[r][c] : 0);
                    } else {
                        const int id = kind == 1 ? here->lgmVegetation : here->presentVegetation;
                        // The marker is passed on as it is, never looked up as a vegetation id.
                        v = id == NoData ? NoData : 500LL * World.vegetationK(layer, id);
                    }
                    colour = vegetationColour(v, VegScaleMaximum);
                }
                map.fillRect(c * zoom, r * zoom, (c + 1) * zoom, (r + 1) * zoom, colour);
            }
    } catch (...) {
        // The cells painted before the exception stay in the map, which is still assigned to the
        // image below.
        logFile << "Could not load or alter bitmap" << std::endl;
    }
    image.assign(map);
}

int TFrictionForm::ComputeVegetationScale(int layer) {
    VegScaleMaximum = 0;
    for (int r = 0; r < GridRows; ++r)
        for (int c = 0; c < GridCols; ++c)
            if (const cell* here = World.WorldMatrix.at(r, c))
                for (int id : {here->presentVegetation, here->lgmVegetation})
                    if (id != NoData && World.vegetationK(layer, id) > VegScaleMaximum)
                        VegScaleMaximum = World.vegetationK(layer, id);
    // The extra 1 keeps the divisor above 0 and the quotient of every capacity counted here below
    // 500, the height of the palette: a largest capacity of 999 gives 499500 / 1000 = 499.
    VegScaleMaximum += 1;
    return 1;
}

void TFrictionForm::DrawVegetationPalette() {
    TBitmap palette(50, 500);
    for (int y = 0; y < 500; ++y) {
        // Row y shows the colour of quotient y in vegetationColour, except that the dark red of
        // zero fills the first six rows.
        palette.pen = TPen{y < 6 ? colours::darkRed : y < 251 ? rgb(0, y, 0) : rgb(y + 6, 250, 0), 1};
        palette.moveTo(0, y);
        palette.lineTo(50, y);
    }
    for (int i = 0; i < 10; ++i) {
        // Row 50 i stands for the capacity i VegScaleMaximum / 10. With a maximum of 1000, row 150
        // is labelled 300, and 500 * 300 / 1000 is 150 again.
        const float label = static_cast<float>(10.0 * i * VegScaleMaximum) * 0.01f;
        palette.textOut(3, 50 * i, floatText(label));
    }
    VostokPalette->assign(palette);
}

void TFrictionForm::LoadVostokDataButtonClick() {
    TApplication::BusyScope busy(application());
    if (World.Settings.hasLGMVegetation == 0) World.AllocateAndLoadAllVostokData(ShownLayer);
    // Must come before the drawing: the three maps and the palette all divide or label by the
    // VegScaleMaximum set here.
    ComputeVegetationScale(ShownLayer);
    DrawVegetationMap(*PresentVegImage, VegZoomPresent, 0, ShownLayer);
    DrawVegetationMap(*LGMVegImage, VegZoomLGM, 1, ShownLayer);
    DrawVegetationMap(*IntermediateVeg, VegZoomIntermediate, 2, ShownLayer);
    DrawVegetationPalette();
}

void TFrictionForm::SelectVostokTimeChange() {
    // Position 50 gives -130000. Only the time and its text change here; IntermediateVegClick
    // reads that text back when the map is asked for.
    VostokTime = static_cast<int>(SelectVostokTime->position() * 0.01 * -260000);
    DisplTime->setText(std::to_string(VostokTime));
}

void TFrictionForm::IntermediateVegClick() {
    int time = 0;
    if (!readTypedInteger(application(), *DisplTime, time)) return;
    // Checked before VostokTime is set, so a refused time leaves the former one in force.
    if (time < -260000 || time > 0) {
        application().messageBox("Time must be between 0 and -260'000", "ERROR: vostok Time");
        return;
    }
    VostokTime = time;
    World.GenerateVostok(VostokTime, ShownLayer);
    // The scale is not computed anew, so maps of different times share the colours and labels of
    // the last load.
    DrawVegetationMap(*IntermediateVeg, VegZoomIntermediate, 2, ShownLayer);
}

}  // namespace tarnwick
