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

class Silent : public UserInteraction {
public:
    bool executeDialog(TFileDialog&, std::string&) override { return false; }
    MessageAnswer messageBox(const std::string&, const std::string&, MessageButtons) override { return MessageAnswer::OK; }
    void showException(const std::string&) override {}
};

// 7 px a character, lines of 16: sizes follow from the texts alone.
class Fixed : public TextMeasure {
public:
    int width(const std::string& text) const override { return 7 * static_cast<int>(text.size()); }
    int lineHeight() const override { return 16; }
};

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
    status1.samples = {"Simulations are running..."};
    LayoutNode root = columnNode({frameNode("Box",
                                            {columnNode({fieldNode(rate, "Rate:", "", 5),
                                                         fieldNode(generations, "Generations:", "years", 5)},
                                                        true)},
                                            &box),
                                  rowNode({fieldNode(run), fieldNode(ascii)}), status1});
    const PlacedLayout placed = placeLayout(root, form, measure);
    EXPECT_THAT(placed.errors, ::testing::IsEmpty());
    const LayoutNode &frame = root.children[0], &a = frame.children[0].children[0], &b = frame.children[0].children[1];
    // One caption width, the longer one's: both edits start at one x.
    EXPECT_EQ(a.captionRect.w, 7 * 12 + 6);
    EXPECT_EQ(a.controlRect.x, b.controlRect.x);
    EXPECT_EQ(a.controlRect.w, 5 * 7 + 12);
    EXPECT_GE(b.afterRect.x, b.controlRect.x + b.controlRect.w);
    EXPECT_EQ(b.afterRect.w, 7 * 5 + 6);
    // A button: text + 24 (at least 60); a check box: text + 30; a label:
    // its widest sample.
    const LayoutNode &button = root.children[1].children[0], &check = root.children[1].children[1];
    EXPECT_EQ(button.controlRect.w, 60);
    EXPECT_EQ(check.controlRect.w, 7 * 12 + 30);
    EXPECT_GE(check.rect.x, button.rect.x + button.rect.w);
    EXPECT_EQ(root.children[2].controlRect.w, 7 * 26 + 4);
    // The frame holds its content below its caption band.
    EXPECT_GT(a.rect.y, frame.rect.y + 18);
    EXPECT_LE(b.rect.y + b.rect.h, frame.rect.y + frame.rect.h);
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
    EXPECT_EQ(one.rect.h, one.children[0].rect.h);
    EXPECT_GE(one.rect.w, 7 * 12 + 30);
    EXPECT_GE(root.children[1].rect.x, one.rect.x + one.rect.w);
}

TEST_F(Layout, ErrorsNameWhatIsMissingTwiceMisplacedOrTooWide) {
    struct Case {
        const char* name;
        LayoutNode root;
        std::vector<std::string> errors;
    };
    LayoutNode wide = fieldNode(status);
    wide.fixedWidth = 1300;
    std::vector<Case> cases;
    cases.push_back({"unplaced",
                     columnNode({frameNode("Box", {fieldNode(rate)}, &box), fieldNode(run), fieldNode(ascii),
                                 fieldNode(status)}),
                     {"not placed: Generations"}});
    cases.push_back({"twice",
                     columnNode({frameNode("Box", {fieldNode(rate), fieldNode(generations)}, &box), fieldNode(run),
                                 fieldNode(run), fieldNode(ascii), fieldNode(status)}),
                     {"placed 2 times: Run"}});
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
    auto place = [&] {
        LayoutNode root = columnNode({frameNode("Box", {fieldNode(rate), rowNode({fieldNode(generations)})}, &box),
                                      fieldNode(run), rowNode({fieldNode(ascii), fieldNode(status)})});
        EXPECT_THAT(placeLayout(root, form, measure).errors, ::testing::IsEmpty());
        return root;
    };
    const LayoutNode all = place();
    const int row = all.children[0].children[1].rect.y - all.children[0].children[0].rect.y;
    // A hidden field in a frame: the row below it moves up, the frame and
    // everything below it by as much.
    rate.setVisible(false);
    const LayoutNode noRate = place();
    EXPECT_EQ(noRate.children[0].children[0].rect.h, 0);
    EXPECT_EQ(noRate.children[0].children[1].rect.y, all.children[0].children[0].rect.y);
    EXPECT_EQ(noRate.children[0].rect.h, all.children[0].rect.h - row);
    EXPECT_EQ(noRate.children[1].rect.y, all.children[1].rect.y - row);
    // A row of hidden fields closes up too; in a row, a hidden field leaves
    // no gap.
    generations.setVisible(false);
    ascii.setVisible(false);
    const LayoutNode none = place();
    EXPECT_EQ(none.children[2].children[1].rect.x, all.children[2].children[0].rect.x);
    // A hidden frame takes no room at all.
    rate.setVisible(true);
    generations.setVisible(true);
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
    EXPECT_EQ(scroll.rect.w, scroll.children[0].rect.w + metrics.scrollbar);
    EXPECT_EQ(scroll.rect.h, scroll.children[0].rect.h);
    EXPECT_EQ(root.children[2].rect.h, root.rect.h);
    EXPECT_EQ(fillingArea(root), &root.children[1]);
    // What the window adds to the filling area, the row adds to its size.
    root.children[1].growWidth = 30;
    root.children[1].growHeight = 500;
    const LayoutRect grown = placeAgain(root, measure, 0, 0, metrics);
    EXPECT_EQ(grown.w, placed.width + 30);
    EXPECT_EQ(grown.h, 650);
    EXPECT_EQ(root.children[2].rect.x, root.children[1].rect.x + 230 + metrics.gap);
    EXPECT_EQ(root.children[2].rect.h, 650);
}

TEST(PlaceBeside, ANewWindowOpensBesideItsOpenerCoveringAsFewControlsAsItCan) {
    const LayoutRect work{0, 0, 1280, 1024};
    auto covered = [](const LayoutRect& at, const std::vector<LayoutRect>& controls) {
        int n = 0;
        for (const LayoutRect& c : controls)
            if (c.x < at.x + at.w && at.x < c.x + c.w && c.y < at.y + at.h && at.y < c.y + c.h) ++n;
        return n;
    };
    // Room to the right: there, beside the opener's top, at full size.
    const LayoutRect small{0, 0, 800, 600};
    const LayoutRect right = placeBeside(small, small, 400, 300, 200, 150, work, {});
    EXPECT_EQ(right.x, 804);
    EXPECT_EQ(right.y, 0);
    EXPECT_EQ(right.w, 400);
    // A tall opener with controls in every corner: every place of the full
    // size covers one; the free band right of its controls holds the window
    // smaller and covers none.
    const LayoutRect tall{0, 0, 1200, 900};
    const std::vector<LayoutRect> corners = {
        {10, 30, 100, 24}, {900, 30, 60, 24}, {10, 870, 60, 24}, {500, 870, 100, 24}, {900, 870, 60, 24}};
    const LayoutRect band = placeBeside(tall, {10, 30, 950, 864}, 500, 500, 250, 200, work, corners);
    EXPECT_EQ(band.x, 964);
    EXPECT_EQ(band.w, 1280 - 964);
    EXPECT_EQ(band.h, 500);
    EXPECT_EQ(covered(band, corners), 0);
    // A wide opener: too narrow right of its controls, the band below them
    // holds the window as tall as fits, covering less of the opener than
    // the corner that would hold it whole.
    const LayoutRect wide{0, 0, 1200, 500};
    const std::vector<LayoutRect> top = {{10, 30, 100, 24}, {1100, 30, 60, 24}, {500, 400, 100, 24}};
    const LayoutRect below = placeBeside(wide, {10, 30, 1150, 394}, 500, 700, 400, 300, work, top);
    EXPECT_EQ(below.y, 428);
    EXPECT_EQ(below.h, 1024 - 428);
    EXPECT_EQ(below.w, 500);
    EXPECT_EQ(covered(below, top), 0);
    // Nothing smaller allowed: at full size inside the work area, covering
    // the fewest controls.
    const LayoutRect full = placeBeside(tall, {10, 30, 950, 864}, 700, 700, 700, 700, work, corners);
    EXPECT_EQ(full.w, 700);
    EXPECT_GE(full.x, 0);
    EXPECT_GE(full.y, 0);
    EXPECT_LE(full.x + full.w, 1280);
    EXPECT_LE(full.y + full.h, 1024);
    EXPECT_EQ(covered(full, corners), 1);
}

// A control is named in messages by what the window shows beside it.
TEST_F(Layout, AFieldsCaptionIsItsOwnTheLabelsBeforeItOrItsName) {
    TEdit& factor = form.add<TEdit>(nullptr, "Factor", "2");
    TEdit& step = form.add<TEdit>(nullptr, "Step", "50");
    TEdit& alone = form.add<TEdit>(nullptr, "Alone", "");
    TEdit& stray = form.add<TEdit>(nullptr, "Stray", "");
    const LayoutNode root = columnNode(
        {fieldNode(rate, "Rate:"), rowNode({fieldNode(status), fieldNode(factor)}),
         rowNode({fieldNode(run, "Go:"), fieldNode(step, "", "generations")}),
         fieldNode(generations, "Every", "years"), columnNode({fieldNode(ascii), fieldNode(alone)})});
    EXPECT_EQ(fieldCaption(root, rate), "Rate");
    EXPECT_EQ(fieldCaption(root, factor), "ready");  // the label's text
    EXPECT_EQ(fieldCaption(root, step), "Go ... generations");
    EXPECT_EQ(fieldCaption(root, generations), "Every ... years");
    EXPECT_EQ(fieldCaption(root, alone), "Alone");  // only a row lends its caption
    EXPECT_EQ(fieldCaption(root, stray), "Stray");
}

}  // namespace
}  // namespace tarnwick
