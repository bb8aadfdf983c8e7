/*
 * Finds the pixels a magic wand click selects. withinTolerance compares two packed colours one
 * channel at a time. toleranceArea turns the clicked pixel's three bytes into a lower bound and a
 * width for each channel, then hands scanlineArea a byte test that grows the area.
 */
#include "project/tolerance_area.h"

#include "project/flood_fill.h"

#include <algorithm>
#include <cstdlib>

namespace project {

bool withinTolerance(common::Rgb a, common::Rgb b, int tolerance) {
    for (int shift : {16, 8, 0})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

SpanList toleranceArea(const common::Raster& picture, int x, int y, int tolerance) {
    if (!picture.contains(x, y)) return {};
    tolerance = std::clamp(tolerance, 0, 255);
    const std::uint8_t* seed = picture.row(y) + 3 * x;
    // Each component must lie in [low, high]; unsigned wrap-around turns the two-sided test
    // into one comparison.
    const unsigned lo0 = unsigned(std::max(0, seed[0] - tolerance)),
                   lo1 = unsigned(std::max(0, seed[1] - tolerance)),
                   lo2 = unsigned(std::max(0, seed[2] - tolerance));
    // For example, with a seed byte of 240 and tolerance 32, lo is 208 and span is 47. A byte of
    // 200 wraps to a huge unsigned value, 250 gives 42, and only 250 passes.
    const unsigned span0 = unsigned(std::min(255, seed[0] + tolerance)) - lo0,
                   span1 = unsigned(std::min(255, seed[1] + tolerance)) - lo1,
                   span2 = unsigned(std::min(255, seed[2] + tolerance)) - lo2;
    return scanlineArea(picture, x, y, [=](const std::uint8_t* p) {
        return unsigned(p[0]) - lo0 <= span0 && unsigned(p[1]) - lo1 <= span1 &&
               unsigned(p[2]) - lo2 <= span2;
    });
}

} // namespace project
