/*
 * Fill-tool area: scanlineArea over the map with a matcher that accepts exactly the seed pixel's
 * three bytes, copied before the walk.
 */
#include "project/flood_fill.h"

namespace project {

SpanList sameColorArea(const common::Raster& map, int x, int y) {
    if (!map.contains(x, y)) return {};
    const std::uint8_t* seed = map.row(y) + 3 * x;
    const std::uint8_t c0 = seed[0], c1 = seed[1], c2 = seed[2];
    return scanlineArea(
        map, x, y, [=](const std::uint8_t* p) { return p[0] == c0 && p[1] == c1 && p[2] == c2; });
}

} // namespace project
