#include "project/orientation.h"

#include <algorithm>
#include <cstring>

namespace project {

namespace {

struct ByteOrder {
    bool big = false;
    unsigned u16(const std::uint8_t* p) const {
        return big ? unsigned(p[0]) << 8 | p[1] : unsigned(p[1]) << 8 | p[0];
    }
    std::uint32_t u32(const std::uint8_t* p) const {
        return big ? std::uint32_t(u16(p)) << 16 | u16(p + 2)
                   : std::uint32_t(u16(p + 2)) << 16 | u16(p);
    }
};

// The orientation entry of IFD0 of a TIFF block (the EXIF payload after "Exif\0\0").
int tiffOrientation(const std::uint8_t* tiff, std::size_t size) {
    if (size < 8) return 1;
    ByteOrder order;
    if (tiff[0] == 'M' && tiff[1] == 'M')
        order.big = true;
    else if (tiff[0] != 'I' || tiff[1] != 'I')
        return 1;
    if (order.u16(tiff + 2) != 42) return 1;
    const std::uint32_t ifd = order.u32(tiff + 4);
    if (ifd > size - 2) return 1;
    const unsigned count = order.u16(tiff + ifd);
    const std::uint8_t* entry = tiff + ifd + 2;
    for (unsigned i = 0; i < count; ++i, entry += 12) {
        if (std::size_t(entry - tiff) + 12 > size) return 1;
        if (order.u16(entry) != 0x0112) continue;
        // Exactly one SHORT, held in the first two bytes of the value field; any other entry is
        // ignored, as Qt's image reader (the picture library, the previews) ignores it, so that
        // every window shows one file the same way up.
        if (order.u16(entry + 2) != 3 || order.u32(entry + 4) != 1) return 1;
        const unsigned value = order.u16(entry + 8);
        return value >= 1 && value <= 8 ? int(value) : 1;
    }
    return 1;
}

} // namespace

int jpegOrientation(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr || size < 4 || data[0] != 0xFF || data[1] != 0xD8) return 1;
    std::size_t at = 2;
    while (at + 4 <= size) {
        if (data[at] != 0xFF) return 1;
        const std::uint8_t marker = data[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        // Start of scan or end of image: no EXIF block before the image data.
        if (marker == 0xDA || marker == 0xD9) return 1;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        const std::size_t length = std::size_t(data[at + 2]) << 8 | data[at + 3];
        if (length < 2 || at + 2 + length > size) return 1;
        const std::uint8_t* payload = data + at + 4;
        const std::size_t payloadSize = length - 2;
        if (marker == 0xE1 && payloadSize >= 6 && std::memcmp(payload, "Exif\0\0", 6) == 0)
            return tiffOrientation(payload + 6, payloadSize - 6);
        at += 2 + length;
    }
    return 1;
}

OrientedPlacement orientedPlacement(int orientation, int storedWidth, int storedHeight,
                                    std::ptrdiff_t stride) {
    const std::ptrdiff_t lastX = std::ptrdiff_t(storedWidth) - 1;
    const std::ptrdiff_t lastY = std::ptrdiff_t(storedHeight) - 1;
    switch (orientation) {
    case 2: // mirrored left to right
        return {lastX * 3, -3, stride};
    case 3: // half turn
        return {lastY * stride + lastX * 3, -3, -stride};
    case 4: // mirrored top to bottom
        return {lastY * stride, 3, -stride};
    case 5: // transposed: stored rows become upright columns
        return {0, stride, 3};
    case 6: // a quarter turn clockwise
        return {lastY * 3, stride, -3};
    case 7: // transverse
        return {lastX * stride + lastY * 3, -stride, -3};
    case 8: // a quarter turn counter-clockwise
        return {lastX * stride, -stride, 3};
    default:
        return {0, 3, stride};
    }
}

void placeStoredRows(const std::uint8_t* source, std::ptrdiff_t rowBytes, int width, int firstRow,
                     int rows, const OrientedPlacement& placement, common::Raster& upright) {
    std::uint8_t* base = upright.data() + placement.origin + firstRow * placement.stepY;
    if (placement.stepX == 3 || placement.stepX == -3) {
        // Rows stay rows: row by row, pixel by pixel.
        for (int r = 0; r < rows; ++r) {
            const std::uint8_t* in = source + r * rowBytes;
            std::uint8_t* out = base + r * placement.stepY;
            if (placement.stepX == 3) {
                std::memcpy(out, in, std::size_t(width) * 3);
                continue;
            }
            for (int x = 0; x < width; ++x, in += 3, out -= 3) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
            }
        }
        return;
    }
    // Rows become columns. Blocks of kBlock stored columns at a time: each stored row of the
    // block is one short read, and the block's upright rows stay in the cache while every stored
    // row adds its pixel to each of them.
    constexpr int kBlock = 32;
    for (int x0 = 0; x0 < width; x0 += kBlock) {
        const int x1 = std::min(width, x0 + kBlock);
        for (int r = 0; r < rows; ++r) {
            const std::uint8_t* in = source + r * rowBytes + std::ptrdiff_t(x0) * 3;
            std::uint8_t* out = base + r * placement.stepY + x0 * placement.stepX;
            for (int x = x0; x < x1; ++x, in += 3, out += placement.stepX) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
            }
        }
    }
}

common::Raster uprightRaster(const common::Raster& stored, int orientation) {
    const int w = stored.width(), h = stored.height();
    if (orientation < 2 || orientation > 8 || stored.isEmpty()) return stored;
    common::Raster upright = swapsSides(orientation) ? common::Raster(h, w) : common::Raster(w, h);
    const OrientedPlacement placement = orientedPlacement(orientation, w, h, upright.stride());
    placeStoredRows(stored.data(), stored.stride(), w, 0, h, placement, upright);
    return upright;
}

} // namespace project
