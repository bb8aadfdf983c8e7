/*
 * Builds the displayed picture from the source picture and the region map, row by row over a
 * clipped rectangle. composeView picks one of three row writers: a plain copy; maskRow, which
 * shows each pixel whose map value is not black as the floor average of source and map and keeps
 * black ones as source; and currentColorRow, which averages only where the map holds the current
 * palette colour. The writers take eight-pixel chunks through 64-bit word tricks (sixteen at a
 * time with SSE2 where built in) and finish each row pixel by pixel.
 */
#include "project/compose.h"

#include "project/palette.h"

#include <cassert>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace project {

namespace {

using std::uint64_t;
using std::uint8_t;

// Eight RGB pixels fill exactly three 64-bit words, so a chunk loads without any partial word.
constexpr int kChunkPixels = 8; // 24 bytes: three 64-bit words
// The low seven bits of every byte; masking with it stops a shift or sum from spilling a bit into
// the neighbouring byte.
constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;

// All 24 map bytes zero means every pixel of the chunk is black, so the caller can copy the source
// chunk unchanged.
inline bool chunkIsBlack(const uint8_t* m) {
    uint64_t w[3];
    std::memcpy(w, m, 24);
    return (w[0] | w[1] | w[2]) == 0;
}

// One bit per byte of a 64-bit word: set where the byte is not zero.
inline unsigned nonZeroBytes(uint64_t w) {
    // Adding 0x7F to the low seven bits sets a byte's top bit exactly when those bits are not all
    // zero and never carries into the next byte (at most 0x7F + 0x7F = 0xFE); or-ing w adds the
    // bytes whose only set bit is the top one.
    const uint64_t high = (((w & kLow7) + kLow7) | w) & ~kLow7;
    // The multiply gathers the eight flags into the top byte: the flag of byte i lands on bit 56 +
    // i, so after the shift bit i stands for the i-th lowest byte.
    return unsigned(((high >> 7) * 0x0102040810204080ULL) >> 56);
}

// True when none of the chunk's eight pixels is black (the inside of a region).
inline bool allPixelsSet(const uint8_t* m) {
    uint64_t w[3];
    std::memcpy(w, m, 24);
    // 24 flags, one per map byte, the first word's bytes in bits 0 to 7.
    const std::uint32_t bytes =
        nonZeroBytes(w[0]) | (nonZeroBytes(w[1]) << 8) | (nonZeroBytes(w[2]) << 16);
    // Bit 3k now says whether any byte of pixel k is non-zero; 0x249249 selects bits 0, 3, ...,
    // 21, one per pixel.
    const std::uint32_t pixels = bytes | (bytes >> 1) | (bytes >> 2);
    return (pixels & 0x249249u) == 0x249249u;
}

// Per-byte (a + b) / 2 rounded down, eight bytes at a time.
inline void averageChunk(const uint8_t* s, const uint8_t* m, uint8_t* d) {
    uint64_t a[3], b[3];
    std::memcpy(a, s, 24);
    std::memcpy(b, m, 24);
    for (int i = 0; i < 3; ++i)
        a[i] = (a[i] & b[i]) + (((a[i] ^ b[i]) >> 1) & kLow7);
    std::memcpy(d, a, 24);
}

inline void mixPixel(const uint8_t* s, const uint8_t* m, uint8_t* d) {
    d[0] = uint8_t((s[0] + m[0]) >> 1);
    d[1] = uint8_t((s[1] + m[1]) >> 1);
    d[2] = uint8_t((s[2] + m[2]) >> 1);
}

void maskRow(const uint8_t* s, const uint8_t* m, uint8_t* d, int n) {
    int x = 0;
#if defined(__SSE2__)
    // Sixteen pixels (three vectors) at a time: the floor average of every byte, then the
    // source put back over the pixels whose map value is black.
    const __m128i low7 = _mm_set1_epi8(0x7F), zero = _mm_setzero_si128();
    for (; x + 16 <= n; x += 16, s += 48, m += 48, d += 48) {
        __m128i mv[3], sv[3];
        std::uint64_t zeroBytes = 0; // bit i: byte i of the map is zero
        for (int i = 0; i < 3; ++i) {
            mv[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + 16 * i));
            // The movemask of the equality test gives 16 flags per vector, placed at bits 16i to
            // 16i + 15 so the flags follow byte order.
            zeroBytes |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(mv[i], zero))))
                         << (16 * i);
        }
        // All 48 map bytes zero: the whole block is black and stays source.
        if (zeroBytes == 0xFFFFFFFFFFFFULL) {
            std::memcpy(d, s, 48);
            continue;
        }
        for (int i = 0; i < 3; ++i) {
            sv[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * i));
            // _mm_srli_epi16 shifts 16-bit lanes, so low7 clears the bit the high byte pushes into
            // the low one.
            const __m128i half =
                _mm_and_si128(_mm_srli_epi16(_mm_xor_si128(sv[i], mv[i]), 1), low7);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16 * i),
                             _mm_add_epi8(_mm_and_si128(sv[i], mv[i]), half));
        }
        // Bit 3k set: all three bytes of pixel k are zero.
        std::uint64_t black = zeroBytes & (zeroBytes >> 1) & (zeroBytes >> 2) & 0x249249249249ULL;
        // The bit of pixel k is at 3k, which is also its byte offset, so each set bit names the
        // three bytes to restore from the source; black &= black - 1 drops the lowest set bit.
        while (black) {
            const int byte = __builtin_ctzll(black);
            std::memcpy(d + byte, s + byte, 3);
            black &= black - 1;
        }
    }
#endif
    // Eight-pixel chunks take what the SSE2 loop left, or the whole row without it.
    for (; x + kChunkPixels <= n; x += kChunkPixels, s += 24, m += 24, d += 24) {
        if (chunkIsBlack(m)) {
            std::memcpy(d, s, 24);
            continue;
        }
        averageChunk(s, m, d);
        // Only chunks with some black pixel need the per-pixel pass that puts the source back.
        if (!allPixelsSet(m)) {
            for (int i = 0; i < 24; i += 3)
                if ((m[i] | m[i + 1] | m[i + 2]) == 0) std::memcpy(d + i, s + i, 3);
        }
    }
    // The last n mod 8 pixels.
    for (; x < n; ++x, s += 3, m += 3, d += 3) {
        if (m[0] | m[1] | m[2])
            mixPixel(s, m, d);
        else
            std::memcpy(d, s, 3);
    }
}

void currentColorRow(const uint8_t* s, const uint8_t* m, uint8_t* d, int n, common::Rgb color) {
    const uint8_t c0 = uint8_t(color >> 16), c1 = uint8_t(color >> 8), c2 = uint8_t(color);
    int x = 0;
    for (; x + kChunkPixels <= n; x += kChunkPixels, s += 24, m += 24, d += 24) {
        if (chunkIsBlack(m)) {
            std::memcpy(d, s, 24);
            continue;
        }
        for (int i = 0; i < 24; i += 3) {
            if (m[i] == c0 && m[i + 1] == c1 && m[i + 2] == c2)
                mixPixel(s + i, m + i, d + i);
            else
                std::memcpy(d + i, s + i, 3);
        }
    }
    for (; x < n; ++x, s += 3, m += 3, d += 3) {
        if (m[0] == c0 && m[1] == c1 && m[2] == c2)
            mixPixel(s, m, d);
        else
            std::memcpy(d, s, 3);
    }
}

} // namespace

void composeView(const common::Raster& source, const common::Raster& map, common::Raster& display,
                 View view, int currentColor, common::PixelRect area) {
    assert(map.width() == source.width() && map.height() == source.height());
    assert(display.width() == source.width() && display.height() == source.height());
    // Clipping to all three rasters keeps every row pointer in range, since the size checks above
    // are only asserts.
    const common::PixelRect r =
        area.intersected(source.bounds()).intersected(map.bounds()).intersected(display.bounds());
    if (r.isEmpty()) return;
    // The source view, or the current-colour view with colour 0 selected, is a straight copy of
    // the source.
    const bool plain =
        view == View::Source || (view == View::SourceAndCurrentColor && currentColor == 0);
    // Indices outside 1 to kTableSize - 1 fall back to colour 0.
    const common::Rgb color =
        currentColor > 0 && currentColor < kTableSize ? paletteColors[currentColor] : 0;
    for (int y = r.y; y < r.y + r.h; ++y) {
        // Row pointers start at column r.x, three bytes per pixel; each writer walks r.w pixels
        // from there.
        const uint8_t* s = source.row(y) + 3 * r.x;
        const uint8_t* m = map.row(y) + 3 * r.x;
        uint8_t* d = display.row(y) + 3 * r.x;
        if (plain)
            std::memcpy(d, s, std::size_t(r.w) * 3);
        else if (view == View::SourceAndMask)
            maskRow(s, m, d, r.w);
        else
            currentColorRow(s, m, d, r.w, color);
    }
}

} // namespace project
