/*
 * Scan-converts a closed polygon into spans of the pixels whose centres lie inside it or on its
 * outline, row by row within a rectangle. Each edge's x at a row is kept as an exact fraction.
 * Crossings are therefore sorted by cross-multiplying in 128-bit integers and rounded inward with
 * floor and ceiling division. Pixels the outline hits exactly, and horizontal edges, are added as
 * extra spans. Each row's spans are sorted and merged before being appended, so rows come out in
 * increasing y.
 */
#include "project/polygon_fill.h"

#include <algorithm>
#include <cstdint>

namespace project {

namespace {

using Wide = __int128;

// x of an edge at some row, as the exact fraction num / den (den > 0).
struct Crossing {
    std::int64_t num;
    std::int64_t den;
};

std::int64_t floorDiv(std::int64_t a, std::int64_t b) { // b > 0
    // Rounds toward negative infinity, unlike C++ division: floorDiv(-7, 2) is -4, where -7 / 2 is
    // -3.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

std::int64_t ceilDiv(std::int64_t a, std::int64_t b) { // b > 0
    return -floorDiv(-a, b);
}

struct Edge {
    std::int64_t x0, y0, x1, y1;
    // x at row y as a fraction; the edge must not be horizontal.
    Crossing at(std::int64_t y) const {
        // The denominator is made positive so fractions compare and round the right way. With
        // coordinates clamped to 2^30, num stays below 2^63.
        std::int64_t den = y1 - y0, num = x0 * den + (y - y0) * (x1 - x0);
        if (den < 0) {
            den = -den;
            num = -num;
        }
        return {num, den};
    }
};

// Adds the span [from, to] clipped to the columns of `bounds`.
void addClipped(std::vector<PixelSpan>& row, std::int64_t from, std::int64_t to, int y,
                const common::PixelRect& bounds) {
    from = std::max<std::int64_t>(from, bounds.x);
    to = std::min<std::int64_t>(to, std::int64_t(bounds.x) + bounds.w - 1);
    if (from <= to) row.push_back({y, int(from), int(to - from + 1)});
}

} // namespace

SpanList polygonSpans(const std::vector<PixelPoint>& corners, const common::PixelRect& bounds) {
    SpanList spans;
    if (corners.size() < 3 || bounds.isEmpty()) return spans;
    constexpr std::int64_t kFar = std::int64_t(1) << 30;
    std::vector<Edge> edges;
    std::int64_t top = kFar, bottom = -kFar;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const PixelPoint& a = corners[i];
        const PixelPoint& b = corners[(i + 1) % corners.size()];
        Edge e{
            std::clamp<std::int64_t>(a.x, -kFar, kFar), std::clamp<std::int64_t>(a.y, -kFar, kFar),
            std::clamp<std::int64_t>(b.x, -kFar, kFar), std::clamp<std::int64_t>(b.y, -kFar, kFar)};
        top = std::min({top, e.y0, e.y1});
        bottom = std::max({bottom, e.y0, e.y1});
        edges.push_back(e);
    }
    const std::int64_t first = std::max<std::int64_t>(top, bounds.y);
    const std::int64_t last = std::min<std::int64_t>(bottom, std::int64_t(bounds.y) + bounds.h - 1);
    std::vector<Crossing> crossings;
    std::vector<PixelSpan> row;
    for (std::int64_t y = first; y <= last; ++y) {
        crossings.clear();
        row.clear();
        for (const Edge& e : edges) {
            const std::int64_t lo = std::min(e.y0, e.y1), hi = std::max(e.y0, e.y1);
            if (y < lo || y > hi) continue;
            if (lo == hi) { // a horizontal edge on this row is outline
                addClipped(row, std::min(e.x0, e.x1), std::max(e.x0, e.x1), int(y), bounds);
                continue;
            }
            const Crossing c = e.at(y);
            if (c.num % c.den == 0) // the outline passes through this pixel's centre
                addClipped(row, c.num / c.den, c.num / c.den, int(y), bounds);
            // Counting an edge at its smaller-y end but not its larger-y end makes a vertex count
            // once where the outline passes through it, and twice or not at all at a peak or
            // valley, so crossings stay paired.
            if (y < hi) crossings.push_back(c); // each corner counts once
        }
        std::sort(crossings.begin(), crossings.end(), [](const Crossing& a, const Crossing& b) {
            return Wide(a.num) * b.den < Wide(b.num) * a.den;
        });
        // Crossings pair off by the even-odd rule, and each pair covers the ceiling of the left x
        // to the floor of the right: 1.5 and 4.0 give pixels 2 to 4.
        for (std::size_t i = 0; i + 1 < crossings.size(); i += 2)
            addClipped(row, ceilDiv(crossings[i].num, crossings[i].den),
                       floorDiv(crossings[i + 1].num, crossings[i + 1].den), int(y), bounds);
        if (row.empty()) continue;
        std::sort(row.begin(), row.end(),
                  [](const PixelSpan& a, const PixelSpan& b) { return a.x < b.x; });
        PixelSpan merged = row.front();
        for (std::size_t i = 1; i < row.size(); ++i) {
            // Spans that overlap or touch join into one, such as x 2 length 3 followed by x 5.
            if (row[i].x <= merged.x + merged.length) {
                merged.length = std::max(merged.length, row[i].x + row[i].length - merged.x);
            } else {
                spans.push_back(merged);
                merged = row[i];
            }
        }
        spans.push_back(merged);
    }
    return spans;
}

} // namespace project
