/*
 * Checks the rectangles that placeLayout writes into a tree of layout nodes, and the errors it
 * returns, on one small form. The placement tests build a tree over the fixture's controls, place
 * it and read the results back from that same tree, so the root is a local that can be changed.
 * Text sizes come from a fake measure, which lets the expected values be written as character
 * counts plus fixed paddings. The last test places nothing and asks only for the caption by which
 * a field is named.
 */
#include "platform/form_layout.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/controls.h"
#include "platform/form.h"

namespace tarnwick {
namespace {

// Supplies the UserInteraction that TApplication is built with. A dialog counts as cancelled and a
// box as OK, so nothing here waits for input.
class Silent : public UserInteraction {
public:
    bool executeDialog(TFileDialog&, std::string&) override { return false; }
    MessageAnswer messageBox(const std::string&, const std::string&, MessageButtons) override { return MessageAnswer::OK; }
    void showException(const std::string&) override {}
};

// 7 px a character, lines of 16: sizes follow from the texts alone.
class Fixed : public TextMeasure {
public:
    // Counts the characters as stored: "Generations:" has 12 and measures 84.
    int width(const std::string& text) const override { return 7 * static_cast<int>(text.size()); }
    int lineHeight() const override { return 16; }
};

// Members are built in the order they stand: user before the application that takes it, the form
// before its controls, box before the two edits that name it as parent. Rate and Generations
// belong to box, the rest have no parent; the trees below must respect that or placeLayout reports
// an error.
struct Layout : ::testing::Test {
    Silent user;
    TApplication app{user};
    TForm& form = app.adopt(std::make_unique<TForm>(app, "Main", 100, 100), "Main");
    Fixed measure;
    TGroupBox& box = form.add<TGroupBox>(nullptr, "Box", "Box");
    TEdit& rate = form.add<TEdit>(&box, "Rate", "0.1");
    TEdit& generations = form.add<TEdit>(&box, "Generations", "500");
    TButton& run = form.add<TButton>(nullptr, "Run", "RUN");
    TCheckBox& ascii = form.add<TCheckBox>(nullptr, "Ascii", "ASCII raster");
    TLabel& status = form.add<TLabel>(nullptr, "Status", "ready");
};

TEST_F(Layout, FieldsAreSizedFromTheirTextsAndCaptionsAlignInAColumn) {
    LayoutNode status1 = fieldNode(status, "Status:");
    // The sample has 26 characters and the label's present text only 5, so the width expected
    // below is 7 * 26 + 4 = 186, not a width taken from "ready".
    status1.samples = {"Simulations are running..."};
    LayoutNode root = columnNode({frameNode("Box",
                                            {columnNode({fieldNode(rate, "Rate:", "", 5),
                                                         fieldNode(generations, "Generations:", "years", 5)},
                                                        true)},
                                            &box),
                                  rowNode({fieldNode(run), fieldNode(ascii)}), status1});
    const PlacedLayout placed = placeLayout(root, form, measure);
    EXPECT_THAT(placed.errors, ::testing::IsEmpty());
    // References into root, taken after placeLayout has filled in the rectangles there.
    const LayoutNode &frame = root.children[0], &a = frame.children[0].children[0], &b = frame.children[0].children[1];
    // One caption width, the longer one's: both edits start at one x.
    EXPECT_EQ(a.captionRect.w, 7 * 12 + 6);
    EXPECT_EQ(a.controlRect.x, b.controlRect.x);
    // The 5 given to fieldNode counts characters: 5 * 7 + 12 = 47, although the edit holds only
    // the three of "0.1".
    EXPECT_EQ(a.controlRect.w, 5 * 7 + 12);
    EXPECT_GE(b.afterRect.x, b.controlRect.x + b.controlRect.w);
    EXPECT_EQ(b.afterRect.w, 7 * 5 + 6);
    // A button: text + 24 (at least 60); a check box: text + 30; a label:
    // its widest sample.
    const LayoutNode &button = root.children[1].children[0], &check = root.children[1].children[1];
    // "RUN" alone would give 3 * 7 + 24 = 45, so this is the minimum at work.
    EXPECT_EQ(button.controlRect.w, 60);
    EXPECT_EQ(check.controlRect.w, 7 * 12 + 30);
    EXPECT_GE(check.rect.x, button.rect.x + button.rect.w);
    EXPECT_EQ(root.children[2].controlRect.w, 7 * 26 + 4);
    // The frame holds its content below its caption band.
    EXPECT_GT(a.rect.y, frame.rect.y + 18);
    EXPECT_LE(b.rect.y + b.rect.h, frame.rect.y + frame.rect.h);
    // The reported width is the root's own, with nothing added around it.
    EXPECT_EQ(placed.width, root.rect.w);
}

TEST_F(Layout, OneOfTakesTheLargestOfItsChildrenAtOnePlace) {
    LayoutNode root = rowNode({oneOfNode({frameNode("Box", {fieldNode(rate), fieldNode(generations)}, &box),
                                          columnNode({fieldNode(ascii)})}),
                               fieldNode(run), fieldNode(status)});
    const PlacedLayout placed = placeLayout(root, form, measure);
    EXPECT_THAT(placed.errors, ::testing::IsEmpty());
    const LayoutNode& one = root.children[0];
    EXPECT_EQ(one.children[0].rect.x, one.children[1].rect.x);
    EXPECT_EQ(one.children[0].rect.y, one.children[1].rect.y);
    // The frame stacks two fields against the column's single check box, so it is the taller child
    // and sets the height.
    EXPECT_EQ(one.rect.h, one.children[0].rect.h);
    // The width has to hold the other child as well, whose check box needs 84 + 30 = 114.
    EXPECT_GE(one.rect.w, 7 * 12 + 30);
    EXPECT_GE(root.children[1].rect.x, one.rect.x + one.rect.w);
}

TEST_F(Layout, ErrorsNameWhatIsMissingTwiceMisplacedOrTooWide) {
    // Each case owns its tree, since placeLayout writes into the one it is given.
    struct Case {
        const char* name;
        LayoutNode root;
        std::vector<std::string> errors;
    };
    LayoutNode wide = fieldNode(status);
    // The column around this field grows as wide as the field does, so one wide field yields two
    // errors, its own first.
    wide.fixedWidth = 1300;
    std::vector<Case> cases;
    // Every tree here has just one defect. The whole error list is compared, so a second slip in a
    // tree would fail its case.
    cases.push_back({"unplaced",
                     columnNode({frameNode("Box", {fieldNode(rate)}, &box), fieldNode(run), fieldNode(ascii),
                                 fieldNode(status)}),
                     {"not placed: Generations"}});
    cases.push_back({"twice",
                     columnNode({frameNode("Box", {fieldNode(rate), fieldNode(generations)}, &box), fieldNode(run),
                                 fieldNode(run), fieldNode(ascii), fieldNode(status)}),
                     {"placed 2 times: Run"}});
    // Generations stands directly in the outer column, but its parent control is box, whose frame
    // is elsewhere in the tree.
    cases.push_back({"outside its parent",
                     columnNode({frameNode("Box", {fieldNode(rate)}, &box), fieldNode(generations), fieldNode(run),
                                 fieldNode(ascii), fieldNode(status)}),
                     {"placed outside its parent: Generations"}});
    cases.push_back({"too wide",
                     columnNode({frameNode("Box", {fieldNode(rate), fieldNode(generations)}, &box), fieldNode(run),
                                 fieldNode(ascii), wide}),
                     {"too wide (1300 px): Status", "too wide (1300 px): a row or column"}});
    for (Case& c : cases) EXPECT_EQ(placeLayout(c.root, form, measure).errors, c.errors) << c.name;
}

TEST_F(Layout, AHiddenFieldOrFrameTakesNoRoomAndWhatFollowsClosesUp) {
    // Builds a new tree on each call and returns it by value, so that earlier placements remain
    // for comparison while the controls' visibility changes.
    auto place = [&] {
        LayoutNode root = columnNode({frameNode("Box", {fieldNode(rate), rowNode({fieldNode(generations)})}, &box),
                                      fieldNode(run), rowNode({fieldNode(ascii), fieldNode(status)})});
        EXPECT_THAT(placeLayout(root, form, measure).errors, ::testing::IsEmpty());
        return root;
    };
    const LayoutNode all = place();
    // The distance from one line of the frame to the next, a field's height with the gap after it:
    // what must vanish when the first line is hidden.
    const int row = all.children[0].children[1].rect.y - all.children[0].children[0].rect.y;
    // A hidden field in a frame: the row below it moves up, the frame and
    // everything below it by as much.
    rate.setVisible(false);
    const LayoutNode noRate = place();
    // The hidden field keeps its node, with no height, so the child indexes used here stay the
    // same.
    EXPECT_EQ(noRate.children[0].children[0].rect.h, 0);
    EXPECT_EQ(noRate.children[0].children[1].rect.y, all.children[0].children[0].rect.y);
    EXPECT_EQ(noRate.children[0].rect.h, all.children[0].rect.h - row);
    EXPECT_EQ(noRate.children[1].rect.y, all.children[1].rect.y - row);
    // A row of hidden fields closes up too; in a row, a hidden field leaves
    // no gap.
    generations.setVisible(false);
    ascii.setVisible(false);
    const LayoutNode none = place();
    // With the check box hidden, the label starts at the x the check box had.
    EXPECT_EQ(none.children[2].children[1].rect.x, all.children[2].children[0].rect.x);
    // A hidden frame takes no room at all.
    rate.setVisible(true);
    generations.setVisible(true);
    // Both fields are visible again, so only the box's own state can remove the frame.
    box.setVisible(false);
    const LayoutNode noBox = place();
    EXPECT_EQ(noBox.children[0].rect.h, 0);
    EXPECT_EQ(noBox.children[1].rect.y, all.children[0].rect.y);
}

TEST_F(Layout, AFillingAreaGrowsAStretchedAreaTakesItsRowsHeightAScrollHoldsItsChild) {
    TImage& map = form.add<TImage>(nullptr, "Map");
    TImage& legend = form.add<TImage>(nullptr, "Legend");
    LayoutNode area = areaNode(map, 200, 150, true);
    LayoutNode scale = areaNode(legend, 40, 20);
    scale.stretch = true;
    LayoutNode root = rowNode({scrollNode("Controls", columnNode({frameNode("Box", {fieldNode(rate), fieldNode(generations)}, &box),
                                                                  fieldNode(run), fieldNode(ascii), fieldNode(status)})),
                               area, scale});
    LayoutMetrics metrics;
    const PlacedLayout placed = placeLayout(root, form, measure, 0, 0, metrics);
    EXPECT_THAT(placed.errors, ::testing::IsEmpty());
    const LayoutNode& scroll = root.children[0];
    // The scrollbar's width is added even though the content fits in full, as the equal heights on
    // the next line show.
    EXPECT_EQ(scroll.rect.w, scroll.children[0].rect.w + metrics.scrollbar);
    EXPECT_EQ(scroll.rect.h, scroll.children[0].rect.h);
    // The legend asks for a height of 20 and gets the row's, because stretch is set.
    EXPECT_EQ(root.children[2].rect.h, root.rect.h);
    // The map was made with true as its last argument, which marks it as the area that takes spare
    // room.
    EXPECT_EQ(fillingArea(root), &root.children[1]);
    // What the window adds to the filling area, the row adds to its size.
    root.children[1].growWidth = 30;
    root.children[1].growHeight = 500;
    const LayoutRect grown = placeAgain(root, measure, 0, 0, metrics);
    EXPECT_EQ(grown.w, placed.width + 30);
    // The map's 150 plus 500 is 650, now more than its neighbours need, so it alone sets the row's
    // height.
    EXPECT_EQ(grown.h, 650);
    // The map is now 200 + 30 = 230 wide, and the legend moves right to follow it.
    EXPECT_EQ(root.children[2].rect.x, root.children[1].rect.x + 230 + metrics.gap);
    EXPECT_EQ(root.children[2].rect.h, 650);
}

// A control is named in messages by what the window shows beside it.
TEST_F(Layout, AFieldsCaptionIsItsOwnTheLabelsBeforeItOrItsName) {
    TEdit& factor = form.add<TEdit>(nullptr, "Factor", "2");
    TEdit& step = form.add<TEdit>(nullptr, "Step", "50");
    TEdit& alone = form.add<TEdit>(nullptr, "Alone", "");
    TEdit& stray = form.add<TEdit>(nullptr, "Stray", "");
    // Never placed: fieldCaption needs only the structure and the texts of the tree.
    const LayoutNode root = columnNode(
        {fieldNode(rate, "Rate:"), rowNode({fieldNode(status), fieldNode(factor)}),
         rowNode({fieldNode(run, "Go:"), fieldNode(step, "", "generations")}),
         fieldNode(generations, "Every", "years"), columnNode({fieldNode(ascii), fieldNode(alone)})});
    EXPECT_EQ(fieldCaption(root, rate), "Rate");
    EXPECT_EQ(fieldCaption(root, factor), "ready");  // the label's text
    // Step has no caption of its own, so it borrows "Go:" from the field before it in the row,
    // drops the colon and joins its own text after the control with " ... ".
    EXPECT_EQ(fieldCaption(root, step), "Go ... generations");
    EXPECT_EQ(fieldCaption(root, generations), "Every ... years");
    EXPECT_EQ(fieldCaption(root, alone), "Alone");  // only a row lends its caption
    // Stray is not in the tree at all, which leaves its name.
    EXPECT_EQ(fieldCaption(root, stray), "Stray");
}

}  // namespace
}  // namespace tarnwick
