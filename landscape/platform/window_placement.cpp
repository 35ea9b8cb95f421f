/*
 * Chooses where a new window opens by scoring candidate rectangles and keeping the lowest score.
 * The first pass takes its candidates from freeRectangles, the parts of the work area clear of
 * controls, and prefers size, then little overlap with the opener, then nearness to its right
 * side. If none of them holds the least size, a second pass tries least-size positions aligned
 * with control edges and counts what each would cover. The score tuples compare from left to
 * right, so the order of their members is the order of preference.
 */
#include "platform/window_placement.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

namespace tarnwick {

namespace {

// Rectangles that merely touch have a width or height of 0 and count as not overlapping. The
// product is taken in long long so that large areas do not overflow an int.
long long overlap(const LayoutRect& a, const LayoutRect& b) {
    const long long w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
    const long long h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

// The sorted distinct values, inside [low, high].
std::vector<int> lines(std::vector<int> values, int low, int high) {
    for (int& v : values) v = std::max(low, std::min(v, high));
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

// The rectangles of the work area that no control touches, each as wide as
// it can be for its height: the controls' edges cut the area into a grid
// of cells, and the free cells are searched row by row as histograms.
std::vector<LayoutRect> freeRectangles(const LayoutRect& work, const std::vector<OpenControl>& open) {
    std::vector<int> xv = {work.x, work.x + work.w}, yv = {work.y, work.y + work.h};
    for (const OpenControl& c : open) {
        xv.insert(xv.end(), {c.rect.x, c.rect.x + c.rect.w});
        yv.insert(yv.end(), {c.rect.y, c.rect.y + c.rect.h});
    }
    // Clamping puts the edges of controls that stick out of the work area onto its border, and
    // removing duplicates leaves cells with a positive size.
    const std::vector<int> xs = lines(xv, work.x, work.x + work.w), ys = lines(yv, work.y, work.y + work.h);
    const int cols = static_cast<int>(xs.size()) - 1, rows = static_cast<int>(ys.size()) - 1;
    if (cols <= 0 || rows <= 0) return {};
    auto column = [&](int x) { return static_cast<int>(std::lower_bound(xs.begin(), xs.end(), x) - xs.begin()); };
    auto row = [&](int y) { return static_cast<int>(std::lower_bound(ys.begin(), ys.end(), y) - ys.begin()); };
    // Covered cells, by a sum over differences.
    std::vector<int> marks(static_cast<std::size_t>(cols + 1) * (rows + 1), 0);
    auto mark = [&](int c, int r) -> int& { return marks[static_cast<std::size_t>(r) * (cols + 1) + c]; };
    for (const OpenControl& c : open) {
        if (c.rect.w <= 0 || c.rect.h <= 0) continue;
        // The clamped edges are lines of the grid, so the lookup finds them exactly. A control
        // wholly outside the work area gives c0 >= c1 or r0 >= r1 and is skipped.
        const int c0 = column(std::max(work.x, c.rect.x)), c1 = column(std::min(work.x + work.w, c.rect.x + c.rect.w));
        const int r0 = row(std::max(work.y, c.rect.y)), r1 = row(std::min(work.y + work.h, c.rect.y + c.rect.h));
        if (c0 >= c1 || r0 >= r1) continue;
        // The four marks make the running sum below 1 inside the control's cells and 0 outside.
        // The grid has one extra column and row to take the closing marks at c1 and r1.
        ++mark(c0, r0);
        --mark(c1, r0);
        --mark(c0, r1);
        ++mark(c1, r1);
    }
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= cols; ++c)
            mark(c, r) += (c > 0 ? mark(c - 1, r) : 0) + (r > 0 ? mark(c, r - 1) : 0) -
                          (c > 0 && r > 0 ? mark(c - 1, r - 1) : 0);
    std::vector<LayoutRect> found;
    std::vector<int> height(cols, 0);
    for (int r = 0; r < rows; ++r) {
        // Counts the free cells that end at row r going upwards; a covered cell starts the count
        // again at 0.
        for (int c = 0; c < cols; ++c) height[c] = mark(c, r) == 0 ? height[c] + 1 : 0;
        // Each column's height limits the widest run of columns at least as
        // high around it.
        std::vector<int> stack;
        // The extra turn at c == cols has height 0, which empties the stack so that runs reaching
        // the right border are reported too.
        for (int c = 0; c <= cols; ++c) {
            const int h = c < cols ? height[c] : 0;
            while (!stack.empty() && height[stack.back()] >= h) {
                const int top = stack.back();
                stack.pop_back();
                const int first = stack.empty() ? 0 : stack.back() + 1;
                const int hTop = height[top];
                // A column as high as the next one is dropped unreported, because the later column
                // reports the wider run. Heights 2, 2, 1 give one rectangle two columns wide and
                // two rows high, then one three columns wide and one row high.
                if (hTop > 0 && (stack.empty() || height[stack.back()] < hTop) && hTop != h)
                    found.push_back({xs[first], ys[r + 1 - hTop], xs[c] - xs[first], ys[r + 1] - ys[r + 1 - hTop]});
            }
            stack.push_back(c);
        }
    }
    return found;
}

}  // namespace

LayoutRect placeNewWindow(const LayoutRect& opener, int w, int h, int leastW, int leastH, const LayoutRect& work,
                          const std::vector<OpenControl>& open, int gap) {
    // The wanted size is cut to the work area first and the least size to that result, so least <=
    // wanted holds from here on.
    w = std::max(1, std::min(w, work.w));
    h = std::max(1, std::min(h, work.h));
    leastW = std::max(1, std::min(leastW, w));
    leastH = std::max(1, std::min(leastH, h));
    // Beside the opener, on its right, level with its top.
    const int px = opener.x + opener.w + gap, py = opener.y;
    auto distance = [&](const LayoutRect& r) { return std::abs(r.x - px) + std::abs(r.y - py); };

    bool any = false;
    LayoutRect best{};
    std::tuple<long long, long long, int> bestScore{};
    for (const LayoutRect& free : freeRectangles(work, open)) {
        const int fw = std::min(w, free.w), fh = std::min(h, free.h);
        if (fw < leastW || fh < leastH) continue;
        // Moves the wanted corner into the free rectangle as little as possible. With px 804, a
        // width of 400 and a free span from 0 to 1280, the limit is 880 and x stays 804.
        const LayoutRect at{std::max(free.x, std::min(px, free.x + free.w - fw)),
                            std::max(free.y, std::min(py, free.y + free.h - fh)), fw, fh};
        // The area is negated because the lowest score wins; on equal scores the rectangle found
        // first stays.
        const std::tuple<long long, long long, int> score{-static_cast<long long>(fw) * fh, overlap(at, opener),
                                                          distance(at)};
        if (!any || score < bestScore) {
            any = true;
            best = at;
            bestScore = score;
        }
    }
    if (any) return best;

    // Nothing free holds the least size: at that size, where it covers the
    // fewest, its left and top edges at a control's edge or the work
    // area's.
    std::vector<int> xv = {work.x, work.x + work.w - leastW, px}, yv = {work.y, work.y + work.h - leastH, py};
    for (const OpenControl& c : open) {
        xv.insert(xv.end(), {c.rect.x + c.rect.w, c.rect.x - leastW});
        yv.insert(yv.end(), {c.rect.y + c.rect.h, c.rect.y - leastH});
    }
    // The upper limits leave room for the least size, so each candidate corner keeps the window
    // inside the work area.
    const std::vector<int> xs = lines(xv, work.x, work.x + work.w - leastW),
                           ys = lines(yv, work.y, work.y + work.h - leastH);
    std::tuple<int, int, long long, int> leastScore{};
    for (int x : xs)
        for (int y : ys) {
            const LayoutRect at{x, y, leastW, leastH};
            int kept = 0, covered = 0;
            for (const OpenControl& c : open)
                if (overlap(at, c.rect) > 0) ++(c.keepInSight ? kept : covered);
            // One control to keep in sight outweighs any number of others, since kept is compared
            // before covered.
            const std::tuple<int, int, long long, int> score{kept, covered, overlap(at, opener), distance(at)};
            if (!any || score < leastScore) {
                any = true;
                best = at;
                leastScore = score;
            }
        }
    return best;
}

}  // namespace tarnwick
