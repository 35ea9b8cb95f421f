/*
 * Collects the data series of a chart and turns them into an SVG picture or a list of properties.
 * Changing a series' points calls update() on the chart that owns it. To draw, svg() asks frame()
 * for the data range, the plot rectangle and the ticks, which frame() gets from axisTicks(); ticks
 * and points are then placed through the frame's px() and py(), so they share one scale.
 * saveToSvgFile writes that picture to a file, while describe() lists the titles, settings and
 * points as text.
 */
#include "platform/chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "platform/platform_error.h"
#include "platform/text_conversion.h"

namespace tarnwick {

// The series keeps the address of its owner for update(), so the chart must outlive it and stay
// where it is.
TChartSeries::TChartSeries(TChart& owner, std::string title, TColor colour, bool inLegend)
    : title(std::move(title)), colour(colour), inLegend(inLegend), chart(&owner) {}

void TChartSeries::clear() {
    data.clear();
    chart->update();
}

void TChartSeries::addArray(const double* values, int count) {
    // The index serves as x, and the values are appended: a second call without clear() starts
    // again at x 0 behind the points already there. values must hold at least count numbers.
    for (int k = 0; k < count; ++k) data.push_back({static_cast<double>(k), values[k], ""});
    chart->update();
}

void TChartSeries::addXY(double x, double y, const std::string& label) {
    data.push_back({x, y, label});
    chart->update();
}

TChart::TChart(TForm& f, TControl* p, std::string n, std::string title, std::string bottomAxis, std::string leftAxis,
               bool legend)
    : TControl(f, p, std::move(n)),
      title(std::move(title)),
      bottomAxisTitle(std::move(bottomAxis)),
      leftAxisTitle(std::move(leftAxis)),
      legendVisible(legend) {}

TChartSeries& TChart::addSeries(std::string seriesTitle, TColor colour, bool inLegend) {
    // Each series has its own allocation, so the reference returned stays valid when later series
    // make the vector grow.
    series.push_back(std::make_unique<TChartSeries>(*this, std::move(seriesTitle), colour, inLegend));
    update();
    return *series.back();
}

namespace {

std::string escaped(const std::string& text) {
    std::string out;
    // Going character by character keeps the ampersands of inserted entities from being escaped
    // again: a<b becomes a&lt;b.
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

std::string colourText(TColor c) {
    char text[16];
    // Two hex digits a channel: (0, 250, 0) becomes #00fa00.
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.red, c.green, c.blue);
    return text;
}

}  // namespace

// Takes the first step of 1, 2 or 5 times a power of ten that puts at most the given number of
// ticks between low and high, and returns the multiples of it in that range. For 0 to 10 with at
// most 4 ticks, step 1 gives 11 and step 2 gives 6, so step 5 is taken: 0, 5, 10.
std::vector<double> axisTicks(double low, double high, int most, bool whole) {
    std::vector<double> ticks;
    // Written as a negation so that a NaN limit, for which each comparison is false, also ends
    // here with no ticks.
    if (!(high >= low) || !std::isfinite(low) || !std::isfinite(high)) return ticks;
    if (most < 1) most = 1;
    // The step is m x 10^e; a tick is k x m x 10^e, written as a whole number
    // scaled by a power of ten so that it reads back as its decimal.
    const double span = high - low;
    // 10^e is at most span / most, so the search starts low enough: for 0 to 10 with 4 ticks,
    // log10(2.5) is about 0.4 and e is 0. A span of 0 has no logarithm and starts at 0 too.
    int e = span > 0 ? static_cast<int>(std::floor(std::log10(span / most))) : 0;
    // Whole-number data gets no ticks at fractions such as 0.5.
    if (whole && e < 0) e = 0;
    auto count = [&](int mult, int exp) {
        const double step = mult * std::pow(10.0, exp);
        // Counts the multiples of step from low to high. The 1e-9 keeps a limit that is itself a
        // multiple when the division falls just short: 0.3 / 0.1 gives 2.9999999999999996, which
        // floor alone would turn into 2.
        return std::floor(high / step + 1e-9) - std::ceil(low / step - 1e-9) + 1;
    };
    int m = 0;
    while (true) {
        for (int candidate : {1, 2, 5})
            if (count(candidate, e) <= most) {
                m = candidate;
                break;
            }
        if (m) break;
        // Growing steps leave at most the tick at 0 in the end, and most is at least 1, so the
        // search finishes.
        ++e;
    }
    const double scale = std::pow(10.0, e < 0 ? -e : e);
    const double step = e < 0 ? m / scale : m * scale;
    const long long first = static_cast<long long>(std::ceil(low / step - 1e-9));
    const long long last = static_cast<long long>(std::floor(high / step + 1e-9));
    for (long long k = first; k <= last; ++k) {
        const double units = static_cast<double>(k * m);
        // Dividing by an exact power of ten gives the nearest double: 3 / 10 reads back as 0.3,
        // while 3 * 0.1 would be 0.30000000000000004.
        ticks.push_back(e < 0 ? units / scale : units * scale);
    }
    return ticks;
}

ChartFrame TChart::frame(int width, int height) const {
    ChartFrame f;
    bool any = false, wholeX = true, wholeY = true;
    for (const auto& s : series)
        for (const ChartPoint& p : s->points()) {
            wholeX = wholeX && p.x == std::floor(p.x);
            wholeY = wholeY && p.y == std::floor(p.y);
            // The first point sets both limits, so the range covers the data alone and is not
            // stretched to the values a new ChartFrame has.
            if (!any) {
                f.xMin = f.xMax = p.x;
                f.yMin = f.yMax = p.y;
                any = true;
            }
            f.xMin = std::min(f.xMin, p.x);
            f.xMax = std::max(f.xMax, p.x);
            f.yMin = std::min(f.yMin, p.y);
            f.yMax = std::max(f.yMax, p.y);
        }
    // A single point or a constant series has no span; widening it by 1 keeps px() and py() from
    // dividing by zero. A constant 5 gets an axis from 5 to 6.
    if (f.xMax == f.xMin) f.xMax = f.xMin + 1;
    if (f.yMax == f.yMin) f.yMax = f.yMin + 1;
    f.left = 70;
    // The legend is drawn to the right of the plot and needs the wider margin: at a width of 600
    // the plot ends at 470 with it and at 580 without.
    f.right = width - (legendVisible ? 130 : 20);
    f.top = 40;
    f.bottom = height - 50;
    f.inverted = bottomAxisInverted;
    // Room for a tick's text: about 70 px along the bottom axis, 35 px up
    // the left one.
    f.xTicks = axisTicks(f.xMin, f.xMax, std::max(2, static_cast<int>((f.right - f.left) / 70)), wholeX);
    f.yTicks = axisTicks(f.yMin, f.yMax, std::max(2, static_cast<int>((f.bottom - f.top) / 35)), wholeY);
    return f;
}

double ChartFrame::px(double x) const {
    // t runs from 0 at xMin to 1 at xMax; an inverted axis puts xMin at the right edge instead.
    const double t = (x - xMin) / (xMax - xMin);
    return inverted ? right - t * (right - left) : left + t * (right - left);
}

// SVG's y grows downwards, so yMin lies on the bottom line and larger values are subtracted from
// it.
double ChartFrame::py(double y) const { return bottom - (y - yMin) / (yMax - yMin) * (bottom - top); }

std::string TChart::tickText(double value) { return floatText(value); }

std::string TChart::svg(int width, int height) const {
    const ChartFrame f = frame(width, height);
    const double left = f.left, right = f.right, top = f.top, bottom = f.bottom;
    auto px = [&](double x) { return f.px(x); };
    auto py = [&](double y) { return f.py(y); };

    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
           std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) +
           "\">\n";
    // SVG paints in document order, so the white ground has to come before everything else.
    out += "<rect x=\"0\" y=\"0\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
           "\" fill=\"#ffffff\"/>\n";
    out += "<text x=\"" + number(width / 2.0) + "\" y=\"20\" text-anchor=\"middle\" font-size=\"14\">" +
           escaped(title) + "</text>\n";
    out += "<line x1=\"" + number(left) + "\" y1=\"" + number(bottom) + "\" x2=\"" + number(right) + "\" y2=\"" +
           number(bottom) + "\" stroke=\"#000000\"/>\n";
    out += "<line x1=\"" + number(left) + "\" y1=\"" + number(top) + "\" x2=\"" + number(left) + "\" y2=\"" +
           number(bottom) + "\" stroke=\"#000000\"/>\n";
    out += "<text x=\"" + number((left + right) / 2) + "\" y=\"" + number(height - 10.0) +
           "\" text-anchor=\"middle\" font-size=\"12\">" + escaped(bottomAxisTitle) + "</text>\n";
    // The rotation is about the text's own anchor point, which turns the title upwards without
    // moving it from the middle of the axis.
    out += "<text x=\"15\" y=\"" + number((top + bottom) / 2) + "\" text-anchor=\"middle\" font-size=\"12\" " +
           "transform=\"rotate(-90 15 " + number((top + bottom) / 2) + ")\">" + escaped(leftAxisTitle) + "</text>\n";
    for (double x : f.xTicks) {
        out += "<line x1=\"" + number(px(x)) + "\" y1=\"" + number(bottom) + "\" x2=\"" + number(px(x)) + "\" y2=\"" +
               number(bottom + 4) + "\" stroke=\"#000000\"/>\n";
        out += "<text x=\"" + number(px(x)) + "\" y=\"" + number(bottom + 15) +
               "\" text-anchor=\"middle\" font-size=\"10\">" + tickText(x) + "</text>\n";
    }
    for (double y : f.yTicks) {
        out += "<line x1=\"" + number(left - 4) + "\" y1=\"" + number(py(y)) + "\" x2=\"" + number(left) + "\" y2=\"" +
               number(py(y)) + "\" stroke=\"#000000\"/>\n";
        out += "<text x=\"" + number(left - 5) + "\" y=\"" + number(py(y) + 4) +
               "\" text-anchor=\"end\" font-size=\"10\">" + tickText(y) + "</text>\n";
    }
    for (const auto& s : series) {
        // A series without points draws no line but still gets its legend entry below.
        if (s->points().empty()) continue;
        out += "<polyline fill=\"none\" stroke=\"" + colourText(s->colour) + "\" points=\"";
        bool first = true;
        for (const ChartPoint& p : s->points()) {
            // Appended piece by piece: the optimiser misreads a text
            // prepended to a temporary as an overlapping copy.
            if (!first) out += ' ';
            out += number(px(p.x));
            out += ',';
            out += number(py(p.y));
            first = false;
        }
        out += "\"/>\n";
    }
    if (legendVisible) {
        double y = top;
        for (const auto& s : series) {
            if (!s->inLegend) continue;
            out += "<rect x=\"" + number(right + 10) + "\" y=\"" + number(y) + "\" width=\"10\" height=\"10\" fill=\"" +
                   colourText(s->colour) + "\"/>\n";
            out += "<text x=\"" + number(right + 25) + "\" y=\"" + number(y + 9) + "\" font-size=\"12\">" +
                   escaped(s->title) + "</text>\n";
            // Only listed series move y on, so those kept out of the legend leave no gap.
            y += 18;
        }
    }
    out += "</svg>\n";
    return out;
}

void TChart::saveToSvgFile(const std::string& fileName) const {
    std::ofstream out(fileName, std::ios::binary);
    if (!out) throw PlatformError("Cannot create file '" + fileName + "'");
    out << svg();
    // The stream buffers, so a failed write may show only at the flush; the destructor would close
    // the file without reporting it.
    if (!out.flush()) throw PlatformError("Cannot write file '" + fileName + "'");
}

void TChart::describe(PropertyList& properties) const {
    TControl::describe(properties);
    properties.push_back({"Title", title});
    properties.push_back({"BottomAxis", bottomAxisTitle + (bottomAxisInverted ? " (inverted)" : "")});
    properties.push_back({"LeftAxis", leftAxisTitle});
    properties.push_back({"Legend", legendVisible ? "1" : "0"});
    properties.push_back({"View3D", view3D ? "1" : "0"});
    properties.push_back({"Depth", std::to_string(depthPercent)});
    properties.push_back({"Orthogonal", orthogonal ? "1" : "0"});
    properties.push_back({"Rotation", std::to_string(rotation)});
    properties.push_back({"Elevation", std::to_string(elevation)});
    // Series are numbered from 0 in the order they were added, so the keys change when that order
    // does.
    for (std::size_t k = 0; k < series.size(); ++k) {
        const TChartSeries& s = *series[k];
        const std::string key = "Series" + std::to_string(k) + ".";
        properties.push_back({key + "Title", s.title});
        char colour[16];
        std::snprintf(colour, sizeof colour, "%d,%d,%d", s.colour.red, s.colour.green, s.colour.blue);
        properties.push_back({key + "Colour", colour});
        properties.push_back({key + "InLegend", s.inLegend ? "1" : "0"});
        std::string points;
        for (const ChartPoint& p : s.points()) {
            // Points read as x:y pairs with a space between them; their labels are not listed, and
            // an empty series gives an empty text.
            if (!points.empty()) points += ' ';
            points += floatText(p.x);
            points += ':';
            points += floatText(p.y);
        }
        properties.push_back({key + "Points", points});
    }
}

}  // namespace tarnwick
