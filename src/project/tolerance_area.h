#pragma once
// The magic wand's test: picture colours close to the clicked one.

#include "common/raster.h"
#include "project/pixel_spans.h"

namespace project {

constexpr int kDefaultTolerance = 32;

// True when each of red, green and blue of `a` and `b` differ by at most `tolerance` (0..255).
bool withinTolerance(common::Rgb a, common::Rgb b, int tolerance);

// The 4-connected area around (x, y) of `picture` pixels within `tolerance` of the pixel at
// (x, y); tolerance 0 takes exactly that colour, 255 the whole picture. Empty outside.
SpanList toleranceArea(const common::Raster& picture, int x, int y, int tolerance);

} // namespace project
