/*
 * Plays short scripts on a form named Main and compares the events, the standard output and the
 * error text with exact strings. The player is at once the engine of the script and the
 * application's UserInteraction, so dialogs and boxes opened by a handler come back to it for
 * their answers. Tests add their controls and handlers first and then call play; handlers note in
 * events what reached them.
 */
#include "platform/script_player.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/form.h"
#include "platform/text_conversion.h"
#include "support/scratch_dir.h"

namespace tarnwick {
namespace {

// The application needs the player when it is built, and the player needs the application to find
// forms, so the second link is made in the constructor body.
struct Scripted : ::testing::Test {
    std::ostringstream out, err;
    ScriptPlayer player{out, err};
    TApplication app{player};
    TForm& form = app.adopt(std::make_unique<TForm>(app, "Main", 100, 100), "Main");
    std::vector<std::string> events;
    Scripted() {
        player.setApplication(app);
        // Main has to be visible for 'close' to be carried out and for the dump to print
        // Visible=1.
        form.show();
    }
};

TEST_F(Scripted, ActionsReachTheControlsAndTheirHandlers) {
    auto& edit = form.add<TEdit>(nullptr, "Rate", "10");
    auto& group = form.add<TGroupBox>(nullptr, "Group", "G");
    auto& go = form.add<TButton>(&group, "Go", "Go");
    auto& image = form.add<TImage>(nullptr, "Map");
    auto& dialog = form.addDialog("OpenDialog", false, "Text files (.txt)|*.txt");
    // Called only for its exception: typing "x" makes it throw inside the handler.
    edit.OnChange = [&] { strToInt(edit.text()); };
    go.OnClick = [&] {
        events.push_back(dialog.execute() ? "chose " + dialog.fileName : "cancelled");
        events.push_back(app.messageBox("Sure?", "Q", MessageButtons::OKCancel) == MessageAnswer::OK ? "ok" : "no");
    };
    image.OnMouseMove = [&](int x, int y) { events.push_back(std::to_string(x) + "," + std::to_string(y)); };
    image.OnContextPopup = [&] { events.push_back("popup"); };
    // The queues hold a file then a cancel for the dialog, and Cancel then OK for the box. The
    // first click takes the front of both, "chose my file.txt" and "no"; the second takes
    // "cancelled" and "ok".
    const int status = player.play({
        "# a comment",
        "set Main.Rate x",
        "dialog OpenDialog my file.txt",
        "cancel OpenDialog",
        "answer Cancel",
        "answer OK",
        "click Main.Go",
        "click Main.Go",
        "mouse Main.Map 7 9 right",
        "",
    });
    // Still 0: an exception shown to the user does not end the replay.
    EXPECT_EQ(status, 0) << err.str();
    EXPECT_EQ(events, (std::vector<std::string>{"chose my file.txt", "no", "cancelled", "ok", "7,9", "popup"}));
    EXPECT_EQ(out.str(),
              "EXCEPTION 'x' is not a valid integer value\n"
              "MESSAGEBOX [Q] Sure? -> Cancel\n"
              "MESSAGEBOX [Q] Sure? -> OK\n");
    EXPECT_EQ(err.str(), "");
    (void)group;
}

TEST_F(Scripted, UnreachableControlsAreIgnoredWithTheirReason) {
    auto& group = form.add<TGroupBox>(nullptr, "Group", "G");
    auto& hidden = form.add<TButton>(&group, "Hidden", "H");
    auto& off = form.add<TButton>(nullptr, "Off", "O");
    auto& run = form.add<TButton>(nullptr, "Run", "R");
    auto& build = form.add<TButton>(nullptr, "Build", "B");
    // Hides the button through its parent; the button's own flag is not touched.
    group.setVisible(false);
    off.setEnabled(false);
    build.guardedWhileBusy = true;
    // The pump runs while the busy scope is alive, so the 'during' click meets a guarded control
    // and is ignored. Once the handler returns the scope is gone, and the last click of the script
    // gets through.
    run.OnClick = [&] {
        TApplication::BusyScope busy(app);
        app.processMessages();
    };
    build.OnClick = [&] { events.push_back("built"); };
    hidden.OnClick = off.OnClick = [&] { events.push_back("reached"); };
    const int status = player.play({"click Main.Hidden", "click Main.Off", "during click Main.Build", "click Main.Run",
                                    "click Main.Build"});
    EXPECT_EQ(status, 0) << err.str();
    EXPECT_EQ(out.str(),
              "IGNORED click Main.Hidden (hidden)\n"
              "IGNORED click Main.Off (disabled)\n"
              "IGNORED click Main.Build (busy)\n");
    // Exactly one "built", from the click after the run, and no "reached" from the hidden or the
    // disabled button.
    EXPECT_EQ(events, (std::vector<std::string>{"built"}));
}

TEST_F(Scripted, LinesThatCannotBeCarriedOutEndTheReplay) {
    form.add<TButton>(nullptr, "Go", "Go").OnClick = [&] {
        // Looked up by name at the click, so it does not matter that the dialog is added only
        // below.
        TFileDialog& d = *dynamic_cast<TFileDialog*>(form.find("Open"));
        d.execute();
    };
    form.addDialog("Open", false, "");
    form.add<TLabel>(nullptr, "Label", "x");
    form.add<TComboBox>(nullptr, "Zoom", std::vector<std::string>{"X 1", "X 2"}, "Zoom factor");
    // A box left unanswered is the cause of the error its Cancel brings.
    form.add<TButton>(nullptr, "Ask", "Ask").OnClick = [&] {
        // The unanswered box returns Cancel, so "stopped" is reported as well, but the expected
        // error names only the missing answer.
        if (app.messageBox("Go on?", "Q", MessageButtons::OKCancel) != MessageAnswer::OK) app.reportError("stopped");
    };
    struct Case {
        std::string line, error;
    };
    const Case cases[] = {
        {"click Other.Go", "SCRIPT ERROR line 2: no form 'Other'\n"},
        {"click Main.Nothing", "SCRIPT ERROR line 2: no control 'Main.Nothing'\n"},
        {"set Main.Label text", "SCRIPT ERROR line 2: 'set' does not apply to Main control 'Label' (Label)\n"},
        {"frobnicate Main.Go", "SCRIPT ERROR line 2: unknown command 'frobnicate'\n"},
        {"click Main.Go", "SCRIPT ERROR line 2: no answer for the dialog Open\n"},
        {"screenshot Main a.bmp", "SCRIPT ERROR line 2: 'screenshot' needs the window (--window)\n"},
        {"during click Main.Go", "SCRIPT ERROR line 2: no action follows the 'during' line\n"},
        {"answer Maybe", "SCRIPT ERROR line 2: 'answer' takes OK or Cancel\n"},
        {"select Main.Zoom 2", "SCRIPT ERROR line 2: index 2 is not one of the 2 items of Main.Zoom\n"},
        {"click Main.Ask", "SCRIPT ERROR line 2: no answer for the box 'Go on?'\n"},
    };
    for (const Case& c : cases) {
        err.str("");
        const int status = player.play({"# first", c.line});
        EXPECT_EQ(status, c.error.empty() ? 0 : 1) << c.line;
        EXPECT_EQ(err.str(), c.error) << c.line;
    }
    err.str("");
    EXPECT_EQ(player.play({"during click Main.Go", "close Main"}), 1);
    EXPECT_EQ(err.str(), "SCRIPT ERROR line 2: no message pump ran during the action for the 'during' line 1\n");
}

TEST_F(Scripted, DumpListsEveryNamedFormAndItsControls) {
    test_support::ScratchDir dir;
    form.add<TEdit>(nullptr, "Rate", "0.1000");
    form.add<TComboBox>(nullptr, "Zoom", std::vector<std::string>{"X 1", "X 2"}, "Zoom factor");
    // The selection comes first, so the dump must show the state after it: ItemIndex=1 and the
    // text "X 2".
    ASSERT_EQ(player.play({"select Main.Zoom 1", "dump " + dir.file("dump.txt")}), 0) << err.str();
    EXPECT_EQ(dir.read("dump.txt"),
              "Main.Caption=Main\nMain.Visible=1\n"
              "Main.Rate.Enabled=1\nMain.Rate.Visible=1\nMain.Rate.Text=0.1000\n"
              "Main.Zoom.Enabled=1\nMain.Zoom.Visible=1\nMain.Zoom.Items=X 1|X 2\nMain.Zoom.ItemIndex=1\n"
              "Main.Zoom.Text=X 2\n");
}

}  // namespace
}  // namespace tarnwick
