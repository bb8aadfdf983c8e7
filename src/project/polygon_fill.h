#pragma once
// Scan conversion of the polygon tool's outline.

#include "common/raster.h"
#include "project/pixel_spans.h"

#include <vector>

namespace project {

// The pixels of `bounds` whose centres lie inside the closed outline through `corners` (pixel
// coordinates; a corner stands for its pixel's centre) or on it. An outline that crosses itself
// is filled by the even-odd rule. Fewer than three corners give nothing. Corners may lie
// anywhere; beyond +-2^30 they are pulled in to keep the arithmetic exact. The spans come top
// to bottom, left to right, without overlaps.
SpanList polygonSpans(const std::vector<PixelPoint>& corners, const common::PixelRect& bounds);

} // namespace project
