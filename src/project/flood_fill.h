#pragma once
// Scanline flood fill: the 4-connected area around a pixel, as spans. The fill tool takes the
// area of one exact map colour; the magic wand (tolerance_area.h) the area of similar picture
// colours.

#include "common/raster.h"
#include "project/pixel_spans.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace project {

// The 4-connected area around (x, y) of the pixels of `raster` for which `match(p)` holds, p
// pointing at the pixel's three bytes. Empty when (x, y) lies outside or does not match itself.
// Each pixel is visited once (a bit per pixel remembers which were taken), so the spans never
// overlap; they come in no particular order.
template <class Match>
SpanList scanlineArea(const common::Raster& raster, int x, int y, Match match) {
    SpanList spans;
    const int w = raster.width(), h = raster.height();
    if (!raster.contains(x, y) || !match(raster.row(y) + 3 * x)) return spans;
    const std::size_t wordsPerRow = (std::size_t(w) + 63) / 64;
    std::vector<std::uint64_t> taken(wordsPerRow * std::size_t(h));
    auto isTaken = [&](int px, int py) {
        return (taken[std::size_t(py) * wordsPerRow + std::size_t(px) / 64] >> (px % 64)) & 1u;
    };
    auto take = [&](int from, int to, int py) { // from..to inclusive
        std::uint64_t* row = taken.data() + std::size_t(py) * wordsPerRow;
        for (int px = from; px <= to;) {
            const int bit = px % 64;
            const int n = std::min(64 - bit, to - px + 1);
            const std::uint64_t mask = n == 64 ? ~0ull : ((1ull << n) - 1) << bit;
            row[px / 64] |= mask;
            px += n;
        }
    };
    struct Seed {
        int x, y;
    };
    std::vector<Seed> stack{{x, y}};
    while (!stack.empty()) {
        const Seed s = stack.back();
        stack.pop_back();
        if (isTaken(s.x, s.y)) continue;
        const std::uint8_t* row = raster.row(s.y);
        int left = s.x, right = s.x;
        while (left > 0 && match(row + 3 * (left - 1)))
            --left;
        while (right + 1 < w && match(row + 3 * (right + 1)))
            ++right;
        take(left, right, s.y);
        spans.push_back({s.y, left, right - left + 1});
        for (const int ny : {s.y - 1, s.y + 1}) {
            if (ny < 0 || ny >= h) continue;
            const std::uint8_t* next = raster.row(ny);
            bool inRun = false;
            for (int px = left; px <= right; ++px) {
                const bool open = !isTaken(px, ny) && match(next + 3 * px);
                if (open && !inRun) stack.push_back({px, ny});
                inRun = open;
            }
        }
    }
    return spans;
}

// The 4-connected area around (x, y) of map pixels that have exactly the colour at (x, y).
SpanList sameColorArea(const common::Raster& map, int x, int y);

} // namespace project
