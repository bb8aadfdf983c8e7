// The waveform of a recording still growing: the same envelope as a whole scan at every moment,
// while the buffer's lock is held only briefly, however long the recording.
#include "recorder/live_envelope.h"

#include "recorder/record_buffer.h"
#include "recorder/recording_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

using namespace recorder;

namespace {

// Samples with peaks everywhere, so that a slice edge one sample off shows in the envelope.
std::vector<std::int16_t> noise(std::size_t count, unsigned seed) {
    std::vector<std::int16_t> samples(count);
    unsigned x = seed * 2654435761u + 1;
    for (std::int16_t& s : samples) {
        x = x * 1664525u + 1013904223u;
        s = std::int16_t(x >> 16);
    }
    return samples;
}

void append(RecordBuffer& buffer, const std::vector<std::int16_t>& samples) {
    ASSERT_TRUE(buffer.append(std::as_bytes(std::span(samples))));
}

std::vector<WavePoint> wholeScan(const RecordBuffer& buffer) {
    return buffer.read([](std::span<const std::byte> image) { return waveformEnvelope(image); });
}

void expectSame(const std::vector<WavePoint>& got, const std::vector<WavePoint>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_DOUBLE_EQ(got[i].seconds, want[i].seconds) << "point " << i;
        ASSERT_EQ(got[i].level, want[i].level) << "point " << i;
    }
}

} // namespace

TEST(LiveEnvelope, MatchesAWholeScanAfterEveryGrowth) {
    struct Case {
        int rate, channels;
        std::vector<std::size_t> blocks; // samples appended before each update
    };
    const Case cases[] = {
        {44100, 2, {0, 2, 998, 1, 4410, 88200, 13}},          // from nothing to two seconds
        {8000, 1, {1, 499, 500, 501, 255, 256, 257}},         // around slice and block sizes
        {22050, 1, {300000, 7}},                              // many blocks per slice
        {48000, 2, {3, 1, 1, 1, 1000000}},                    // odd frame counts, then a jump
        {16000, 2, {std::size_t(LiveEnvelope::kChunkBytes)}}, // more than one hold's worth
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " channels");
        RecordBuffer buffer;
        ASSERT_TRUE(buffer.begin(c.rate, c.channels));
        LiveEnvelope live;
        for (std::size_t n : c.blocks) {
            append(buffer, noise(n, seed++));
            const LiveEnvelope::Shown shown = live.update(buffer);
            const double duration = buffer.read(
                [](std::span<const std::byte> image) { return recordingDuration(image); });
            EXPECT_DOUBLE_EQ(shown.duration, duration);
            expectSame(shown.points, wholeScan(buffer));
        }
    }
}

TEST(LiveEnvelope, ANewRecordingIsTakenFromItsStart) {
    RecordBuffer buffer;
    LiveEnvelope live;
    EXPECT_TRUE(live.update(buffer).points.empty()) << "no recording yet";
    ASSERT_TRUE(buffer.begin(44100, 2));
    append(buffer, noise(100000, 1));
    live.update(buffer);

    struct Case {
        const char* name;
        int rate, channels;
        std::size_t samples;
    };
    const Case cases[] = {
        {"same settings, shorter", 44100, 2, 5000},
        {"same settings, longer", 44100, 2, 300000},
        {"other settings", 8000, 1, 7000},
        {"nothing recorded yet", 8000, 1, 0},
    };
    unsigned seed = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(buffer.begin(c.rate, c.channels));
        // A longer one of the same settings is not told from the old one by its header or its
        // length: the window forgets the summary when it begins a recording.
        if (c.samples >= 100000) live.reset();
        append(buffer, noise(c.samples, seed++));
        expectSame(live.update(buffer).points, wholeScan(buffer));
    }
    buffer.discard();
    EXPECT_TRUE(live.update(buffer).points.empty());
}

// An hour's worth of samples appended the way the recording thread does while the display
// updates as often as it can. The longest time a display update held the lock (which the
// recording thread then waits for) is printed beside that of one whole scan, which is what the
// display used to hold it for each second. Timings are printed, not asserted: what is asserted
// is that no update holds the lock for more than a bounded amount of data.
TEST(LiveEnvelope, AnHourOfRecordingNeverHoldsTheLockForLong) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    constexpr int kSeconds = 5 * 60; // the same code paths, in a sanitized build's time
#else
    constexpr int kSeconds = 60 * 60;
#endif
    constexpr int kRate = 44100;
    constexpr std::size_t kBlock = kRate / 50; // 20 ms, mono
    RecordBuffer buffer;
    ASSERT_TRUE(buffer.begin(kRate, 1));
    std::atomic<bool> done{false};
    std::atomic<long long> longestAppendNs{0};
    std::thread audio([&] {
        const std::vector<std::int16_t> block = noise(kBlock, 7);
        const auto bytes = std::as_bytes(std::span(block));
        for (std::size_t b = 0; b < std::size_t(kSeconds) * 50; ++b) {
            const auto start = std::chrono::steady_clock::now();
            if (!buffer.append(bytes)) break;
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count();
            if (ns > longestAppendNs) longestAppendNs = ns;
        }
        done = true;
    });
    LiveEnvelope live;
    int updates = 0;
    while (!done) {
        live.update(buffer);
        ++updates;
    }
    audio.join();
    const auto liveHold = buffer.longestReadHold();
    expectSame(live.update(buffer).points, wholeScan(buffer));

    RecordBuffer whole; // the old display, once, on the same hour
    ASSERT_TRUE(whole.begin(kRate, 1));
    buffer.read([&](std::span<const std::byte> image) {
        return whole.append(image.subspan(kWavHeaderSize));
    });
    wholeScan(whole);

    const std::size_t edgeBytes = 2 * 2 * LiveEnvelope::kBlockWords * kEnvelopeSlices;
    EXPECT_LE(live.largestHoldBytes(), std::max(LiveEnvelope::kChunkBytes, edgeBytes));
    std::printf("[ lock    ] %d s of %d Hz mono, %d updates: longest hold by an update %.3f ms "
                "(goal under 5 ms), by one whole scan %.3f ms; longest append %.3f ms\n",
                kSeconds, kRate, updates, double(liveHold.count()) / 1e6,
                double(whole.longestReadHold().count()) / 1e6, double(longestAppendNs) / 1e6);
}
