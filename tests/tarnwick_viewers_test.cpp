// Tarnwick's viewers as a person uses them, on the 5 x 5 square world of
// tests/data/landscape/genetics: the generation and the values the outputs
// viewer shows against the run's own rasters, where each window opens (on a
// bare display, under a window manager, on a small screen), how large the
// viewers are and what stays in reach when they are small.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/fltk_toolkit.h"
#include "platform/script_player.h"
#include "support/scratch_dir.h"
#include "support/tarnwick_display.h"
#include "ui/friction_form.h"
#include "ui/result_viewer.h"
#include "world/log_file.h"

namespace {

using namespace test_support;
using ::testing::HasSubstr;

struct Viewers : ::testing::Test {
    ScratchDir dir;
    void SetUp() override {
        for (const char* file : {"square.txt", "square.asc", "square_sources.txt", "k_list.txt", "f_list.txt", "k.txt",
                                 "f.txt"})
            dir.copyFixture(std::string("landscape/genetics/") + file);
        dir.write("s.sam", "2\nA 8 0 2.5 2.5\nB 6 0 0.5 1.5\n");
        dir.write("g.par", "1\n#chromosome\n1\nDNA 30 0 0.01 0.6\n");
        dir.write("places.col", "1\nA 0 1.5 0.5 0\n");
        dir.write("square.txt", dir.read("square.txt") +
                                    "SampleFile = s.sam\nGeneticFile = g.par\nNumGeneticSimulations = 2\n"
                                    "ArrivalCellFile = places.col\nGenotypicData = 0\n");
    }
    std::string script(const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& line : lines) text += line + "\n";
        return text;
    }
    ProgramResult play(const std::vector<std::string>& lines) {
        dir.write("script.txt", script(lines));
        return dir.run(TARNWICK_BIN, {"--script", "script.txt"});
    }
    ProgramResult show(const std::vector<std::string>& lines, const std::vector<std::string>& session = {},
                       const std::string& screen = "") {
        dir.write("window.txt", script(lines));
        std::vector<std::string> command = session;
        command.insert(command.end(), {TARNWICK_BIN, "--script", "window.txt", "--window"});
        return onDisplay(dir, command, screen);
    }
    std::map<std::string, std::string> dump(const std::string& name) {
        return test_support::dumpValues(dir.read(name));
    }
};

const std::vector<std::string> buildAndRun = {
    "dialog BrowseProjectDialog square.txt",         "click FrictionForm.OpenSettingsBitBtn",
    "click FrictionForm.LoadData",                   "set FrictionForm.GenerateBMPEdit1 10",
    "check FrictionForm.GenerateDensityAsciiCheckBox 1", "click FrictionForm.RunSimul"};

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// After "Do simulations !" the viewer's labels, its map (redrawn at zoom 1)
// and the density under the mouse all name one generation, the one the
// run's raster of that generation holds; so they do after the slider moves.
TEST_F(Viewers, AfterTheGeneticSimulationTheOutputsViewerShowsTheGenerationItsLabelsName) {
    const std::vector<std::string> steps =
        buildAndRun + std::vector<std::string>{"click FrictionForm.ButtonSimulGenetdata",
                                               "select OutputsViewer.ImmZoomFact 0",
                                               "image OutputsViewer.OutputImage after.bmp",
                                               "mouse OutputsViewer.OutputImage 2 1 move",
                                               "dump after.txt",
                                               "track OutputsViewer.SelectTime 50",
                                               "image OutputsViewer.OutputImage half.bmp",
                                               "mouse OutputsViewer.OutputImage 0 3 move",
                                               "dump half.txt"};
    const ProgramResult headless = play(steps);
    ASSERT_EQ(headless.status, 0) << headless.err;

    struct Shown {
        const char* dump;
        const char* map;
        int generation, row, col;
    };
    auto check = [&](const Shown& s) {
        SCOPED_TRACE(s.dump);
        auto d = dump(s.dump);
        EXPECT_EQ(d["OutputsViewer.DisplTime.Caption"], std::to_string(s.generation));
        EXPECT_EQ(d["FrictionForm.ShownGeneration"], std::to_string(s.generation));
        EXPECT_EQ(d["OutputsViewer.DisplSimulTime.Caption"], std::to_string(25 * s.generation));
        const auto cells = rasterCells(dir.read("ascii/density_g" + std::to_string(s.generation) + ".asc"));
        const int maximum = std::stoi(d["FrictionForm.LegendMaximum"]);
        std::vector<std::vector<Rgb>> colours(5, std::vector<Rgb>(5));
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 5; ++c) colours[r][c] = cells[r][c] < 0 ? Rgb{0, 0, 255} : levelColour(cells[r][c], maximum);
        EXPECT_EQ(dir.read(s.map), bmpOfCells(colours, 1));
        EXPECT_EQ(d["OutputsViewer.CellDensity.Caption"], std::to_string(cells[s.row][s.col]));
    };
    const Shown shown[] = {{"after.txt", "after.bmp", 40, 1, 2}, {"half.txt", "half.bmp", 20, 3, 0}};
    for (const Shown& s : shown) check(s);
    // The generations differ where it shows: the density under the mouse
    // at 40 is not the one at 0.
    EXPECT_NE(rasterCells(dir.read("ascii/density_g40.asc"))[1][2], rasterCells(dir.read("ascii/density_g0.asc"))[1][2]);

    // So does the window, a run of its own, and its screenshot holds the
    // map.
    std::filesystem::remove_all(dir / "GeneticsOutput");
    std::filesystem::remove_all(dir / "ascii");
    const ProgramResult windowed = show(steps + std::vector<std::string>{"screenshot OutputsViewer viewer.bmp"});
    ASSERT_EQ(windowed.status, 0) << windowed.err;
    EXPECT_EQ(windowed.out, headless.out);
    for (const Shown& s : shown) check(s);
    EXPECT_TRUE(contains(readBmp(dir.read("viewer.bmp")), readBmp(dir.read("half.bmp"))));
}

// Without a window manager nobody moves a window: the outputs viewer and a
// map viewer open inside the screen, covering none of the controls of the
// windows shown before them. Under a window manager they open inside the
// work area at their own size.
TEST_F(Viewers, ANewViewerOpensBesideItsOpenerInsideTheScreen) {
    const std::vector<std::string> steps = {"dialog BrowseProjectDialog square.txt",
                                            "click FrictionForm.OpenSettingsBitBtn",
                                            "click FrictionForm.LoadData",
                                            "layout FrictionForm main0.txt",
                                            "layout OutputsViewer outputs0.txt",
                                            "click FrictionForm.RunSimul",
                                            "click OutputsViewer.CarrCapButton",
                                            "layout FrictionForm main1.txt",
                                            "layout OutputsViewer outputs1.txt",
                                            "layout MapViewer1 map1.txt"};
    auto covered = [](const Geometry& window, const Geometry& under) {
        std::vector<std::string> names;
        for (const Placed& p : under.widgets)
            if (p.shown && p.kind != "Group" && p.kind != "Scroll" &&
                !cut(screenBox(window), screenBox(under, p)).empty())
                names.push_back(p.name);
        return names;
    };
    for (bool manager : {false, true}) {
        SCOPED_TRACE(manager ? "window manager" : "bare display");
        const ProgramResult shown = show(steps, manager ? std::vector<std::string>{"--wm"} : std::vector<std::string>{});
        ASSERT_EQ(shown.status, 0) << shown.err;
        const Geometry main0 = readGeometry(dir.read("main0.txt")), outputs = readGeometry(dir.read("outputs0.txt"));
        const Geometry main1 = readGeometry(dir.read("main1.txt")), outputs1 = readGeometry(dir.read("outputs1.txt"));
        const Geometry map = readGeometry(dir.read("map1.txt"));
        EXPECT_EQ(outputs.manager, manager);
        for (const Geometry* g : {&main0, &outputs, &map}) {
            EXPECT_TRUE(inside(screenBox(*g), workArea(*g)))
                << g->screenX << "," << g->screenY << " " << g->width << " x " << g->height;
            EXPECT_GE(g->width, g->minWidth);
            EXPECT_GE(g->height, g->minHeight);
        }
        if (!manager) {
            ASSERT_NE(main0.find("LoadData"), nullptr);
            EXPECT_THAT(covered(outputs, main0), ::testing::IsEmpty());
            EXPECT_THAT(covered(map, main1), ::testing::IsEmpty());
            EXPECT_THAT(covered(map, outputs1), ::testing::IsEmpty());
        }
    }
}

// What a window's controls are on the screen for a window opened over
// them: the part of each shown control its scroll areas show, the shown
// scroll bars; the buttons that open the windows and run the work, and the
// main window's row of tabs, are to be kept in sight.
struct ScreenControl {
    Box box;
    bool keep;
};
std::vector<ScreenControl> screenControls(const Geometry& g) {
    const std::vector<std::string> keep = {"LoadData", "RunSimul", "PageControl1", "CarrCapButton", "FrictionButton",
                                           "ArrivalButton"};
    std::vector<ScreenControl> controls;
    for (const Placed& p : g.widgets) {
        if (!p.shown || p.kind == "Group") continue;
        if (p.kind == "Scroll") {
            for (const auto& bar : p.bars)
                controls.push_back({{g.screenX + bar[0], g.screenY + bar[1], g.screenX + bar[0] + bar[2],
                                     g.screenY + bar[1] + bar[3]},
                                    false});
            continue;
        }
        const Box seen = reachOf(g, p).visible;
        if (seen.empty()) continue;
        controls.push_back({{g.screenX + seen.x0, g.screenY + seen.y0, g.screenX + seen.x1, g.screenY + seen.y1},
                            std::find(keep.begin(), keep.end(), p.name) != keep.end()});
    }
    return controls;
}

// Without a window manager a viewer opens where it covers the fewest
// controls of the windows open before it, never one of the buttons that
// open the windows and run the work (nor the tabs of the main window's
// sheets) while another place exists, and takes
// its least size only when no place of its full size is free. The outputs
// viewer, then three map viewers, on a small screen and a large one.
TEST_F(Viewers, WithoutAWindowManagerAViewerOpensWhereItCoversTheFewestControls) {
    std::vector<std::string> steps = {"dialog BrowseProjectDialog square.txt", "click FrictionForm.OpenSettingsBitBtn",
                                      "click FrictionForm.LoadData", "layout FrictionForm main0.txt",
                                      "layout OutputsViewer outputs0.txt", "click FrictionForm.RunSimul"};
    for (int k = 1; k <= 3; ++k)
        steps.insert(steps.end(), {"click OutputsViewer.CarrCapButton", "layout FrictionForm main" + std::to_string(k) + ".txt",
                                   "layout OutputsViewer outputs" + std::to_string(k) + ".txt",
                                   "layout MapViewer" + std::to_string(k) + " map" + std::to_string(k) + ".txt"});
    for (const char* screen : {"1024x768", "1280x1024"}) {
        SCOPED_TRACE(screen);
        const ProgramResult shown = show(steps, {}, screen);
        ASSERT_EQ(shown.status, 0) << shown.err;
        struct Opening {
            std::string window;
            std::vector<std::string> before;
        };
        const std::vector<Opening> openings = {{"outputs0.txt", {"main0.txt"}},
                                               {"map1.txt", {"main1.txt", "outputs1.txt"}},
                                               {"map2.txt", {"main2.txt", "outputs2.txt", "map1.txt"}},
                                               {"map3.txt", {"main3.txt", "outputs3.txt", "map1.txt", "map2.txt"}}};
        for (const Opening& opening : openings) {
            SCOPED_TRACE(opening.window);
            const Geometry g = readGeometry(dir.read(opening.window));
            ASSERT_FALSE(g.manager);
            std::vector<ScreenControl> open;
            for (const std::string& before : opening.before) {
                const std::vector<ScreenControl> some = screenControls(readGeometry(dir.read(before)));
                open.insert(open.end(), some.begin(), some.end());
            }
            auto count = [&](const Box& at, bool kept) {
                int n = 0;
                for (const ScreenControl& c : open)
                    if (c.keep == kept && !cut(at, c.box).empty()) ++n;
                return n;
            };
            const Box at = screenBox(g);
            EXPECT_TRUE(inside(at, workArea(g)));
            EXPECT_GE(g.width, g.minWidth);
            EXPECT_GE(g.height, g.minHeight);
            // Every place of its least size, 2 px apart, where the toolkit
            // lets a window be without a manager: 20 px below the screen's
            // top, 1 px inside its other edges.
            int fewest = -1;
            bool keepable = false;
            const Box work = workArea(g);
            for (int y = work.y0 + 20; y + g.minHeight <= work.y1 - 1; y += 2)
                for (int x = work.x0 + 1; x + g.minWidth <= work.x1 - 1; x += 2) {
                    const Box p{x, y, x + g.minWidth, y + g.minHeight};
                    if (count(p, true) > 0) continue;
                    keepable = true;
                    const int n = count(p, false);
                    if (fewest < 0 || n < fewest) fewest = n;
                }
            ASSERT_TRUE(keepable);
            EXPECT_EQ(count(at, true), 0) << "over a button that opens the windows or runs the work";
            const int covered = count(at, false);
            EXPECT_LE(covered, fewest) << "at " << at.x0 << "," << at.y0;
            if (covered > 0) {
                EXPECT_EQ(g.width, g.minWidth);
                EXPECT_EQ(g.height, g.minHeight);
            }
        }
    }
}

// On a 1024 x 768 screen the main window fits the work area, and on every
// sheet, as in every viewer, what does not fit scrolls into reach.
TEST_F(Viewers, OnASmallScreenEveryWindowFitsAndScrolls) {
    std::vector<std::string> steps = buildAndRun + std::vector<std::string>{"click FrictionForm.ButtonSimulGenetdata",
                                                                            "click OutputsViewer.CarrCapButton"};
    for (int k = 0; k < 4; ++k)
        steps.insert(steps.end(), {"select FrictionForm.PageControl1 " + std::to_string(k),
                                   "layout FrictionForm sheet" + std::to_string(k) + ".txt"});
    steps.insert(steps.end(), {"layout OutputsViewer outputs.txt", "layout MapViewer1 map.txt"});
    const ProgramResult shown = show(steps, {}, "1024x768");
    ASSERT_EQ(shown.status, 0) << shown.err;
    for (const char* name : {"sheet0.txt", "sheet1.txt", "sheet2.txt", "sheet3.txt", "outputs.txt", "map.txt"}) {
        const Geometry g = readGeometry(dir.read(name));
        EXPECT_EQ(g.workWidth, 1024);
        EXPECT_EQ(g.workHeight, 768);
        checkReadable(g, name);
    }
    // The content of the main window is wider than the screen: its sheets
    // scroll.
    const Geometry coalescent = readGeometry(dir.read("sheet2.txt"));
    const Placed* map = coalescent.find("CoalescenceImage.area");
    ASSERT_NE(map, nullptr);
    EXPECT_GT(map->x + map->w, coalescent.width);
    EXPECT_EQ(map->scroll, "TabSheetCoalSimul.area");
}

// The map viewers show their map as large as their room lets them, whole,
// with its value scale beside it and whole in its box.
TEST_F(Viewers, MapViewersShowTheirMapZoomedWithTheScaleBeside) {
    const ProgramResult shown = show(
        buildAndRun + std::vector<std::string>{"click FrictionForm.ButtonSimulGenetdata",
                                               "click OutputsViewer.CarrCapButton", "click FrictionForm.ButtonMRCAMaps",
                                               "image MapViewer1.ImageFrictionAndPaths capacity.bmp",
                                               "image MapViewer2.ImageFrictionAndPaths mrca.bmp",
                                               "layout MapViewer1 capacity.txt", "layout MapViewer2 mrca.txt",
                                               "screenshot MapViewer1 capacity-shot.bmp",
                                               "screenshot MapViewer2 mrca-shot.bmp"},
        {"--wm"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    for (const char* viewer : {"capacity", "mrca"}) {
        SCOPED_TRACE(viewer);
        const Geometry g = readGeometry(dir.read(std::string(viewer) + ".txt"));
        checkReadable(g, viewer);
        const Picture map = readBmp(dir.read(std::string(viewer) + ".bmp"));
        const Placed *image = g.find("ImageFrictionAndPaths"), *area = g.find("ImageFrictionAndPaths.area"),
                     *scale = g.find("ColorPalette"), *scaleArea = g.find("ColorPalette.area");
        ASSERT_TRUE(image && area && scale && scaleArea);
        // Zoomed by a whole factor, whole in its viewport, which it fills in
        // one direction.
        ASSERT_GT(map.width, 0);
        const int zoom = image->w / map.width;
        EXPECT_GE(zoom, 2);
        EXPECT_EQ(image->w, map.width * zoom);
        EXPECT_EQ(image->h, map.height * zoom);
        EXPECT_LE(image->w, area->w - 4);
        EXPECT_LE(image->h, area->h - 4);
        EXPECT_TRUE(image->w + map.width > area->w - 4 || image->h + map.height > area->h - 4);
        EXPECT_TRUE(contains(readBmp(dir.read(std::string(viewer) + "-shot.bmp")), zoomed(map, zoom)));
        // The scale beside the map, whole in its box, at least its bitmap's
        // size (64 x 284).
        EXPECT_GE(scaleArea->x, area->x + area->w);
        EXPECT_GE(scale->w, 64);
        EXPECT_GE(scale->h, 284);
        EXPECT_LE(scale->y + scale->h, scaleArea->y + scaleArea->h);
    }
}

// A map larger than a map viewer's room at zoom 1 gets as much of the
// screen as it needs: here all of a 200 x 150 world at zoom 4.
TEST_F(Viewers, AMapLargerThanItsRoomGetsWhatTheScreenLetsItHave) {
    std::string wide = "ncols 200\nnrows 150\nxllcorner 0\nyllcorner 0\ncellsize 1\nnodata_value -9999\n";
    for (int r = 0; r < 150; ++r) {
        for (int c = 0; c < 200; ++c) {
            if (c) wide += ' ';
            wide += '5';
        }
        wide += '\n';
    }
    dir.write("wide.asc", wide);
    dir.write("wide_sources.txt", "1\nC 20 100.5 75.5 0 0 0 0 0 0\n");
    std::string settings = dir.read("square.txt");
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"square.asc", "wide.asc"}, {"square_sources.txt", "wide_sources.txt"}, {"EndTime = 40", "EndTime = 2"}})
        settings.replace(settings.find(from), from.size(), to);
    dir.write("wide.txt", settings);
    const ProgramResult shown =
        show({"dialog BrowseProjectDialog wide.txt", "click FrictionForm.OpenSettingsBitBtn", "click FrictionForm.LoadData",
              "click OutputsViewer.FrictionButton", "layout MapViewer1 map.txt"},
             {"--wm"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    const Geometry g = readGeometry(dir.read("map.txt"));
    checkReadable(g, "wide world");
    const Placed *image = g.find("ImageFrictionAndPaths"), *area = g.find("ImageFrictionAndPaths.area");
    ASSERT_TRUE(image && area);
    EXPECT_EQ(image->w, 800);
    EXPECT_EQ(image->h, 600);
    EXPECT_GE(area->w, 804);
    EXPECT_GE(area->h, 604);
}

// The window of a form in this process, on the display the test runs itself
// on: a script player answers the dialogs and plays the lines.
struct InProcess {
    std::ostringstream out, err;
    tarnwick::ScriptPlayer player{out, err};
    tarnwick::FltkToolkit toolkit;
    tarnwick::TApplication app{player, &toolkit};
    tarnwick::TFrictionForm* form = nullptr;
    explicit InProcess(const ScratchDir& dir) {
        tarnwick::reopenLogFile(dir.file("pelterra2_win.log"));
        player.setApplication(app);
        toolkit.setApplication(app);
        player.afterLine = [&] { toolkit.settle(); };
        form = static_cast<tarnwick::TFrictionForm*>(
            &app.adopt(std::make_unique<tarnwick::TFrictionForm>(app), "FrictionForm"));
        form->show();
        toolkit.settle();
    }
    ~InProcess() { tarnwick::reopenLogFile("pelterra2_win.log"); }
    Geometry geometry(tarnwick::TForm& f, const std::string& name) {
        toolkit.settle();
        return readGeometry(toolkit.geometry(f, name));
    }
    void resize(tarnwick::TForm& f, int w, int h) {
        Fl_Window* window = toolkit.windowOf(f);
        window->resize(window->x(), window->y(), w, h);
        toolkit.settle();
    }
};

// Runs the test again in a process of its own on a display of its own;
// true in that process.
bool onOwnDisplay(const ScratchDir& dir, const std::string& test, const std::string& screen) {
    if (std::getenv("TARNWICK_ON_DISPLAY")) return true;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const ProgramResult run =
        onDisplay(dir, {"/usr/bin/env", "TARNWICK_ON_DISPLAY=1", self, "--gtest_filter=Viewers." + test}, screen);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr("[  PASSED  ] 1 test"));
    return false;
}

// At its least size the outputs viewer keeps every control in reach (its
// control column scrolls), its legend clear of the buttons; at its first
// size (on a screen with room for it below the main window) the legend is
// whole in its box. The coalescence map's viewport follows the main
// window's size.
TEST_F(Viewers, SmallAndLargeWindowsKeepEveryControlInReach) {
    if (!onOwnDisplay(dir, "SmallAndLargeWindowsKeepEveryControlInReach", "1600x1200")) return;
    dir.enter();
    InProcess window(dir);
    ASSERT_EQ(window.player.play({"select FrictionForm.PageControl1 2"}), 0);
    const Geometry start = window.geometry(*window.form, "FrictionForm");
    ASSERT_EQ(window.player.play(buildAndRun + std::vector<std::string>{"click FrictionForm.ButtonSimulGenetdata"}), 0)
        << window.err.str();
    // The sheets placed their content again each time a control showed or
    // hid: what shows as before stands where it stood.
    const Geometry run = window.geometry(*window.form, "FrictionForm");
    for (const char* control : {"EditInputFileNameCoalSims", "LabelCoalTime", "CoalescenceImage.area"}) {
        const Placed *before = start.find(control), *after = run.find(control);
        ASSERT_TRUE(before && after) << control;
        EXPECT_EQ(after->x, before->x) << control;
        EXPECT_EQ(after->y, before->y) << control;
    }
    tarnwick::TFormResultViewer& viewer = *window.form->OutputsViewer;
    const Geometry first = window.geometry(viewer, "OutputsViewer");
    checkReadable(first, "first size");
    const Placed *legend = first.find("ColorPalette"), *legendBox = first.find("ScrollBox2");
    ASSERT_TRUE(legend && legendBox);
    EXPECT_LE(legend->y + legend->h, legendBox->y + legendBox->h - 2);
    EXPECT_GE(legend->h, 500);

    window.resize(viewer, first.minWidth, first.minHeight);
    const Geometry least = window.geometry(viewer, "OutputsViewer");
    EXPECT_EQ(least.width, first.minWidth);
    EXPECT_EQ(least.height, first.minHeight);
    checkReadable(least, "least size");
    const Placed *controls = least.find("Controls.area"), *draw = least.find("ArrivalButton");
    ASSERT_TRUE(controls && draw);
    EXPECT_EQ(draw->scroll, "Controls.area");
    EXPECT_GT(draw->y + draw->h, controls->y + controls->h);  // below the viewport: in reach by scrolling

    const Geometry before = window.geometry(*window.form, "FrictionForm");
    window.resize(*window.form, before.width + 150, before.height + 100);
    const Geometry after = window.geometry(*window.form, "FrictionForm");
    const Placed *mapBefore = before.find("CoalescenceImage.area"), *mapAfter = after.find("CoalescenceImage.area");
    ASSERT_TRUE(mapBefore && mapAfter);
    EXPECT_EQ(mapAfter->w, mapBefore->w + 150);
    EXPECT_EQ(mapAfter->h, mapBefore->h + 100);
}

}  // namespace
