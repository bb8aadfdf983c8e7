/*
 * Checks two things: how jpegOrientation reads the EXIF orientation out of raw JPEG bytes, and how
 * the upright-turning functions move pixels. Each orientation test assembles a byte string from
 * fixed segments plus an EXIF block made by exifOrientationBlock, optionally damaged by changing
 * single bytes. Any input the reader cannot fully trust must come back as 1, upright. The raster
 * tests compare uprightRaster with hand-written tables. They also require that placing stored rows
 * band by band through orientedPlacement and placeStoredRows gives the same picture as turning the
 * whole raster at once.
 */
#include "project/orientation.h"
#include "support/exif_jpeg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing_support::exifOrientationBlock;

namespace {

// The bytes may contain zero bytes, so the length is taken from size() rather than from the first
// zero.
int orientationOf(const std::string& bytes) {
    return project::jpegOrientation(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                    bytes.size());
}

const std::string kSoi = "\xFF\xD8";
// The explicit lengths are needed here and on kSos because the literals hold zero bytes, and the
// const char* constructor alone would stop at the first one.
const std::string kApp0 =
    std::string("\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 18);
const std::string kSos = std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10);

} // namespace

// All eight legal values are checked in both byte orders, and the trace names the failing pair,
// for example "6 II".
TEST(JpegOrientation, ReadsTheTagInBothByteOrders) {
    for (int value = 1; value <= 8; ++value)
        for (bool big : {true, false}) {
            SCOPED_TRACE(std::to_string(value) + (big ? " MM" : " II"));
            EXPECT_EQ(orientationOf(kSoi + kApp0 + exifOrientationBlock(value, big) + kSos), value);
        }
}

TEST(JpegOrientation, AnythingMissingOrDamagedIsUpright) {
    // Each damaged variant below is a copy of a valid block for value 6 with one or two bytes
    // changed, so a reader that overlooked the damage would return 6 instead of the expected 1.
    const std::string block = exifOrientationBlock(6);
    std::string wrongType = block;
    wrongType[4 + 6 + 8 + 2 + 3] = 4; // LONG instead of SHORT
    std::string badMagic = block;
    badMagic[4 + 6 + 3] = 43;
    std::string farIfd = block;
    farIfd[4 + 6 + 7] = char(0x7F); // IFD0 beyond the block
    std::string manyEntries = block;
    manyEntries[4 + 6 + 8 + 1] = char(0xFF); // entries claimed past the block's end,
    manyEntries[4 + 6 + 10 + 1] = 0;         // the one there not the orientation
    std::string twoValues = block;
    twoValues[4 + 6 + 8 + 2 + 7] = 2; // the entry's count: two SHORTs instead of one
    std::string xmp = block;
    xmp.replace(4, 6, std::string("http:/", 6)); // another APP1, not EXIF
    struct Case {
        const char* name;
        std::string bytes;
        int expected;
    };
    // Every damaged or absent case expects 1. The last three show the scan skipping a non-EXIF
    // APP1 to reach a later EXIF block, stepping over an extra 0xFF before a marker, and keeping
    // the first EXIF block (5, not 7). The "after the image data" case shows that a block placed
    // after the scan marker is not read.
    const Case cases[] = {
        {"empty", "", 1},
        {"not a JPEG", "GIF89a", 1},
        {"no EXIF", kSoi + kApp0 + kSos, 1},
        {"value 0", kSoi + exifOrientationBlock(0) + kSos, 1},
        {"value 9", kSoi + exifOrientationBlock(9) + kSos, 1},
        {"wrong type", kSoi + wrongType + kSos, 1},
        {"two values", kSoi + twoValues + kSos, 1},
        {"bad TIFF magic", kSoi + badMagic + kSos, 1},
        {"IFD outside", kSoi + farIfd + kSos, 1},
        {"entries cut", kSoi + manyEntries + kSos, 1},
        {"block cut short", kSoi + block.substr(0, block.size() - 6), 1},
        {"after the image data", kSoi + kSos + block, 1},
        {"other APP1 first", kSoi + xmp + exifOrientationBlock(8) + kSos, 8},
        {"fill bytes before a marker", kSoi + "\xFF" + exifOrientationBlock(3) + kSos, 3},
        {"first EXIF block counts", kSoi + exifOrientationBlock(5) + exifOrientationBlock(7), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(orientationOf(c.bytes), c.expected);
    }
    // A null pointer with size zero is also answered with 1 rather than being read.
    EXPECT_EQ(project::jpegOrientation(nullptr, 0), 1);
}

namespace {

// Pixels named by letters, row by row.
common::Raster letters(const std::vector<std::string>& rows) {
    // Width comes from the first row, so every row must be at least that long. Each character's
    // code becomes the pixel value, which lets a raster comparison show exactly which stored pixel
    // landed where.
    common::Raster r(int(rows[0].size()), int(rows.size()));
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x)
            r.setPixel(x, y, common::Rgb(rows[std::size_t(y)][std::size_t(x)]));
    return r;
}

} // namespace

// The stored picture "abc/def" as each orientation shows it upright.
TEST(UprightRaster, EachOrientationTurnsAsViewersShowIt) {
    const common::Raster stored = letters({"abc", "def"});
    // Index o - 1 holds orientation o. For 6, the stored 3 x 2 picture becomes 2 x 3, and the top
    // row "da" is the stored left column read from bottom to top.
    const std::vector<std::string> upright[] = {
        {"abc", "def"},     // 1
        {"cba", "fed"},     // 2 mirrored
        {"fed", "cba"},     // 3 half turn
        {"def", "abc"},     // 4 flipped
        {"ad", "be", "cf"}, // 5 transposed
        {"da", "eb", "fc"}, // 6 quarter turn clockwise
        {"fc", "eb", "da"}, // 7 transverse
        {"cf", "be", "ad"}, // 8 quarter turn counter-clockwise
    };
    for (int o = 1; o <= 8; ++o) {
        SCOPED_TRACE(o);
        EXPECT_EQ(project::uprightRaster(stored, o), letters(upright[o - 1]));
    }
    // Orientation 0 lies outside 1..8 and leaves the raster unchanged, and an empty raster stays
    // empty for any orientation.
    EXPECT_EQ(project::uprightRaster(stored, 0), stored);
    EXPECT_TRUE(project::uprightRaster(common::Raster(), 6).isEmpty());
}

// Rows placed in bands land where the whole picture turned at once puts them.
TEST(UprightRaster, BandsOfRowsPlaceLikeTheWhole) {
    // Odd sizes make every turn change the shape. Each pixel value x * 1000 + y is unique because
    // y stays below 1000.
    common::Raster stored(37, 23);
    for (int y = 0; y < stored.height(); ++y)
        for (int x = 0; x < stored.width(); ++x)
            stored.setPixel(x, y, common::Rgb(x * 1000 + y));
    for (int o = 1; o <= 8; ++o) {
        SCOPED_TRACE(o);
        const common::Raster whole = project::uprightRaster(stored, o);
        common::Raster banded(whole.width(), whole.height());
        // The placement is computed once from the stored size and the destination stride, then
        // reused for every band.
        const project::OrientedPlacement placement =
            project::orientedPlacement(o, stored.width(), stored.height(), banded.stride());
        for (int first = 0; first < stored.height(); first += 5) {
            // Bands are five rows except the last. With 23 rows, the band starting at row 20 holds
            // 3 rows.
            const int rows = std::min(5, stored.height() - first);
            project::placeStoredRows(stored.row(first), stored.stride(), stored.width(), first,
                                     rows, placement, banded);
        }
        EXPECT_EQ(banded, whole);
    }
}
