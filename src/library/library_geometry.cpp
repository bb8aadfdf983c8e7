/*
 * Pure helpers behind the picture library window. They split the folder listing into paths, and
 * turn a width and an entry count into grid columns and rows. They also place a thumbnail and a
 * caption inside a cell, fit a picture into the size boxes' rectangle, read those boxes, and
 * format the status texts. None keeps state.
 */
#include "library/library_geometry.h"

#include "common/helpers.h"
#include "editors/field_values.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace library {

// The listing separates paths with CR LF. Empty lines are dropped and a last path without CR LF is
// kept: "a\r\n\r\nb" gives "a" and "b".
std::vector<std::string> listedPaths(const std::string& listing) {
    std::vector<std::string> paths;
    std::size_t start = 0;
    while (start < listing.size()) {
        std::size_t end = listing.find("\r\n", start);
        if (end == std::string::npos) end = listing.size();
        if (end > start) paths.push_back(listing.substr(start, end - start));
        start = end + 2;
    }
    return paths;
}

std::string visibleNameOf(const std::string& path, const std::string& folder) {
    // The folder prefix is not compared; only its length and one separator are cut. A path no
    // longer than the folder gives an empty name.
    return path.size() > folder.size() ? path.substr(folder.size() + 1) : std::string();
}

std::string libraryCaption(const std::string& folder, int entries) {
    return common::fileNameOf(folder) + " (" + std::to_string(entries) + ")";
}

int gridColumns(int width) {
    return std::max(1, width / kCellWidth);
}

int gridRows(int entries, int columns) {
    columns = std::max(1, columns);
    // Rounded up: 7 entries in 3 columns take 3 rows. No entries still give 1 row.
    return std::max(1, (std::max(0, entries) + columns - 1) / columns);
}

ThumbnailPlace thumbnailPlace(int w, int h) {
    ThumbnailPlace place;
    if (w <= 0 || h <= 0) return place;
    // The longer side gets the full thumbnail side and the other is scaled and centred. A 200×100
    // picture is as wide as the side, half as high, and starts a quarter of the side down.
    if (w > h) {
        place.width = kThumbnailSide;
        place.height = int(std::int64_t(h) * kThumbnailSide / w);
        place.y = (kThumbnailSide - place.height) / 2;
    } else {
        place.width = int(std::int64_t(w) * kThumbnailSide / h);
        place.height = kThumbnailSide;
        place.x = (kThumbnailSide - place.width) / 2;
    }
    return place;
}

int captionOffset(int textWidth) {
    constexpr int strip = kCellWidth - 10;
    return textWidth < strip ? (strip - textWidth) / 2 : 0;
}

// W is tried first: 200×100 into 150×150 gives 150×75. When the height this gives is too large, H
// is used instead: 100×200 into 150×150 gives 75×150.
FittedSize fitIntoRectangle(int w, int h, int W, int H) {
    FittedSize size;
    if (w <= 0 || h <= 0) return size;
    // Whole-number arithmetic: h × (W / w) in floating point can fall just below an exact
    // whole result (3 × 27 into 13 gives 116.99999...), and truncating would lose a pixel.
    const std::int64_t height = std::int64_t(h) * W / w;
    if (height <= H) {
        size.width = W;
        size.height = int(height);
    } else {
        size.width = int(std::int64_t(w) * H / h);
        size.height = H;
    }
    return size;
}

// Leading blanks and a sign are allowed, trailing text is not. A non-number or a value outside int
// gives 100; anything else is clamped to 10…1000. "abc" gives 100, "-5" gives 10, "2000" gives
// 1000.
int sizeBoxValue(const std::string& text) {
    constexpr int fallback = 100;
    const char* begin = text.c_str();
    while (*begin == ' ' || *begin == '\t')
        ++begin;
    const char* digits = begin + ((*begin == '+' || *begin == '-') ? 1 : 0);
    if (*digits < '0' || *digits > '9') return fallback;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(begin, &end, 10);
    if (*end != '\0' || errno == ERANGE || value > std::numeric_limits<int>::max() ||
        value < std::numeric_limits<int>::min())
        return fallback;
    return int(std::clamp<long long>(value, 10, 1000));
}

std::string resolutionText(int w, int h) {
    return "Разрешение: " + std::to_string(w) + "x" + std::to_string(h);
}

std::string ratioText(int w, int h) {
    char text[64];
    // Two significant digits in a field 5 characters wide: 1920×1080 gives "  1.8". A zero height
    // gives 0.
    std::snprintf(text, sizeof text, "%5.2g", h != 0 ? double(w) / h : 0.0);
    // The C library follows the system's locale, which may write a decimal comma.
    return "Отношение: " + common::replaceAll(text, ",", ".");
}

std::string sliderVolumeText(int position) {
    // The position is in hundredths: 75 gives the value 0.75, written with a decimal point.
    return common::replaceAll(editors::formatGeneral(position * 0.01), ",", ".");
}

} // namespace library
