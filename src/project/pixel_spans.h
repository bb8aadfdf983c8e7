#pragma once
// Horizontal runs of pixels: the shape the fill, wand and polygon tools hand to the map editor.

#include "common/raster.h"

#include <vector>

namespace project {

// The pixels (x .. x + length - 1, y).
struct PixelSpan {
    int y = 0;
    int x = 0;
    int length = 0;
    bool operator==(const PixelSpan&) const = default;
};

using SpanList = std::vector<PixelSpan>;

// A point in picture pixels (may lie outside the picture).
struct PixelPoint {
    int x = 0;
    int y = 0;
    bool operator==(const PixelPoint&) const = default;
};

// Sorts `spans` top to bottom, left to right.
void sortSpans(SpanList& spans);
// The smallest rectangle holding every span; empty for no spans.
common::PixelRect boundsOfSpans(const SpanList& spans);
// Writes `color` over `count` pixels starting at `p` (raw 24-bit row bytes).
void fillPixels(std::uint8_t* p, int count, common::Rgb color);
// Writes `color` over every span; spans must lie inside `map`.
void fillSpans(common::Raster& map, const SpanList& spans, common::Rgb color);
// True when some pixel of the spans differs from `color`.
bool spansDifferFrom(const common::Raster& map, const SpanList& spans, common::Rgb color);

} // namespace project
