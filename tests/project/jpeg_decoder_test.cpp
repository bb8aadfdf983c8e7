/*
 * Tests decodeJpegBytes on JPEGs compressed in memory with TurboJPEG. The decoder must produce a
 * raster of the picture's size. It must refuse empty, foreign, truncated and CMYK input without
 * touching the caller's raster or orientation. For files tagged with an EXIF orientation, it must
 * report the tag and return exactly uprightRaster of the untagged decode.
 */
#include "project/jpeg_decoder.h"
#include "project/orientation.h"
#include "support/exif_jpeg.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <string>
#include <vector>

namespace {

// Fills the pixels with a fixed byte pattern and compresses them at quality 90; a pitch of 0 means
// the rows are packed.
std::string compress(int w, int h, int pixelFormat, int subsampling = TJSAMP_444, int flags = 0) {
    const int channels = tjPixelSize[pixelFormat];
    std::vector<unsigned char> pixels(std::size_t(w) * h * channels);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>(i * 37 % 251);
    tjhandle tj = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    EXPECT_EQ(
        tjCompress2(tj, pixels.data(), w, 0, h, pixelFormat, &jpeg, &size, subsampling, 90, flags),
        0);
    std::string bytes(reinterpret_cast<const char*>(jpeg), size);
    // TurboJPEG allocated the output, so tjFree releases it once it has been copied into the
    // string.
    tjFree(jpeg);
    tjDestroy(tj);
    return bytes;
}

struct Case {
    const char* name;
    std::string bytes;
};

bool decode(const std::string& bytes, common::Raster& picture) {
    return project::decodeJpegBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                    bytes.size(), picture);
}

TEST(JpegDecoder, DecodesIntoARasterOfThePicturesSize) {
    common::Raster picture;
    ASSERT_TRUE(decode(compress(13, 5, TJPF_RGB), picture));
    EXPECT_EQ(picture.width(), 13);
    EXPECT_EQ(picture.height(), 5);
}

// Whatever the direct path cannot decode cleanly goes back to the caller untouched.
TEST(JpegDecoder, RefusesWhatItCannotDecodeCleanlyAndLeavesThePictureAlone) {
    const std::string good = compress(40, 30, TJPF_RGB);
    // Half a file keeps the headers but loses image data, which the case name marks as only a
    // warning, yet it must still be refused.
    const Case cases[] = {
        {"empty", ""},
        {"not a JPEG", "GIF89a and more bytes"},
        {"start of image only", good.substr(0, 2)},
        {"header cut", good.substr(0, 40)},
        {"image data cut (a warning)", good.substr(0, good.size() / 2)},
        {"CMYK", compress(8, 8, TJPF_CMYK)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 2x1 raster with a marker pixel shows that a refusal neither resizes nor repaints the
        // caller's picture.
        common::Raster picture(2, 1);
        picture.setPixel(1, 0, 0xABCDEF);
        EXPECT_FALSE(decode(c.bytes, picture));
        ASSERT_EQ(picture.width(), 2);
        EXPECT_EQ(picture.pixel(1, 0), 0xABCDEFu);
    }
    common::Raster picture;
    // A null pointer is refused even when given a nonzero size.
    EXPECT_FALSE(project::decodeJpegBytes(nullptr, 10, picture));
}

// A photo stored turned comes out upright: exactly the pixels of the untagged file, turned, so
// the band-by-band decoder gives what the direct one gives.
TEST(JpegDecoder, TurnedPhotosComeOutUprightPixelForPixel) {
    struct Stored {
        const char* name;
        std::string bytes;
    };
    const Stored files[] = {
        {"4:2:0, several bands", compress(45, 77, TJPF_RGB, TJSAMP_420)},
        {"progressive", compress(33, 20, TJPF_RGB, TJSAMP_422, TJFLAG_PROGRESSIVE)},
        {"grey", compress(9, 40, TJPF_GRAY, TJSAMP_GRAY)},
        {"one pixel", compress(1, 1, TJPF_RGB)},
    };
    for (const Stored& file : files) {
        common::Raster plain;
        ASSERT_TRUE(decode(file.bytes, plain));
        // All eight orientation values are checked against the plain decode turned by
        // uprightRaster.
        for (int o = 1; o <= 8; ++o) {
            SCOPED_TRACE(std::string(file.name) + ", orientation " + std::to_string(o));
            const std::string tagged = testing_support::withExifOrientation(file.bytes, o, o % 2);
            common::Raster picture;
            int orientation = 0;
            ASSERT_TRUE(
                project::decodeJpegBytes(reinterpret_cast<const std::uint8_t*>(tagged.data()),
                                         tagged.size(), picture, &orientation));
            EXPECT_EQ(orientation, o);
            EXPECT_EQ(picture, project::uprightRaster(plain, o));
        }
    }
}

TEST(JpegDecoder, TurnedPhotosThatCannotBeDecodedCleanlyAreRefused) {
    // Orientation 6 makes these the turned-file forms of the refusals above.
    const std::string good = testing_support::withExifOrientation(compress(40, 30, TJPF_RGB), 6);
    const Case cases[] = {
        {"header cut", good.substr(0, 80)},
        {"image data cut (a warning)", good.substr(0, good.size() / 2)},
        {"CMYK", testing_support::withExifOrientation(compress(8, 8, TJPF_CMYK), 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        common::Raster picture(2, 1);
        picture.setPixel(1, 0, 0xABCDEFu);
        int orientation = 0;
        EXPECT_FALSE(project::decodeJpegBytes(reinterpret_cast<const std::uint8_t*>(c.bytes.data()),
                                              c.bytes.size(), picture, &orientation));
        EXPECT_EQ(picture.width(), 2);
        EXPECT_EQ(picture.pixel(1, 0), 0xABCDEFu);
        // A refused decode leaves the orientation output at its initial 0.
        EXPECT_EQ(orientation, 0);
    }
}

} // namespace
