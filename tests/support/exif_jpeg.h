#pragma once
// JPEG files with an EXIF orientation tag, as cameras and phones write them: an APP1 block
// "Exif\0\0" with a TIFF header and IFD0 holding the one entry 0x0112 (SHORT).

#include <cstdint>
#include <string>

namespace testing_support {

// The APP1 block (marker included) of an EXIF orientation tag, in either byte order.
inline std::string exifOrientationBlock(int orientation, bool bigEndian = true) {
    std::string tiff;
    auto u16 = [&](unsigned v) {
        if (bigEndian)
            tiff += {char(v >> 8 & 0xFF), char(v & 0xFF)};
        else
            tiff += {char(v & 0xFF), char(v >> 8 & 0xFF)};
    };
    auto u32 = [&](std::uint32_t v) {
        if (bigEndian) {
            u16(v >> 16);
            u16(v & 0xFFFF);
        } else {
            u16(v & 0xFFFF);
            u16(v >> 16);
        }
    };
    tiff += bigEndian ? "MM" : "II";
    u16(42);
    u32(8);      // IFD0 right after the header
    u16(1);      // one entry
    u16(0x0112); // orientation
    u16(3);      // SHORT
    u32(1);      // one value
    u16(unsigned(orientation));
    u16(0); // value field padding
    u32(0); // no next IFD
    const std::string payload = std::string("Exif\0\0", 6) + tiff;
    const std::size_t length = payload.size() + 2;
    return std::string{char(0xFF), char(0xE1), char(length >> 8), char(length & 0xFF)} + payload;
}

// `jpeg` with an EXIF orientation block put right after its start-of-image marker.
inline std::string withExifOrientation(const std::string& jpeg, int orientation,
                                       bool bigEndian = true) {
    return jpeg.substr(0, 2) + exifOrientationBlock(orientation, bigEndian) + jpeg.substr(2);
}

} // namespace testing_support
