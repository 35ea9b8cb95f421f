// The settings shown in the main window's controls and written back.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ui/friction_form.h"
#include "ui/typed_number.h"
#include "world/log_file.h"
#include "world/settings.h"

namespace tarnwick {

namespace {

// The position of an item matters, not its text: updateNumericSettings turns index 0 to 2 into a
// code by adding 1 here and 21 for the two-layer list, and both routines take index 3 as "Others
// ...". Reordering or inserting items changes the codes that are stored.
const std::vector<std::string> oneLayerModels = {
    "1. One population with even number of migrants", "2. One population with absolute number of migrants",
    "3. One population with stochastic number of migrants", "Others ..."};
const std::vector<std::string> twoLayerModels = {
    "4. Two populations without competition", "5. Two populations with competition density-dependant",
    "6. Two populations with competition density-independant", "Others ..."};

// Four significant digits, then fixed with four decimals: 0.12346 shows
// 0.1235, 1.23456 shows 1.2350.
std::string rateText(double value) {
    char rounded[64];
    std::snprintf(rounded, sizeof rounded, "%.3e", value);
    char fixed[64];
    // Reading the rounded text back and printing it again drops small rates entirely: 0.00001
    // becomes 1.000e-05 and then 0.0000. The box text therefore cannot stand in for the file's
    // value, which is why showSetting remembers both.
    std::snprintf(fixed, sizeof fixed, "%.4f", std::strtod(rounded, nullptr));
    return fixed;
}

// Short-lived helper around the settings of the World; it holds a reference, so what it puts is at
// once visible to the other readers of the settings.
struct Access {
    TSettings& settings;
    std::string rate(const char* key) const { return rateText(settings.getdoubleParameter(key, true)); }
    std::string integer(const char* key, bool required) const {
        return std::to_string(settings.getintParameter(key, required));
    }
    // Writes straight into the map, for texts made by the program or taken over as they are.
    // Numbers from edits go through putSetting instead, which can restore the file's own text.
    void put(const char* key, const std::string& value) const { settings.mapParameter[key] = value.c_str(); }
    void putInteger(const char* key, int value) const { put(key, std::to_string(value)); }
};

}  // namespace

// Fills the controls from World.Settings; updateNumericSettings is its counterpart. NumLayers
// selects the set of rate boxes and the model list, so it must already fit the loaded settings.
// The return value is 1 whenever there is one: a failure leaves by exception, with the controls
// filled up to that point keeping their new contents.
int TFrictionForm::updateGraphicSettings() {
    try {
        Access s{World.Settings};
        if (NumLayers == 2) {
            showSetting(MigrMaxEdit2ndPop, "MigrationRate_P2", s.rate("MigrationRate_P2"));
            showSetting(MigrRateFromNeolEdit, "MigrRate_P2_to_P1", s.rate("MigrRate_P2_to_P1"));
            showSetting(MigrRateFromMesolEdit, "MigrRate_P1_to_P2", s.rate("MigrRate_P1_to_P2"));
            showSetting(EditGrowthRate_Neol, "GrowthRate_P2", s.rate("GrowthRate_P2"));
            // GrowthRate and MigrationRate have a second pair of edits for one-layer worlds. The
            // writing routine must choose the pair by the same test of NumLayers, or it would
            // store the text of boxes that were not filled from this file.
            showSetting(GrowthREdit, "GrowthRate", s.rate("GrowthRate"));
            showSetting(MigrMaxEdit, "MigrationRate", s.rate("MigrationRate"));
            for (TControl* c : std::initializer_list<TControl*>{
                     MigrMaxEdit2ndPop, MigrRateFromNeolEdit, MigrRateFromMesolEdit, EditGrowthRate_Neol,
                     TwoPopGroupBox, MigrRateFromHGLabel, MigrRateFromNeolLabel, LabelP22, InterdemeMigrationGroupBox}) {
                c->setVisible(true);
                c->setEnabled(true);
            }
            LabelPop->setVisible(true);
            OnePopGroupBox->setVisible(false);
            CheckBoxCoalTree->setEnabled(false);
            // The list is replaced before an index is selected further down, so that the index
            // refers to the items of the current number of layers.
            SelDemogModel->setItems(twoLayerModels);
            TabSheetMigrInterdeme->setVisible(true);
            ComboBoxNoPop->setVisible(true);
        } else {
            TwoPopGroupBox->setVisible(false);
            LabelPop->setVisible(false);
            OnePopGroupBox->setVisible(true);
            OnePopGroupBox->setEnabled(true);
            CheckBoxCoalTree->setEnabled(true);
            SelDemogModel->setItems(oneLayerModels);
            TabSheetMigrInterdeme->setVisible(false);
            ComboBoxNoPop->setVisible(false);
            showSetting(GrowthREditOnePop, "GrowthRate", s.rate("GrowthRate"));
            showSetting(MigrMaxEditOnePop, "MigrationRate", s.rate("MigrationRate"));
            // A one-layer world shows its only layer.
            ShownLayer = 0;
            ComboBoxNoPop->setItemIndex(0);
        }
        // Every code that no item names is shown through the model-ID edit,
        // so that it is stored back unchanged; with two layers no item
        // names a code below 21 either.
        const int code = World.Settings.getintParameter("ChosenDemographicModel", true);
        // With one layer, code 2 selects item 1, while 3 and above go into the model-ID edit. With
        // two layers even 22 goes there, although choosing item 1 by hand stores 22 as well.
        const bool others = NumLayers == 2 ? code >= 1 : code >= 3;
        if (others) {
            SelDemogModel->setItemIndex(3);
            Label42->setVisible(true);
            ModelIDEdit->setVisible(true);
            ModelIDEdit->setText(std::to_string(code));
        } else {
            // Code 0 leaves no item selected (-1), which updateNumericSettings turns back into 0.
            SelDemogModel->setItemIndex(code >= 1 ? code - 1 : -1);
            Label42->setVisible(false);
            ModelIDEdit->setVisible(false);
        }
        // A new text in this edit runs NbGenerationChange, so loading settings can leave RunSimul
        // disabled.
        showSetting(NbGeneration, "EndTime", s.integer("EndTime", true));
        showSetting(GenerationDuration, "GenerationTime", s.integer("GenerationTime", true));
        showSetting(RealTimeBP, "RealBPTime", s.integer("RealBPTime", true));
        if (World.Settings.hasLGMVegetation == 1) StaticDynamRadioGroup->setItemIndex(1);
        // The key is not required. When it is absent, showSetting keeps no file text for the edit,
        // and whatever the edit holds is later stored as typed.
        showSetting(DynamicVegetationEdit, "DynamicVegetationChangeTime", s.integer("DynamicVegetationChangeTime", false));
        if (World.Settings.parameterExists("FrictionChoice")) {
            // The choice is not shown in a control here, just checked: 3 stops the loading with
            // the key and its value in the message, and a file without the key passes.
            const int choice = World.Settings.getintParameter("FrictionChoice", true);
            if (choice < 0 || choice > 2) World.Settings.refuseValue("FrictionChoice", "0, 1 or 2");
        }
        // A settings file without an output flag writes no such output.
        auto flag = [&](TCheckBox* box, const char* key) {
            // Any value other than 0 checks the box, and the writing routine stores a checked box
            // as 1, so a 2 in the file comes back as 1.
            box->setChecked(World.Settings.getintParameter(key, false) != 0);
        };
        flag(GenerateMigrationBMPCheckBox1, "GenerateOutputMigrationBMP");
        flag(GenerateBMPCheckBox1, "GenerateOutputMDensityBMP");
        flag(GenerateOccupationBitmapCheckBox, "GenerateOutputOccupationBMP");
        flag(GenerateNumMigrantsAsciiCheckBox, "GenerateOutputMigrationASCII");
        flag(GenerateDensityAsciiCheckBox, "GenerateOutputMDensityASCII");
        flag(GenerateOccupationAsciiCheckBox, "GenerateOutputOccupationASCII");
        return 1;
    } catch (...) {
        logFile << " ERROR: {TFrictionForm::updateGraphicSettings()} [unable to update grpahic settings]" << std::endl;
        // The step that asked stops with the reason.
        throw;
    }
}

// Writes the controls back into World.Settings. The keys are stored one after another, so an edit
// that fails to read leaves the keys before it already replaced and the later ones untouched. For
// example, a bad NbGeneration throws after the model code has been stored.
int TFrictionForm::updateNumericSettings() {
    try {
        Access s{World.Settings};
        int code = 0;
        switch (SelDemogModel->itemIndex()) {
        // Item 1 gives 1 + 1 = 2 with one layer and 1 + 21 = 22 with two.
        case 0: case 1: case 2: code = SelDemogModel->itemIndex() + (NumLayers == 2 ? 21 : 1); break;
        case 3: code = typedInteger(*ModelIDEdit); break;
        default: code = 0;
        }
        s.putInteger("ChosenDemographicModel", code);
        if (NumLayers == 2) {
            putSetting("GrowthRate", GrowthREdit);
            putSetting("MigrationRate", MigrMaxEdit);
            putSetting("GrowthRate_P2", EditGrowthRate_Neol);
            putSetting("MigrationRate_P2", MigrMaxEdit2ndPop);
            putSetting("MigrRate_P2_to_P1", MigrRateFromNeolEdit);
            putSetting("MigrRate_P1_to_P2", MigrRateFromMesolEdit);
        } else {
            putSetting("GrowthRate", GrowthREditOnePop);
            putSetting("MigrationRate", MigrMaxEditOnePop);
        }
        // A typed text must be an integer; the settings keep it as typed.
        typedInteger(*NbGeneration);
        putSetting("EndTime", NbGeneration);
        typedInteger(*RealTimeBP);
        putSetting("RealBPTime", RealTimeBP);
        putSetting("GenerationTime", GenerationDuration);
        // This choice lives in a field of the settings, not in the parameter map, so it has no key
        // to put.
        World.Settings.hasLGMVegetation = StaticDynamRadioGroup->itemIndex() == 1 ? 1 : 0;
        putSetting("DynamicVegetationChangeTime", DynamicVegetationEdit);
        s.putInteger("GenerateOutputMigrationBMP", GenerateMigrationBMPCheckBox1->checked());
        s.putInteger("GenerateOutputMDensityBMP", GenerateBMPCheckBox1->checked());
        s.putInteger("GenerateOutputOccupationBMP", GenerateOccupationBitmapCheckBox->checked());
        s.putInteger("GenerateOutputMigrationASCII", GenerateNumMigrantsAsciiCheckBox->checked());
        s.putInteger("GenerateOutputMDensityASCII", GenerateDensityAsciiCheckBox->checked());
        s.putInteger("GenerateOutputOccupationASCII", GenerateOccupationAsciiCheckBox->checked());
        return 1;
    } catch (...) {
        logFile << " ERROR: {TFrictionForm::updateNumericSettings()} [unable to update numeric settings]" << std::endl;
        // The step that asked stops with the reason.
        throw;
    }
}

// Fills the genetic controls. Keys guarded by has() are read as required once they are known to
// exist, so that a malformed value still throws while an absent one is skipped.
int TFrictionForm::updateGraphicGeneticSettings() {
    try {
        Access s{World.Settings};
        // A settings file for demographic runs only may lack the genetic
        // keys: their boxes keep what they show (the genetic simulation
        // refuses to start without the keys it requires). A value that is
        // there must read.
        const auto has = [&](const char* key) { return World.Settings.parameterExists(key); };
        if (has("SampleFile"))
            EditInputFileNameCoalSims->setText(World.Settings.getParameter("SampleFile", true).c_str());
        if (has("GeneticFile"))
            EditInputFileNameParFile->setText(World.Settings.getParameter("GeneticFile", true).c_str());
        if (has("NumGeneticSimulations"))
            showSetting(EditNumSimulations, "NumGeneticSimulations", s.integer("NumGeneticSimulations", true));
        if (has("MaxNumGenerations"))
            showSetting(EditMaxsimGenCoal, "MaxNumGenerations", s.integer("MaxNumGenerations", true));
        auto flag = [&](TCheckBox* box, const char* key) {
            // Stricter than the output flags: 1 alone checks the box. A 2 shows unchecked and is
            // then stored as 0.
            box->setChecked(World.Settings.getintParameter(key, false) == 1);
        };
        flag(CheckBoxGenealogy, "GenealogiesFile");
        flag(CheckBoxNexus, "NexusFile");
        flag(CheckBoxImmigrants, "ImmigDistrFile");
        // Showing tolerates a file without these two keys, but updateNumericGeneticSettings
        // requires them.
        showSetting(EditTauvalue, "TauValue", s.integer("TauValue", false));
        showSetting(Editancestralsize, "AncestralSize", s.integer("AncestralSize", false));
        return 1;
    } catch (...) {
        logFile << " ERROR: {TFrictionForm::updateGraphicGeneticSettings()} [unable to update genetic graphic settings]"
                << std::endl;
        // The step that asked stops with the reason.
        throw;
    }
}

// Writes the genetic controls back. The check of the required keys has to come before the first
// write, because storing an edit would itself create the missing key and the check could then no
// longer fail.
int TFrictionForm::updateNumericGeneticSettings() {
    try {
        Access s{World.Settings};
        // Required: a settings file without them is refused as without any
        // other required key, whatever the edits show.
        for (const char* key : {"NumGeneticSimulations", "MaxNumGenerations", "TauValue", "AncestralSize"})
            World.Settings.getParameter(key, true);
        // File names are shown exactly as the file has them, so there is no rounded text to see
        // through and they are stored directly.
        s.put("SampleFile", EditInputFileNameCoalSims->text());
        s.put("GeneticFile", EditInputFileNameParFile->text());
        // A typed text must be an integer; an untyped one stays the file's.
        const auto integer = [&](const char* key, const TEdit* edit) {
            // Called for its exception: a text that is no integer throws here, before putSetting
            // touches the key.
            typedInteger(*edit);
            putSetting(key, edit);
        };
        integer("NumGeneticSimulations", EditNumSimulations);
        integer("MaxNumGenerations", EditMaxsimGenCoal);
        integer("TauValue", EditTauvalue);
        integer("AncestralSize", Editancestralsize);
        s.putInteger("GenealogiesFile", CheckBoxGenealogy->checked());
        s.putInteger("NexusFile", CheckBoxNexus->checked());
        s.putInteger("ImmigDistrFile", CheckBoxImmigrants->checked());
        return 1;
    } catch (...) {
        logFile << " ERROR: {TFrictionForm::updateNumericGeneticSettings()} [unable to update genetic numeric settings]"
                << std::endl;
        // The step that asked stops with the reason.
        throw;
    }
}

// Shows a text and remembers it beside the file's own, keyed by the edit: for 1.23456 the pair is
// 1.2350 and 1.23456. settingText and putSetting compare against the first and use the second.
// Without the key the old pair is erased, so that a value from a previously opened file cannot
// come back.
void TFrictionForm::showSetting(TEdit* edit, const char* key, const std::string& text) {
    edit->setText(text);
    if (World.Settings.parameterExists(key))
        shownSettings[edit] = {text, World.Settings.getParameter(key, true).c_str()};
    else
        shownSettings.erase(edit);
}

// Gives what putSetting would go by, without writing it: the file's text while the edit still
// holds what was shown, otherwise the edit's text. The comparison is by text alone, so typing the
// shown text again counts as no change.
std::string TFrictionForm::settingText(const TEdit* edit) const {
    const auto shown = shownSettings.find(edit);
    return shown != shownSettings.end() && shown->second.shown == edit->text() ? shown->second.value : edit->text();
}

// Stores an edit under its key. A box still showing 0.1235 for 0.12346 puts 0.12346 back; once
// 0.25 is typed, that text goes to putTyped together with the caption of the edit. Storing the box
// text directly would round the rates a little at each load and build.
void TFrictionForm::putSetting(const char* key, const TEdit* edit) {
    const auto shown = shownSettings.find(edit);
    if (shown != shownSettings.end() && shown->second.shown == edit->text())
        World.Settings.mapParameter[key] = shown->second.value.c_str();
    else
        World.Settings.putTyped(key, edit->text().c_str(), editCaption(*edit));
}

// The model-ID edit is visible just for "Others ...", the one item whose code
// updateNumericSettings reads from it. Unlike the two handlers below, this one enables RunSimul.
void TFrictionForm::SelDemogModelChange() {
    const bool others = SelDemogModel->itemIndex() == 3;
    Label42->setVisible(others);
    ModelIDEdit->setVisible(others);
    RunSimul->setEnabled(true);
}

// The vegetation controls follow the choice, but RunSimul is disabled on either choice, including
// a return to item 0.
void TFrictionForm::StaticDynamRadioGroupClick() {
    const bool dynamic = StaticDynamRadioGroup->itemIndex() == 1;
    for (TControl* c : std::initializer_list<TControl*>{DynamicVostokGroupBox, DynamicVegetationEdit, DynVegLabel1,
                                                         DynVegLabel2})
        c->setEnabled(dynamic);
    RunSimul->setEnabled(false);
}

// Runs on changes made by code as well as by typing, so code that sets this edit and wants
// RunSimul enabled has to enable it afterwards.
void TFrictionForm::NbGenerationChange() { RunSimul->setEnabled(false); }

}  // namespace tarnwick
