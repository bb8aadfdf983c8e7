#include "project/jpeg_decoder.h"

#include "project/orientation.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cstdio>
#include <jpeglib.h>
#include <turbojpeg.h>

#include <algorithm>
#include <csetjmp>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace project {

namespace {

struct HandleCloser {
    void operator()(void* handle) const { tjDestroy(handle); }
};

bool acceptedColorSpace(int turboColorSpace) {
    return turboColorSpace == TJCS_RGB || turboColorSpace == TJCS_YCbCr ||
           turboColorSpace == TJCS_GRAY;
}

// Picture sizes this build decodes here; the rest goes to the caller's other way.
bool acceptedSize(int width, int height) {
    if (width <= 0 || height <= 0) return false;
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // Fuzzing builds leave big pictures to the reader below, which refuses them there.
    if (std::int64_t(width) * height > (std::int64_t(1) << 18)) return false;
#endif
    return true;
}

// Upright pictures: TurboJPEG writes straight into the raster's rows.
bool decodeUpright(const std::uint8_t* data, std::size_t size, common::Raster& picture) {
    const std::unique_ptr<void, HandleCloser> handle(tjInitDecompress());
    if (!handle) return false;
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(handle.get(), data, static_cast<unsigned long>(size), &width, &height,
                            &subsampling, &colorspace) != 0)
        return false;
    if (!acceptedColorSpace(colorspace) || !acceptedSize(width, height)) return false;
    common::Raster decoded(width, height);
    if (decoded.stride() > std::numeric_limits<int>::max()) return false;
    if (tjDecompress2(handle.get(), data, static_cast<unsigned long>(size), decoded.data(), width,
                      int(decoded.stride()), height, TJPF_RGB, TJFLAG_STOPONWARNING) != 0)
        return false;
    picture = std::move(decoded);
    return true;
}

// Errors and warnings alike end the decoding (as TurboJPEG's "stop on warning" does).
struct ErrorJump {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jumpOnError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorJump*>(info->err)->jump, 1);
}

void jumpOnWarning(j_common_ptr info, int level) {
    if (level < 0) jumpOnError(info);
}

// Rows decoded per band before they are placed upright.
constexpr int kBandRows = 64;

// What decodeTurned fills; it lives in the caller, out of reach of the decoder's error jump.
struct TurnedBuffers {
    common::Raster upright;
    std::vector<std::uint8_t> band;
    std::vector<JSAMPROW> rows = std::vector<JSAMPROW>(kBandRows);
};

// Turned pictures: libjpeg's scanline decoder (the one under TurboJPEG, with the same settings)
// hands over bands of stored rows, and each band is placed at once where it belongs upright.
bool decodeTurned(const std::uint8_t* data, std::size_t size, int orientation,
                  TurnedBuffers& buffers) {
    jpeg_decompress_struct info{};
    ErrorJump error{};
    common::Raster& upright = buffers.upright;
    std::vector<std::uint8_t>& band = buffers.band;
    std::vector<JSAMPROW>& rows = buffers.rows;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jumpOnError;
    error.manager.emit_message = jumpOnWarning;
    if (setjmp(error.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    const bool accepted = info.jpeg_color_space == JCS_RGB || info.jpeg_color_space == JCS_YCbCr ||
                          info.jpeg_color_space == JCS_GRAYSCALE;
    if (!accepted || info.image_width > JPEG_MAX_DIMENSION ||
        info.image_height > JPEG_MAX_DIMENSION ||
        !acceptedSize(int(info.image_width), int(info.image_height))) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_EXT_RGB;
    jpeg_start_decompress(&info);
    const int width = int(info.output_width), height = int(info.output_height);
    const std::ptrdiff_t bandStride = std::ptrdiff_t(width) * 3;
    try {
        upright =
            swapsSides(orientation) ? common::Raster(height, width) : common::Raster(width, height);
        band.resize(std::size_t(bandStride) * kBandRows);
    } catch (const std::bad_alloc&) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    for (int r = 0; r < kBandRows; ++r)
        rows[std::size_t(r)] = band.data() + r * bandStride;
    const OrientedPlacement placement =
        orientedPlacement(orientation, width, height, upright.stride());
    while (int(info.output_scanline) < height) {
        const int first = int(info.output_scanline);
        const int wanted = std::min(kBandRows, height - first);
        int got = 0;
        while (got < wanted) {
            const int read =
                int(jpeg_read_scanlines(&info, rows.data() + got, JDIMENSION(wanted - got)));
            if (read <= 0) {
                jpeg_destroy_decompress(&info);
                return false;
            }
            got += read;
        }
        placeStoredRows(band.data(), bandStride, width, first, got, placement, upright);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace

bool decodeJpegBytes(const std::uint8_t* data, std::size_t size, common::Raster& picture,
                     int* orientation) {
    if (data == nullptr || size < 3 || data[0] != 0xFF || data[1] != 0xD8 ||
        size > std::numeric_limits<unsigned long>::max())
        return false;
    const int turn = jpegOrientation(data, size);
    try {
        if (turn == 1) {
            if (!decodeUpright(data, size, picture)) return false;
        } else {
            TurnedBuffers buffers;
            if (!decodeTurned(data, size, turn, buffers)) return false;
            picture = std::move(buffers.upright);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (orientation != nullptr) *orientation = turn;
    return true;
}

} // namespace project
