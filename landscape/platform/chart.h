#ifndef TARNWICK_PLATFORM_CHART_H
#define TARNWICK_PLATFORM_CHART_H

#include <memory>
#include <string>
#include <vector>

#include "platform/colour.h"
#include "platform/controls.h"

namespace tarnwick {

class TChart;

struct ChartPoint {
    double x, y;
    std::string label;
};

// The values of an axis from low to high that are whole multiples of a
// step of 1, 2 or 5 times a power of ten: the smallest such step that gives
// at most `most` of them (at least 1 when `whole`, an axis of whole
// numbers). Each value is the nearest double to its decimal, so it prints
// short.
std::vector<double> axisTicks(double low, double high, int most, bool whole);

// Where a chart of a given size draws: the ranges of its points (an empty
// range widened by 1), the plot rectangle inside the axes' margins, the
// ticks of both axes, and the place of a point in it. The SVG and the
// window draw from the same frame.
struct ChartFrame {
    double xMin = 0, xMax = 1, yMin = 0, yMax = 1;
    double left = 0, right = 0, top = 0, bottom = 0;
    bool inverted = false;
    std::vector<double> xTicks, yTicks;
    double px(double x) const;
    double py(double y) const;
};

// A line series of a chart.
class TChartSeries {
public:
    TChartSeries(TChart& chart, std::string title, TColor colour, bool inLegend);
    std::string title;
    TColor colour;
    bool inLegend;
    const std::vector<ChartPoint>& points() const { return data; }
    void clear();
    // The values as points whose x is their index.
    void addArray(const double* values, int count);
    // One point; the colour of a point is the series'.
    void addXY(double x, double y, const std::string& label = "");

private:
    TChart* chart;
    std::vector<ChartPoint> data;
};

// A chart of line series with a title, axis titles, a legend and the 3D
// view options; exported as SVG.
class TChart : public TControl {
public:
    TChart(TForm& f, TControl* p, std::string n, std::string title, std::string bottomAxis, std::string leftAxis,
           bool legend);
    const char* kind() const override { return "Chart"; }
    std::string title, bottomAxisTitle, leftAxisTitle;
    bool bottomAxisInverted = false;
    bool legendVisible;
    bool view3D = false;
    bool orthogonal = true;
    int depthPercent = 15, rotation = 345, elevation = 345;
    std::vector<std::unique_ptr<TChartSeries>> series;

    TChartSeries& addSeries(std::string title, TColor colour, bool inLegend = true);
    // Title and view changes reach the widget through this.
    void update() { changed(); }

    // The chart as an SVG picture of width x height: frame, title, axes
    // with their titles and ranges, each series as a polyline, the legend.
    std::string svg(int width = 640, int height = 400) const;
    ChartFrame frame(int width, int height) const;
    // A tick's text, as the SVG writes it.
    static std::string tickText(double value);
    // Writes svg(); a file that cannot be written raises PlatformError.
    void saveToSvgFile(const std::string& fileName) const;
    void describe(PropertyList& properties) const override;
};

}  // namespace tarnwick

#endif
