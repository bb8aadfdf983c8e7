/*
 * Keeps the waveform envelope of a growing recording in a RecordBuffer up to date. update drains
 * the buffer by calling copyNew until nothing is new; each call copies at most kChunkBytes of
 * samples under the buffer's lock and summarises them outside it into per-block minima and maxima.
 * It then splits the whole frames into kEnvelopeSlices ranges, takes each range's whole blocks
 * from the summary and reads only the leftover samples at the range ends in one more hold. A
 * changed header or a shrunk image resets the summary, and the new recording is taken in from its
 * start.
 */
#include "recorder/live_envelope.h"

#include "recorder/record_buffer.h"

#include <algorithm>
#include <cstring>

namespace recorder {

namespace {

// Starts at zero, so every slice's minimum is at most 0 and its maximum at least 0. Adding zero
// peaks, which an edge read that met a new recording yields, therefore changes nothing.
struct Peaks {
    int min = 0;
    int max = 0;
    void add(int low, int high) {
        min = std::min(min, low);
        max = std::max(max, high);
    }
};

} // namespace

void LiveEnvelope::reset() {
    m_bytes = 0;
    m_blockMin.clear();
    m_blockMax.clear();
    m_tailWords = 0;
    // These are sentinels: the first sample of the next block replaces both.
    m_tailMin = INT16_MAX;
    m_tailMax = INT16_MIN;
}

bool LiveEnvelope::copyNew(const RecordBuffer& buffer) {
    enum class Outcome { Nothing, Copied, Restarted };
    const Outcome outcome = buffer.read([this](std::span<const std::byte> image) {
        // An image too short for a header means nothing to do before the first copy. After a copy
        // it means the image has shrunk, so a new recording has begun.
        if (image.size() < kWavHeaderSize)
            return m_bytes == 0 ? Outcome::Nothing : Outcome::Restarted;
        if (m_bytes == 0) {
            std::memcpy(m_header.data(), image.data(), kWavHeaderSize);
            m_bytes = kWavHeaderSize;
        } else if (image.size() < m_bytes ||
                   std::memcmp(m_header.data(), image.data(), kWavHeaderSize) != 0) {
            return Outcome::Restarted;
        }
        // Whole samples only; the rest comes with the next block.
        const std::size_t fresh =
            std::min<std::size_t>((image.size() - m_bytes) & ~std::size_t(1), kChunkBytes);
        if (fresh == 0) return Outcome::Nothing;
        m_chunk.resize(fresh / 2);
        std::memcpy(m_chunk.data(), image.data() + m_bytes, fresh);
        m_largestHold = std::max(m_largestHold, fresh);
        return Outcome::Copied;
    });
    if (outcome == Outcome::Restarted) {
        reset();
        return true; // start again from the new recording's first sample
    }
    if (outcome == Outcome::Nothing) return false;
    // m_bytes advances only here, outside the lock, by the bytes just summarised (an even count),
    // and marks where the next copy starts.
    m_bytes += m_chunk.size() * 2;
    summarise(m_chunk.data(), m_chunk.size());
    return true;
}

void LiveEnvelope::summarise(const std::int16_t* words, std::size_t count) {
    std::size_t i = 0;
    while (i < count) {
        // Fills the current block up to kBlockWords. For example, with 200 words in the tail and
        // 100 new, 56 complete the block and 44 start the next one.
        const std::size_t take = std::min(kBlockWords - m_tailWords, count - i);
        const auto [low, high] = std::minmax_element(words + i, words + i + take);
        m_tailMin = std::min<int>(m_tailMin, *low);
        m_tailMax = std::max<int>(m_tailMax, *high);
        m_tailWords += take;
        i += take;
        if (m_tailWords == kBlockWords) {
            m_blockMin.push_back(std::int16_t(m_tailMin));
            m_blockMax.push_back(std::int16_t(m_tailMax));
            m_tailWords = 0;
            m_tailMin = INT16_MAX;
            m_tailMax = INT16_MIN;
        }
    }
}

LiveEnvelope::Shown LiveEnvelope::update(const RecordBuffer& buffer) {
    while (copyNew(buffer)) {
    }
    Shown shown;
    if (m_bytes < kWavHeaderSize) return shown;
    const std::span<const std::byte> header(m_header);
    const WavFormat format = wavFormatOf(header);
    if (format.channels <= 0 || format.rate <= 0) return shown;
    const std::uint64_t dataBytes = m_bytes - kWavHeaderSize;
    // Samples are two bytes each: for example, 176400 data bytes at 2 channels and 44100 Hz give
    // 1.0 second.
    shown.duration = double(dataBytes) / format.channels * 0.5 / format.rate;
    // Counts whole frames only, in words: 10 data bytes at 2 channels give 5 words, cut to 4.
    const std::uint64_t total =
        dataBytes / std::uint64_t(format.channels) / 2 * std::uint64_t(format.channels);
    const double step = shown.duration / kEnvelopeSlices;

    // Each slice's whole blocks come from the summary; the samples before its first whole
    // block and after its last are read from the buffer, all in one hold.
    struct Range {
        std::size_t slice;
        std::uint64_t from, to; // words after the header
    };
    std::vector<Range> edges;
    std::vector<Peaks> slices(kEnvelopeSlices);
    std::uint64_t from = 0;
    // Slice p covers the words from the previous slice's end up to p * total / kEnvelopeSlices.
    // Slice 0 gets no range; its point is the first sample.
    for (int p = 1; p < kEnvelopeSlices; ++p) {
        const std::uint64_t end = std::uint64_t(p) * total / kEnvelopeSlices;
        // Only blocks lying wholly inside the range come from the summary. With kBlockWords 256,
        // from 300 and end 1000 give block 2 from the summary, plus edges 300 to 512 and 768 to
        // 1000. From 300 to end 500 holds no whole block and is read as one edge.
        const std::uint64_t firstBlock = (from + kBlockWords - 1) / kBlockWords;
        const std::uint64_t endBlock = end / kBlockWords;
        Peaks& peaks = slices[std::size_t(p)];
        if (firstBlock < endBlock) {
            // Every block below endBlock is complete, since end is at most total and total is at
            // most the number of words summarised.
            for (std::uint64_t b = firstBlock; b < endBlock; ++b)
                peaks.add(m_blockMin[b], m_blockMax[b]);
            if (from < firstBlock * kBlockWords)
                edges.push_back({std::size_t(p), from, firstBlock * kBlockWords});
            if (endBlock * kBlockWords < end)
                edges.push_back({std::size_t(p), endBlock * kBlockWords, end});
        } else if (from < end) {
            edges.push_back({std::size_t(p), from, end});
        }
        from = end;
    }
    const auto [first, edgePeaks] = buffer.read([&](std::span<const std::byte> image) {
        std::pair<int, std::vector<Peaks>> result{0, std::vector<Peaks>(edges.size())};
        // The image may have grown since; what was summarised is still where it was, unless a
        // new recording has begun (then this update shows the old one's summary without edges,
        // and the next starts over).
        if (image.size() < m_bytes ||
            std::memcmp(m_header.data(), image.data(), kWavHeaderSize) != 0)
            return result;
        std::size_t held = 0;
        auto word = [&](std::uint64_t w) {
            std::int16_t s;
            // Uses memcpy because a sample in the byte image need not be aligned for int16_t.
            std::memcpy(&s, image.data() + kWavHeaderSize + w * 2, 2);
            return int(s);
        };
        if (total > 0) result.first = word(0);
        for (std::size_t i = 0; i < edges.size(); ++i) {
            for (std::uint64_t w = edges[i].from; w < edges[i].to; ++w) {
                const int s = word(w);
                result.second[i].add(s, s);
            }
            held += std::size_t(edges[i].to - edges[i].from) * 2;
        }
        m_largestHold = std::max(m_largestHold, held);
        return result;
    });
    for (std::size_t i = 0; i < edgePeaks.size(); ++i)
        slices[edges[i].slice].add(edgePeaks[i].min, edgePeaks[i].max);

    shown.points.reserve(2 * kEnvelopeSlices - 1);
    // Levels are divided by 32768, so they lie from -1.0 up to just below 1.0.
    shown.points.push_back({0, first / 32768.0});
    for (int p = 1; p < kEnvelopeSlices; ++p) {
        shown.points.push_back({p * step, slices[std::size_t(p)].max / 32768.0});
        shown.points.push_back({(p + 0.5) * step, slices[std::size_t(p)].min / 32768.0});
    }
    return shown;
}

} // namespace recorder
