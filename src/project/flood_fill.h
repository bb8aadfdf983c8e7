#pragma once
// Scanline flood fill: the 4-connected area around a pixel, as spans. The fill tool takes the
// area of one exact map colour; the magic wand (tolerance_area.h) the area of similar picture
// colours.

#include "common/raster.h"
#include "project/pixel_spans.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace project {

// The 4-connected area around (x, y) of the pixels of `raster` for which `match(p)` holds, p
// pointing at the pixel's three bytes. Empty when (x, y) lies outside or does not match itself.
// Span filling: each row run is scanned once and its neighbour rows only where they are not
// known yet; a byte per pixel (zero pages from the system, touched only where the fill goes)
// remembers what was tested and taken. The spans never overlap; they come in no order.
template <class Match>
SpanList scanlineArea(const common::Raster& raster, int x, int y, Match match) {
    SpanList spans;
    const int w = raster.width(), h = raster.height();
    if (!raster.contains(x, y) || !match(raster.row(y) + 3 * x)) return spans;
    enum : std::uint8_t { kUnknown = 0, kOutside = 1, kTaken = 2, kInside = 3 };
    const std::unique_ptr<std::uint8_t, decltype(&std::free)> state(
        static_cast<std::uint8_t*>(std::calloc(std::size_t(w) * std::size_t(h), 1)), &std::free);
    if (!state) throw std::bad_alloc();
    std::uint8_t* rowState = nullptr;
    const std::uint8_t* rowPixels = nullptr;
    int rowY = -1;
    auto useRow = [&](int py) {
        rowY = py;
        rowState = state.get() + std::size_t(py) * std::size_t(w);
        rowPixels = raster.row(py);
    };
    // Inside the area and not taken yet (row rowY).
    auto inside = [&](int px) {
        if (px < 0 || px >= w) return false;
        std::uint8_t& s = rowState[px];
        if (s == kUnknown) s = match(rowPixels + 3 * px) ? kInside : kOutside;
        return s == kInside;
    };
    struct Pending {
        int x1, x2, y, dy;
    };
    std::vector<Pending> stack{{x, x, y, 1}, {x, x, y - 1, -1}};
    while (!stack.empty()) {
        Pending p = stack.back();
        stack.pop_back();
        if (p.y < 0 || p.y >= h) continue;
        useRow(p.y);
        int x1 = p.x1, from = p.x1;
        if (inside(from)) {
            while (inside(from - 1))
                --from;
            if (from < p.x1) stack.push_back({from, p.x1 - 1, p.y - p.dy, -p.dy});
        }
        while (x1 <= p.x2) {
            while (inside(x1))
                ++x1;
            if (x1 > from) {
                std::memset(rowState + from, kTaken, std::size_t(x1 - from));
                spans.push_back({rowY, from, x1 - from});
                stack.push_back({from, x1 - 1, p.y + p.dy, p.dy});
                if (x1 - 1 > p.x2) stack.push_back({p.x2 + 1, x1 - 1, p.y - p.dy, -p.dy});
            }
            ++x1;
            while (x1 < p.x2 && !inside(x1))
                ++x1;
            from = x1;
        }
    }
    return spans;
}

// The 4-connected area around (x, y) of map pixels that have exactly the colour at (x, y).
SpanList sameColorArea(const common::Raster& map, int x, int y);

} // namespace project
