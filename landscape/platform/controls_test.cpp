#include "platform/controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/chart.h"
#include "platform/form.h"
#include "platform/platform_error.h"
#include "platform/text_conversion.h"

namespace tarnwick {
namespace {

// Answers nothing; counts the boxes.
class Silent : public UserInteraction {
public:
    // False means that no file was chosen, as if the user had cancelled.
    bool executeDialog(TFileDialog&, std::string&) override { return false; }
    MessageAnswer messageBox(const std::string& text, const std::string& caption, MessageButtons) override {
        boxes.push_back("[" + caption + "] " + text);
        return MessageAnswer::OK;
    }
    void showException(const std::string& message) override { exceptions.push_back(message); }
    std::vector<std::string> boxes, exceptions;
};

// The order of the members matters: the application takes the user, and the form takes the
// application, so each must be constructed before the next.
struct Fixture : ::testing::Test {
    Silent user;
    TApplication app{user};
    TForm& form = app.adopt(std::make_unique<TForm>(app, "Main", 100, 100), "Main");
    std::vector<std::string> events;
    std::function<void()> note(const std::string& what) {
        // The closure copies the name but reaches the list through the fixture, so it must not be
        // called after the fixture is gone.
        return [this, what] { events.push_back(what); };
    }
};

std::string value(const PropertyList& list, const std::string& name) {
    for (const Property& p : list)
        if (p.name == name) return p.value;
    // A marker for a missing property, which keeps it apart from one that is present with an empty
    // value.
    return "<none>";
}

TEST_F(Fixture, EachKindFiresItsEventOnTheChangesItsKindFiresOn) {
    auto& edit = form.add<TEdit>(nullptr, "Edit", "a");
    auto& box = form.add<TCheckBox>(nullptr, "Box", "3D");
    auto& combo = form.add<TComboBox>(nullptr, "Combo", std::vector<std::string>{"X 1", "X 2"}, "Zoom");
    auto& radio = form.add<TRadioGroup>(nullptr, "Radio", "Choice", std::vector<std::string>{"A", "B"});
    auto& bar = form.add<TTrackBar>(nullptr, "Bar", 0, 100, 0);
    edit.OnChange = note("edit");
    box.OnClick = note("box");
    combo.OnChange = note("combo");
    radio.OnClick = note("radio");
    bar.OnChange = note("bar");

    edit.setText("a");    // same text: nothing
    edit.setText("b");    // by the program: fires
    box.setChecked(true);
    // The state is already true, so this adds no second event.
    box.setChecked(true);
    combo.setItemIndex(1);  // by the program: silent
    EXPECT_EQ(combo.text(), "X 2");
    combo.userSelect(0);
    // The event fires although no item matches, and the selection made just before is lost.
    combo.userType("X 9");  // no such item
    EXPECT_EQ(combo.itemIndex(), -1);
    radio.setItemIndex(1);
    radio.setItemIndex(1);
    // The bar moves from 0 to the clamped 100 and fires once; the next call asks for 100 again and
    // stays silent.
    bar.setPosition(250);  // kept at 100
    bar.setPosition(100);
    EXPECT_EQ(bar.position(), 100);
    // The two "combo" entries come from userSelect() and userType(); setItemIndex() left none
    // between "box" and the first of them.
    EXPECT_EQ(events, (std::vector<std::string>{"edit", "box", "combo", "combo", "radio", "bar"}));
}

TEST_F(Fixture, ContainersHideAndDisableWhatTheyHold) {
    auto& group = form.add<TGroupBox>(nullptr, "Group", "G");
    auto& button = form.add<TButton>(&group, "Go", "Go");
    // Needed before the first check, because shown() also asks whether the form is visible.
    form.show();
    EXPECT_TRUE(button.shown());
    group.setVisible(false);
    EXPECT_FALSE(button.shown());
    group.setVisible(true);
    group.setEnabled(false);
    // Disabling a container affects usable() but leaves shown() alone.
    EXPECT_TRUE(button.shown());
    EXPECT_FALSE(button.usable());
    form.hide();
    EXPECT_FALSE(button.shown());
}

TEST_F(Fixture, MessageBoxesTakeTheApplicationTitleWithoutACaption) {
    app.messageBox("Error when opening Settings file", "ERROR: Settings File");
    app.messageBox("plain");
    EXPECT_EQ(user.boxes, (std::vector<std::string>{"[ERROR: Settings File] Error when opening Settings file",
                                                    "[Friction] plain"}));
    app.handled([] { strToInt("x1"); });
    // A thrown int carries no message, and the text reported for it is expected to be empty.
    app.handled([] { throw 3; });
    EXPECT_EQ(user.exceptions, (std::vector<std::string>{"'x1' is not a valid integer value", ""}));
}

TEST_F(Fixture, ChartSeriesTakeArraysAndPointsAndDescribeThem) {
    auto& chart = form.add<TChart>(nullptr, "Chart", "Density per generation", "Generations", "People", false);
    TChartSeries& s = chart.addSeries("North", colours::red);
    const double values[] = {3, 4.5, 0};
    s.addArray(values, 3);
    // Unlike the array, whose points take x from their index 0 to 2, this point brings its own x.
    // It stays last in the description although its x is the smallest: points keep the order in
    // which they were added.
    s.addXY(-2600, 0.25, "");
    PropertyList list;
    chart.describe(list);
    EXPECT_EQ(value(list, "Title"), "Density per generation");
    EXPECT_EQ(value(list, "Series0.Title"), "North");
    EXPECT_EQ(value(list, "Series0.Colour"), "255,0,0");
    EXPECT_EQ(value(list, "Series0.Points"), "0:3 1:4.5 2:0 -2600:0.25");
    s.clear();
    // value() returns the first match, so entries left from the earlier call could hide the new
    // ones.
    list.clear();
    chart.describe(list);
    EXPECT_EQ(value(list, "Series0.Points"), "");
}

TEST_F(Fixture, ChartSvgScalesTheSeriesIntoThePlotArea) {
    auto& chart = form.add<TChart>(nullptr, "Chart", "A & B", "x", "y", true);
    // The points are (0, 0) and (1, 2), so they span both ranges and land in opposite corners of
    // the plot area: bottom left at 70, 350 and top right at 510, 40.
    const double values[] = {0, 2};
    chart.addSeries("P1 to P2", colours::green).addArray(values, 2);
    chart.addSeries("hidden", colours::seaBlue, false);
    const std::string svg = chart.svg(640, 400);
    // Plot area 70 .. 510 wide (legend at the right), 40 .. 350 high.
    EXPECT_NE(svg.find("<polyline fill=\"none\" stroke=\"#008000\" points=\"70.00,350.00 510.00,40.00\"/>"),
              std::string::npos)
        << svg;
    // The picture is XML, so the ampersand of the title has to be escaped.
    EXPECT_NE(svg.find(">A &amp; B</text>"), std::string::npos);
    EXPECT_NE(svg.find(">P1 to P2</text>"), std::string::npos);
    EXPECT_EQ(svg.find(">hidden</text>"), std::string::npos);
    chart.bottomAxisInverted = true;
    // Inverting swaps the horizontal places, 0 going to 510 and 1 to 70, while the heights stay.
    EXPECT_NE(chart.svg().find("points=\"510.00,350.00 70.00,40.00\""), std::string::npos);
}

TEST(TextConversion, FloatsAsTheShortestTextThatReadsBack) {
    EXPECT_EQ(floatText(10.1), "10.1");
    EXPECT_EQ(floatText(25.0), "25");
    EXPECT_EQ(floatText(-120000.0), "-120000");
    EXPECT_EQ(floatText(1000000.0), "1000000");
    // Widened to double, 0.1f would need many more digits to read back, so this expects the
    // shortest text of the float itself.
    EXPECT_EQ(floatText(0.1f), "0.1");
    EXPECT_EQ(floatText(12.5f * 0.01f), "0.125");
    EXPECT_EQ(floatText(1e20), "1e+20");
    EXPECT_EQ(floatText(0.0), "0");
}

TEST(TextConversion, IntegersAndTheirConversionError) {
    EXPECT_EQ(strToInt("12"), 12);
    EXPECT_EQ(strToInt("  -5"), -5);
    EXPECT_EQ(strToInt("+7"), 7);
    // The lowest 32-bit value is accepted, while 2147483648, one above the highest, is among the
    // refused texts below. Leading spaces pass; a trailing one does not.
    EXPECT_EQ(strToInt("-2147483648"), -2147483648LL);
    for (const std::string bad : {"", "abc", "12a", "1 ", "-", "2147483648", "99999999999999999999"}) {
        try {
            strToInt(bad);
            // Reached only when the conversion did not throw, which is the failure being tested
            // for.
            ADD_FAILURE() << bad;
        } catch (const PlatformError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + bad + "' is not a valid integer value");
        }
    }
}

// Only the active page is visible; the controls of the others stay in a
// script's reach.
TEST_F(Fixture, PagesAreVisibleOneAtATimeAndTheirControlsStayReachable) {
    form.show();
    auto& pages = form.add<TPageControl>(nullptr, "Pages");
    auto& first = form.add<TTabSheet>(&pages, "First", "One");
    auto& second = form.add<TTabSheet>(&pages, "Second", "Two");
    auto& button = form.add<TButton>(&second, "Go", "Go");
    auto& group = form.add<TGroupBox>(&second, "Group", "");
    auto& inner = form.add<TButton>(&group, "Inner", "Inner");
    EXPECT_TRUE(first.visible());
    EXPECT_FALSE(second.visible());
    // The button sits on the hidden second sheet and still counts as shown.
    EXPECT_TRUE(button.shown());
    pages.setActivePageIndex(1);
    EXPECT_FALSE(first.visible());
    EXPECT_TRUE(second.visible());
    // A group box hides its controls whatever the page.
    group.setVisible(false);
    // Back on the first page, the button directly on the second sheet stays reachable, but the one
    // inside the hidden group does not.
    pages.setActivePageIndex(0);
    EXPECT_TRUE(button.shown());
    EXPECT_FALSE(inner.shown());
}

}  // namespace
}  // namespace tarnwick
