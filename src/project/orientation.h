#pragma once
// The orientation a photo is stored in, as its EXIF tag tells it (values 1 to 8), and turning
// rasters from the stored orientation to the upright one, as browsers and viewers show it.

#include "common/raster.h"

#include <cstddef>
#include <cstdint>

namespace project {

// Orientation 1 is upright as stored; 2 to 4 keep the sides (mirror, half turn, flip); 5 to 8
// swap width and height (5 transposed, 6 a quarter turn clockwise, 7 transverse, 8 a quarter
// turn counter-clockwise).
inline bool swapsSides(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

// The orientation tag of the first EXIF block of a JPEG file's bytes (read up to the start of
// the image data); 1 when there is none, or it is damaged or out of range.
int jpegOrientation(const std::uint8_t* data, std::size_t size);

// Where stored pixel (x, y) lands in the upright raster, as a byte offset from the upright
// raster's start: origin + x * stepX + y * stepY. Valid for orientations 1 to 8 (any other
// counts as 1); `storedWidth` x `storedHeight` is the stored size, `stride` the upright raster's.
struct OrientedPlacement {
    std::ptrdiff_t origin = 0;
    std::ptrdiff_t stepX = 3;
    std::ptrdiff_t stepY = 0;
};
OrientedPlacement orientedPlacement(int orientation, int storedWidth, int storedHeight,
                                    std::ptrdiff_t stride);

// `stored` turned upright for `orientation`. Throws std::bad_alloc like Raster.
common::Raster uprightRaster(const common::Raster& stored, int orientation);

// Copies `rows` stored rows of `width` pixels (each `rowBytes` apart in `source`), the first of
// them stored row `firstRow`, into their upright places in `upright`.
void placeStoredRows(const std::uint8_t* source, std::ptrdiff_t rowBytes, int width, int firstRow,
                     int rows, const OrientedPlacement& placement, common::Raster& upright);

} // namespace project
