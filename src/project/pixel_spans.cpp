/*
 * Works with horizontal pixel spans on 24-bit rasters: ordering them, bounding them, painting them
 * in one colour, and testing whether painting would change anything. fillSpans writes each span
 * through fillPixels, which picks the cheapest way to repeat a three-byte colour. spansDifferFrom
 * stops at the first pixel that differs.
 */
#include "project/pixel_spans.h"

#include <algorithm>
#include <cstring>

namespace project {

void sortSpans(SpanList& spans) {
    std::sort(spans.begin(), spans.end(), [](const PixelSpan& a, const PixelSpan& b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
}

common::PixelRect boundsOfSpans(const SpanList& spans) {
    if (spans.empty()) return {};
    int left = spans.front().x, right = left, top = spans.front().y, bottom = top;
    for (const PixelSpan& s : spans) {
        left = std::min(left, s.x);
        // Right and bottom are exclusive: a single span at y 5, x 2, length 3 gives the rectangle
        // at (2, 5), 3 wide and 1 high.
        right = std::max(right, s.x + s.length);
        top = std::min(top, s.y);
        bottom = std::max(bottom, s.y + 1);
    }
    return {left, top, right - left, bottom - top};
}

void fillPixels(std::uint8_t* p, int count, common::Rgb color) {
    const std::uint8_t c0 = std::uint8_t(color >> 16), c1 = std::uint8_t(color >> 8),
                       c2 = std::uint8_t(color);
    // A grey has three equal bytes, so one memset covers the whole run.
    if (c0 == c1 && c1 == c2) {
        std::memset(p, c0, std::size_t(count) * 3);
        return;
    }
    if (count < 8) { // short runs: not worth a block
        for (int i = 0; i < count; ++i, p += 3) {
            p[0] = c0;
            p[1] = c1;
            p[2] = c2;
        }
        return;
    }
    // Eight pixels are three 64-bit words.
    std::uint8_t block[24];
    for (int i = 0; i < 8; ++i) {
        block[3 * i] = c0;
        block[3 * i + 1] = c1;
        block[3 * i + 2] = c2;
    }
    int i = 0;
    for (; i + 8 <= count; i += 8, p += 24)
        std::memcpy(p, block, 24);
    // The remainder of fewer than eight pixels comes from the front of the same block: 11 pixels
    // take one 24-byte copy and then 9 bytes.
    std::memcpy(p, block, std::size_t(count - i) * 3);
}

void fillSpans(common::Raster& map, const SpanList& spans, common::Rgb color) {
    for (const PixelSpan& s : spans)
        fillPixels(map.row(s.y) + 3 * s.x, s.length, color);
}

bool spansDifferFrom(const common::Raster& map, const SpanList& spans, common::Rgb color) {
    for (const PixelSpan& s : spans)
        for (int x = s.x; x < s.x + s.length; ++x)
            if (map.pixel(x, s.y) != color) return true;
    return false;
}

} // namespace project
