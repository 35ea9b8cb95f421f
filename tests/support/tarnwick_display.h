#ifndef TEST_SUPPORT_TARNWICK_DISPLAY_H
#define TEST_SUPPORT_TARNWICK_DISPLAY_H

// Tarnwick's window on a display of its own, for the window tests: running
// the program under xvfb-run (with or without a window manager, on a screen
// of a chosen size), reading its dumps, writing the BMP files the maps
// should be and reading those of its screenshots and pictures, and reading
// and checking what the script command `layout` writes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "platform/fixed_font.h"
#include "support/program_run.h"
#include "support/scratch_dir.h"

namespace test_support {

// The program on a display of its own (xvfb-run), through the window
// session script (see its options: --wm, --idle); `screen` is the display's
// size, "1280x1024" unless given.
inline ProgramResult onDisplay(const ScratchDir& dir, const std::vector<std::string>& command,
                               const std::string& screen = "") {
    // The font and display libraries keep their caches to the end of the
    // process; a sanitizer build would report them.
    const std::string suppressions =
        dir.write("system_leaks.txt", "leak:libfontconfig.so\nleak:libX11.so\nleak:libXft.so\nleak:libxcb.so\n");
    // Servers of other test runs may take a display number at the same
    // time: start from one of our own and try again when the display went.
    ProgramResult shown;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::string first = std::to_string(200 + (getpid() * 7 + attempt * 101) % 700);
        std::vector<std::string> args = {"LSAN_OPTIONS=suppressions=" + suppressions, "/usr/bin/xvfb-run", "-a", "-n",
                                         first};
        if (!screen.empty()) args.insert(args.end(), {"-s", "-screen 0 " + screen + "x24"});
        args.push_back(TEST_DATA_DIR "/../support/window_session.sh");
        args.insert(args.end(), command.begin(), command.end());
        shown = dir.run("/usr/bin/env", args);
        if (shown.status == 0 || shown.err.find("display") == std::string::npos) break;
    }
    return shown;
}

// The cells of an ASCII raster the run wrote, row by row; -1 where there
// is no cell (-9999).
inline std::vector<std::vector<int>> rasterCells(const std::string& text) {
    std::istringstream in(text);
    std::string key;
    int cols = 0, rows = 0;
    double value;
    in >> key >> cols >> key >> rows;
    for (int i = 0; i < 4; ++i) in >> key >> value;
    std::vector<std::vector<int>> cells(rows, std::vector<int>(cols));
    for (auto& row : cells)
        for (int& c : row) {
            in >> value;
            c = value == -9999 ? -1 : static_cast<int>(value);
        }
    return cells;
}

// The properties of a dump by their names.
inline std::map<std::string, std::string> dumpValues(const std::string& text) {
    std::map<std::string, std::string> values;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

// A colour of a picture.
struct Rgb {
    int r, g, b;
};

// A 24-bit BMP file of a picture whose cells are zoom x zoom squares,
// written here from the format alone: 54-byte header, rows bottom-up in
// blue, green, red order, padded to 4 bytes.
inline std::string bmpOfCells(const std::vector<std::vector<Rgb>>& cells, int zoom) {
    const int height = static_cast<int>(cells.size()) * zoom, width = static_cast<int>(cells[0].size()) * zoom;
    const int stride = (3 * width + 3) / 4 * 4;
    const int size = 54 + stride * height;
    std::string bytes;
    auto put = [&](std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 255));
    };
    bytes += "BM";
    put(size, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(width, 4);
    put(height, 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(stride * height, 4);
    put(0, 4);
    put(0, 4);
    put(0, 4);
    put(0, 4);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const Rgb& c = cells[y / zoom][x / zoom];
            bytes.push_back(static_cast<char>(c.b));
            bytes.push_back(static_cast<char>(c.g));
            bytes.push_back(static_cast<char>(c.r));
        }
        bytes.append(stride - 3 * width, '\0');
    }
    return bytes;
}

// The level colour of a count against the maximum, as the maps scale it.
inline Rgb levelColour(int q, int maximum) {
    if (q == 0) return {255, 255, 255};
    const int v = q * 500 / maximum;
    if (v <= 250) return {0, v, 0};
    return {(v + 6) % 256, 250, 0};
}

inline Rgb levelGrey(int q, int maximum) {
    const int v = q * 250 / maximum;
    if (v == 0) return {230, 209, 153};
    const int g = (250 - v) % 256;
    return {g, g, g};
}

// The pixels of a 24-bit BMP file, top row first, with its size.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

inline Picture readBmp(const std::string& bytes) {
    Picture p;
    auto word = [&](int at) {
        return static_cast<int>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8 |
                                static_cast<unsigned char>(bytes[at + 2]) << 16 |
                                static_cast<unsigned char>(bytes[at + 3]) << 24);
    };
    p.width = word(18);
    p.height = word(22);
    const int stride = (3 * p.width + 3) / 4 * 4;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const std::size_t at = 54 + static_cast<std::size_t>(p.height - 1 - y) * stride + 3 * x;
            p.pixels.push_back(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8 |
                               static_cast<unsigned char>(bytes[at + 2]) << 16);
        }
    return p;
}

// The picture with each pixel shown `zoom` x `zoom` times, as the window
// shows a zoomed map.
inline Picture zoomed(const Picture& small, int zoom) {
    Picture big;
    big.width = small.width * zoom;
    big.height = small.height * zoom;
    for (int y = 0; y < big.height; ++y)
        for (int x = 0; x < big.width; ++x) big.pixels.push_back(small.at(x / zoom, y / zoom));
    return big;
}

inline bool contains(const Picture& big, const Picture& small) {
    for (int y = 0; y + small.height <= big.height; ++y)
        for (int x = 0; x + small.width <= big.width; ++x) {
            bool same = true;
            for (int j = 0; j < small.height && same; ++j)
                for (int i = 0; i < small.width && same; ++i) same = big.at(x + i, y + j) == small.at(i, j);
            if (same) return true;
        }
    return false;
}

// The text written at (x, y) of a picture in the bitmaps' font, black on
// white, read glyph by glyph up to the first cell that holds none (or the
// picture's edge); blanks at its end left out.
inline std::string textAt(const Picture& picture, int x, int y) {
    namespace font = tarnwick::fixed_font;
    std::string text;
    for (int left = x; left + font::CellWidth <= picture.width && y + font::CellHeight <= picture.height;
         left += font::CellWidth) {
        char found = 0;
        for (char c = ' '; c <= '~' && !found; ++c) {
            bool same = true;
            for (int gy = 0; gy < font::CellHeight && same; ++gy)
                for (int gx = 0; gx < font::CellWidth && same; ++gx)
                    same = picture.at(left + gx, y + gy) == (font::pixelSet(c, gx, gy) ? 0x000000u : 0xFFFFFFu);
            if (same) found = c;
        }
        if (!found) break;
        text += found;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// One line of the `layout` command: a widget's rectangle in its window.
struct Placed {
    std::string name, kind, scroll;
    int sheet = -1, x = 0, y = 0, w = 0, h = 0, text = 0, room = 0;
    bool shown = false;
    // A scroll area's shown bars, in window coordinates: x, y, w, h.
    std::vector<std::vector<int>> bars;
};

struct Geometry {
    // The window: its size, its place on the screen, its least size, the
    // screen's work area, whether a window manager runs.
    int width = 0, height = 0, screenX = 0, screenY = 0, minWidth = 0, minHeight = 0;
    int workX = 0, workY = 0, workWidth = 0, workHeight = 0;
    bool manager = false;
    std::vector<Placed> widgets;
    std::vector<std::string> errors;
    const Placed* find(const std::string& name) const {
        for (const Placed& p : widgets)
            if (p.name == name) return &p;
        return nullptr;
    }
};

inline Geometry readGeometry(const std::string& text) {
    Geometry g;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string name, word;
        words >> name;
        if (line.find(" error ") != std::string::npos) {
            g.errors.push_back(line);
            continue;
        }
        Placed p;
        const auto dot = name.find('.');
        p.name = dot == std::string::npos ? "" : name.substr(dot + 1);
        while (words >> word) {
            const auto eq = word.find('=');
            const std::string key = word.substr(0, eq), value = word.substr(eq + 1);
            if (key == "kind") p.kind = value;
            if (key == "scroll") p.scroll = value;
            if (key == "sheet") p.sheet = std::stoi(value);
            if (key == "x") p.x = std::stoi(value);
            if (key == "y") p.y = std::stoi(value);
            if (key == "w") p.w = std::stoi(value);
            if (key == "h") p.h = std::stoi(value);
            if (key == "text") p.text = std::stoi(value);
            if (key == "room") p.room = std::stoi(value);
            if (key == "shown") p.shown = value == "1";
            if (key == "vbar" || key == "hbar") {
                std::vector<int> bar(4);
                char comma;
                std::istringstream area(value);
                area >> bar[0] >> comma >> bar[1] >> comma >> bar[2] >> comma >> bar[3];
                p.bars.push_back(bar);
            }
            if (key == "screenx") g.screenX = std::stoi(value);
            if (key == "screeny") g.screenY = std::stoi(value);
            if (key == "minw") g.minWidth = std::stoi(value);
            if (key == "minh") g.minHeight = std::stoi(value);
            if (key == "wm") g.manager = value == "1";
            if (key == "work") {
                char comma;
                std::istringstream area(value);
                area >> g.workX >> comma >> g.workY >> comma >> g.workWidth >> comma >> g.workHeight;
            }
        }
        if (p.kind == "Window") {
            g.width = p.w;
            g.height = p.h;
        } else {
            g.widgets.push_back(p);
        }
    }
    return g;
}

struct Box {
    int x0, y0, x1, y1;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};
inline Box boxOf(const Placed& p) { return {p.x, p.y, p.x + p.w, p.y + p.h}; }
inline Box cut(Box a, Box b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}
inline bool inside(Box a, Box b) { return a.x0 >= b.x0 && a.y0 >= b.y0 && a.x1 <= b.x1 && a.y1 <= b.y1; }
// The window on the screen, and a widget of it on the screen.
inline Box screenBox(const Geometry& g) { return {g.screenX, g.screenY, g.screenX + g.width, g.screenY + g.height}; }
inline Box screenBox(const Geometry& g, const Placed& p) {
    return {g.screenX + p.x, g.screenY + p.y, g.screenX + p.x + p.w, g.screenY + p.y + p.h};
}
inline Box workArea(const Geometry& g) { return {g.workX, g.workY, g.workX + g.workWidth, g.workY + g.workHeight}; }

// What of the widget its scroll areas let through, and whether every scroll
// area on the way is shown, at least 100 x 100 and, at the top, inside the
// window: then whatever lies in it is in reach by scrolling.
struct Reach {
    Box visible;
    bool reachable;
};
inline Reach reachOf(const Geometry& g, const Placed& p) {
    Box visible = boxOf(p);
    bool reachable = true;
    const Placed* at = &p;
    while (at->scroll != "-") {
        const Placed* scroll = g.find(at->scroll);
        if (!scroll) return {visible, false};
        visible = cut(visible, boxOf(*scroll));
        reachable = reachable && scroll->shown && scroll->w >= 100 && scroll->h >= 100;
        at = scroll;
    }
    const Box window{0, 0, g.width, g.height};
    return {cut(visible, window), reachable && inside(boxOf(*at), window)};
}

// The checks of one window in one state: no layout error, the window inside
// the screen's work area (and at most 1280 x 800), every shown widget in
// reach, no two shown widgets over each other, no text wider than its room.
inline void checkReadable(const Geometry& g, const std::string& where) {
    EXPECT_THAT(g.errors, ::testing::IsEmpty()) << where;
    EXPECT_GT(g.width, 0) << where;
    EXPECT_LE(g.width, 1280) << where;
    EXPECT_LE(g.height, 800) << where;
    EXPECT_TRUE(inside(screenBox(g), workArea(g)))
        << where << ": the window at " << g.screenX << "," << g.screenY << " " << g.width << " x " << g.height;
    std::vector<std::pair<const Placed*, Box>> leaves;
    for (const Placed& p : g.widgets) {
        if (!p.shown) continue;
        const Reach reach = reachOf(g, p);
        EXPECT_TRUE(reach.reachable) << where << ": " << p.name << " out of reach";
        if (p.text > 0) {
            EXPECT_LE(p.text, p.room) << where << ": the text of " << p.name << " is cut";
        }
        if (p.kind != "Group" && p.kind != "Scroll" && !reach.visible.empty()) leaves.push_back({&p, reach.visible});
    }
    for (std::size_t i = 0; i < leaves.size(); ++i)
        for (std::size_t j = i + 1; j < leaves.size(); ++j)
            EXPECT_TRUE(cut(leaves[i].second, leaves[j].second).empty())
                << where << ": " << leaves[i].first->name << " overlaps " << leaves[j].first->name;
}

}  // namespace test_support

#endif
