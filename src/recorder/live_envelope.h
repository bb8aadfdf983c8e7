#pragma once
// The waveform envelope of a recording still growing, kept up to date without scanning the
// whole recording under the buffer's lock (which the recording thread needs for every block).
// What is new since the last update is copied out in short holds of at most kChunkBytes and
// summarised outside the lock as the smallest and largest sample of each block of kBlockWords
// samples; an update then builds the envelope from the summary, reading only the samples at
// the slices' edges from the buffer, in one more short hold.
//
// Threading: user interface thread only (the buffer locks itself).

#include "recorder/recording_display.h"
#include "recorder/wav_header.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace recorder {

class RecordBuffer;

class LiveEnvelope {
  public:
    static constexpr std::size_t kBlockWords = 256;
    static constexpr std::size_t kChunkBytes = 256 << 10;

    // Forgets the summary; the next update starts from the recording's first sample.
    void reset();
    // The recording's duration and waveformEnvelope() of the image as `buffer` holds it now,
    // exactly. A recording begun anew since the last update (other header or shorter image) is
    // summarised from its start.
    struct Shown {
        double duration = 0;
        std::vector<WavePoint> points;
    };
    Shown update(const RecordBuffer& buffer);

    // The most bytes one update handled while holding the buffer's lock: copied, or read at
    // the slices' edges. Bounded by the constants, whatever the recording's length.
    std::size_t largestHoldBytes() const { return m_largestHold; }

  private:
    // Copies what is new (one hold); false when nothing was.
    bool copyNew(const RecordBuffer& buffer);
    void summarise(const std::int16_t* words, std::size_t count);

    std::array<std::byte, kWavHeaderSize> m_header{};
    std::uint64_t m_bytes = 0; // image bytes taken in, header included; 0: nothing yet
    std::vector<std::int16_t> m_blockMin, m_blockMax; // complete blocks
    int m_tailMin = INT16_MAX, m_tailMax = INT16_MIN; // the block being filled
    std::size_t m_tailWords = 0;
    std::vector<std::int16_t> m_chunk;
    std::size_t m_largestHold = 0;
};

} // namespace recorder
