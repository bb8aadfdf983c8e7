#pragma once
// Tiny maps written as text, one character a pixel, rows ended by '\n': '.' is black (no
// region), 'a', 'b' and 'c' are palette colours 12, 40 and 150, anything else an off-palette
// grey. Used by the tests of the map editor's tools.

#include "common/raster.h"
#include "project/palette.h"

#include <algorithm>
#include <string>

namespace map_text {

inline constexpr int kA = 12, kB = 40, kC = 150;

inline common::Rgb colorOf(char c) {
    switch (c) {
    case '.':
        return 0;
    case 'a':
        return project::paletteColors[kA];
    case 'b':
        return project::paletteColors[kB];
    case 'c':
        return project::paletteColors[kC];
    default:
        return 0x808080;
    }
}

inline char charOf(common::Rgb c) {
    for (char ch : {'.', 'a', 'b', 'c'})
        if (colorOf(ch) == c) return ch;
    return '?';
}

inline common::Raster fromText(const std::string& text) {
    const int w = int(text.find('\n'));
    const int h = int(std::count(text.begin(), text.end(), '\n'));
    common::Raster r(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            r.setPixel(x, y, colorOf(text[std::size_t(y) * (w + 1) + x]));
    return r;
}

inline std::string toText(const common::Raster& r) {
    std::string s;
    for (int y = 0; y < r.height(); ++y) {
        for (int x = 0; x < r.width(); ++x)
            s += charOf(r.pixel(x, y));
        s += '\n';
    }
    return s;
}

} // namespace map_text
