/*
 * Keeps a colour map and a text log of painting operations in step, and can replay that log onto a
 * map token by token. Each editor operation appends its text to the log as a new entry and saves
 * the old colours of just the pixels it changed as run-coded patches, so undo writes old colours
 * back and redo writes the entry's colour without replaying. Entries remember where their text
 * starts in the log, and undo cuts the log back to that point. After a clear, the replayed map
 * lives apart in m_replayed and operations paint both maps until undo or redo calls resync, which
 * moves it back into the shown map. beginStroke must come before lineTo, whose segments join the
 * stroke's entry.
 */
#include "project/map_editor.h"

#include "project/brush.h"
#include "project/flood_fill.h"
#include "project/palette.h"
#include "project/polygon_fill.h"
#include "project/tolerance_area.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>

namespace project {

namespace {

// Reads the characters up to the next space (consumed); empty at the end of the text.
std::string nextToken(DrawHistory& h) {
    // readPos is 1-based, so the token starts one byte earlier. Setting it to end + 2 makes the
    // next start end + 1, just past the space: for "F 3 " with readPos 1 the token is "F" and
    // readPos becomes 3, so the next token starts at byte 2.
    const std::size_t start = std::size_t(h.readPos - 1);
    if (start >= h.strokes.size()) return {};
    std::size_t end = h.strokes.find(' ', start);
    if (end == std::string::npos) end = h.strokes.size();
    h.readPos = int(end) + 2;
    return h.strokes.substr(start, end - start);
}

// strtol stops at the first non-digit, so a token that is not a number reads as 0.
int toInt(const std::string& token) {
    return int(std::strtol(token.c_str(), nullptr, 10));
}

// An index outside the palette table paints black (0).
common::Rgb colorOfIndex(int index) {
    return index >= 0 && index < kTableSize ? paletteColors[index] : 0;
}

// The wand's area clipped to the map (which may differ from the picture in size).
SpanList wandSpans(const common::Raster& picture, const common::PixelRect& mapBounds, int tolerance,
                   int x, int y) {
    // Wand spans are clipped to the map because the picture may be larger. They are sorted again
    // because applyTool walks spans in row-major order and codes the gaps between them as skips.
    SpanList spans = toleranceArea(picture, x, y, tolerance);
    SpanList clipped;
    clipped.reserve(spans.size());
    for (const PixelSpan& s : spans) {
        // Each clipped span is rebuilt as row, start and length from the intersected rectangle;
        // spans wholly outside the map are dropped.
        const common::PixelRect r = common::PixelRect{s.x, s.y, s.length, 1}.intersected(mapBounds);
        if (!r.isEmpty()) clipped.push_back({r.y, r.x, r.w});
    }
    sortSpans(clipped);
    return clipped;
}

// The fill's area: empty outside the map or on a pixel of `color` already.
SpanList fillArea(const common::Raster& map, common::Rgb color, int x, int y) {
    // Returning no spans when the clicked pixel already has the colour means the fill changes and
    // logs nothing.
    if (!map.contains(x, y) || map.pixel(x, y) == color) return {};
    SpanList spans = sameColorArea(map, x, y);
    sortSpans(spans);
    return spans;
}

// Builds a log entry in the log's own format, every token followed by a space: text({3, 10, 20},
// "F") gives "F 3 10 20 ".
std::string text(std::initializer_list<long long> numbers, const char* kind) {
    std::string s = std::string(kind) + " ";
    for (long long n : numbers)
        s += std::to_string(n) + " ";
    return s;
}

} // namespace

// The pen position is local and starts at (0, 0), so a point token before any "*" paints from the
// origin. Any token other than "*", "F", "W" or "P" is read as the x of a stroke point, with the
// next token as its y.
void replayStrokes(DrawHistory& h, common::Raster& map, const common::Raster& picture) {
    int penX = 0, penY = 0;
    for (;;) {
        const std::string token = nextToken(h);
        if (token.empty()) break;
        if (token == "*") {
            h.penColor = toInt(nextToken(h));
            h.penWidth = toInt(nextToken(h));
            h.x = toInt(nextToken(h));
            h.y = toInt(nextToken(h));
            penX = h.x;
            penY = h.y;
            continue;
        }
        if (token == "F" || token == "W") {
            h.penColor = toInt(nextToken(h));
            // Only wand entries carry a tolerance; fills use 0.
            const int tolerance = token == "W" ? toInt(nextToken(h)) : 0;
            h.x = toInt(nextToken(h));
            h.y = toInt(nextToken(h));
            const common::Rgb color = colorOfIndex(h.penColor);
            const SpanList spans = token == "F"
                                       ? fillArea(map, color, h.x, h.y)
                                       : wandSpans(picture, map.bounds(), tolerance, h.x, h.y);
            project::fillSpans(map, spans, color);
            continue;
        }
        if (token == "P") {
            h.penColor = toInt(nextToken(h));
            const long long n = toInt(nextToken(h));
            std::vector<PixelPoint> corners;
            // The loop also stops at the end of the log, so a count larger than the corners left
            // cannot read past the text.
            for (long long i = 0; i < n && std::size_t(h.readPos - 1) < h.strokes.size(); ++i) {
                h.x = toInt(nextToken(h));
                h.y = toInt(nextToken(h));
                corners.push_back({h.x, h.y});
            }
            project::fillSpans(map, polygonSpans(corners, map.bounds()), colorOfIndex(h.penColor));
            continue;
        }
        h.x = toInt(token);
        h.y = toInt(nextToken(h));
        paintSegment(map, penX, penY, h.x, h.y, h.penWidth, colorOfIndex(h.penColor));
        penX = h.x;
        penY = h.y;
    }
}

// Only a pointer to the map is kept, so that map must outlive the editor's use of it.
// shrink_to_fit releases the old entries' storage, so memoryBytes drops after reset.
void MapEditor::reset(const common::Raster& colorMap) {
    m_shown = &colorMap;
    m_replayed = common::Raster();
    m_shownIsReplayed = true;
    m_history = DrawHistory{};
    m_entries.clear();
    m_entries.shrink_to_fit();
    m_redo.clear();
    m_redo.shrink_to_fit();
    m_patchBytes = 0;
    m_strokeOpen = false;
}

// Dropping the redo list first subtracts its patches from m_patchBytes, which keeps that counter
// the total over m_entries and m_redo. logStart is the log's length before the text is appended,
// which is the point where undo cuts the log.
void MapEditor::beginEntry(const std::string& text, common::Rgb color) {
    for (const UndoneEntry& u : m_redo)
        for (const Patch& p : u.entry.patches)
            m_patchBytes -= p.bytes();
    m_redo.clear();
    m_entries.push_back({m_history.strokes.size(), color, {}});
    m_history.strokes += text;
    m_strokeOpen = false;
}

void MapEditor::beginStroke(int colorIndex, int width, int x, int y) {
    // Only the stroke's start is logged here, and the entry has no patch yet. Each later lineTo
    // adds at most one patch to this entry.
    beginEntry(text({colorIndex, width, x, y}, "*"), colorOfIndex(colorIndex));
    m_strokeOpen = true;
    lastX = x;
    lastY = y;
    m_penColor = colorOfIndex(colorIndex);
    m_penWidth = width;
    m_penX = x;
    m_penY = y;
}

common::PixelRect MapEditor::lineTo(common::Raster& colorMap, int x, int y) {
    // A stroke reports only a rectangle, so no row detail is kept.
    m_changedRows.clear();
    assert(m_strokeOpen);
    if (!m_strokeOpen) return {}; // no stroke to continue: nothing is painted unlogged
    // The point is logged even when its segment changes no pixel, so replaying the log follows the
    // same pen path.
    m_history.strokes += std::to_string(x) + " " + std::to_string(y) + " ";
    common::Raster& replayed = replayedTarget(colorMap);
    const common::PixelRect rect =
        segmentBounds(replayed.bounds(), m_penX, m_penY, x, y, m_penWidth);
    common::PixelRect changed;
    if (!rect.isEmpty()) {
        // Keep the rectangle's old pixels, paint, and note which of them changed.
        std::vector<std::uint8_t> old(std::size_t(rect.w) * rect.h * 3);
        for (int r = 0; r < rect.h; ++r)
            std::memcpy(old.data() + std::size_t(r) * rect.w * 3,
                        replayed.row(rect.y + r) + 3 * rect.x, std::size_t(rect.w) * 3);
        // The old pixels of the segment's rectangle are copied first. After painting, each pixel
        // is compared with its copy; a changed pixel stores its old colour packed as 0xRRGGBB, for
        // example (255, 0, 16) becomes 0xFF0010. An unchanged pixel stores kUnchanged, which at
        // 2^24 lies above every packed colour.
        paintSegment(replayed, m_penX, m_penY, x, y, m_penWidth, m_penColor);
        Patch patch{rect, {}};
        const std::uint8_t* before = old.data();
        bool any = false;
        for (int r = 0; r < rect.h; ++r) {
            const std::uint8_t* now = replayed.row(rect.y + r) + 3 * rect.x;
            for (int i = 0; i < rect.w; ++i, before += 3, now += 3) {
                const bool same = std::memcmp(before, now, 3) == 0;
                any = any || !same;
                const std::uint32_t c = same ? kUnchanged
                                             : (std::uint32_t(before[0]) << 16) |
                                                   (std::uint32_t(before[1]) << 8) | before[2];
                if (!patch.runs.empty() && patch.runs.back().color == c)
                    ++patch.runs.back().length;
                else
                    patch.runs.push_back({c, 1});
            }
        }
        // A segment that changes no pixel adds no patch, so a stroke entry may hold no patches at
        // all.
        if (any) {
            if (m_shownIsReplayed) changed = rect;
            patch.runs.shrink_to_fit();
            m_patchBytes += patch.bytes();
            m_entries.back().patches.push_back(std::move(patch));
        }
    }
    // While the maps are apart, the shown map is painted on its own and its own changed rectangle
    // is returned.
    if (!m_shownIsReplayed)
        changed = paintSegment(colorMap, m_penX, m_penY, x, y, m_penWidth, m_penColor);
    m_penX = x;
    m_penY = y;
    lastX = x;
    lastY = y;
    return changed;
}

// Turns a patch's changed runs into one span per row. For example, with rect.w = 10, a run at
// offset 8 of length 5 covers row 0 columns 8 to 9 and row 1 columns 0 to 2. A later run on the
// same row stretches that row's span to its end, so skipped pixels in between are included.
void MapEditor::noteRows(const Patch& patch) {
    const common::PixelRect& r = patch.rect;
    std::size_t pos = 0;
    for (const Run& run : patch.runs) {
        if (run.color != kUnchanged) {
            const int first = int(pos / std::size_t(r.w)),
                      last = int((pos + run.length - 1) / std::size_t(r.w));
            for (int row = first; row <= last; ++row) {
                const int from = row == first ? int(pos % std::size_t(r.w)) : 0;
                const int to =
                    row == last ? int((pos + run.length - 1) % std::size_t(r.w)) : r.w - 1;
                const int y = r.y + row;
                if (!m_changedRows.empty() && m_changedRows.back().y == y)
                    m_changedRows.back().length = r.x + to + 1 - m_changedRows.back().x;
                else
                    m_changedRows.push_back({y, r.x + from, to - from + 1});
            }
        }
        pos += run.length;
    }
}

common::PixelRect MapEditor::applyTool(common::Raster& colorMap, const std::string& text,
                                       common::Rgb color, const SpanList& replaySpans,
                                       const SpanList& shownSpans, const common::Rgb* uniformOld) {
    // pos is the patch's linear offset into patch.rect. Any gap before a span's start offset
    // becomes one skip run, which requires the spans to be sorted row-major.
    common::Raster& replayed = replayedTarget(colorMap);
    // The replayed map's old colours of the pixels that change, row by row over their bounds.
    Patch patch{boundsOfSpans(replaySpans), {}};
    auto add = [&](std::uint32_t c, std::uint32_t n) {
        if (!patch.runs.empty() && patch.runs.back().color == c)
            patch.runs.back().length += n;
        else
            patch.runs.push_back({c, n});
    };
    bool any = false;
    std::size_t pos = 0; // pixels of patch.rect covered so far
    for (const PixelSpan& s : replaySpans) {
        const std::size_t start = std::size_t(s.y - patch.rect.y) * std::size_t(patch.rect.w) +
                                  std::size_t(s.x - patch.rect.x);
        if (start > pos) add(kUnchanged, std::uint32_t(start - pos));
        if (uniformOld) { // every pixel of the area had the clicked colour
            any = true;
            add(*uniformOld, std::uint32_t(s.length));
        } else {
            const std::uint8_t* p = replayed.row(s.y) + 3 * s.x;
            for (int i = 0; i < s.length;) {
                const std::uint8_t* q = p + 3 * i;
                // Long runs of one colour are the rule: compare eight pixels at a time.
                std::uint64_t pattern[3], words[3];
                // pattern holds the first pixel's three bytes repeated eight times across 24
                // bytes, so three 64-bit compares test eight pixels at once. The byte loop below
                // finishes the tail and finds the exact pixel where the run ends.
                for (int k = 0; k < 24; k += 3)
                    std::memcpy(reinterpret_cast<std::uint8_t*>(pattern) + k, q, 3);
                int j = i + 1;
                for (; j + 8 <= s.length; j += 8) {
                    std::memcpy(words, p + 3 * j, 24);
                    if ((words[0] ^ pattern[0]) | (words[1] ^ pattern[1]) | (words[2] ^ pattern[2]))
                        break;
                }
                while (j < s.length && std::memcmp(p + 3 * j, q, 3) == 0)
                    ++j;
                const common::Rgb old =
                    (common::Rgb(q[0]) << 16) | (common::Rgb(q[1]) << 8) | common::Rgb(q[2]);
                any = any || old != color;
                // Pixels that already have the new colour are saved as skips, so undo leaves them
                // alone.
                add(old == color ? kUnchanged : old, std::uint32_t(j - i));
                i = j;
            }
        }
        pos = start + std::size_t(s.length);
    }
    // After a clear the two maps differ, so the entry is logged when either map would change.
    const bool shownChanges =
        m_shownIsReplayed ? any : spansDifferFrom(colorMap, shownSpans, color);
    if (!any && !shownChanges) return {};

    // The entry starts only after the area has been scanned and found to change something. An
    // operation that changes nothing therefore neither logs text nor empties the redo list.
    beginEntry(text, color);
    if (any) {
        if (m_shownIsReplayed) { // each row from its first to its last changed pixel
            for (const PixelSpan& span : replaySpans) {
                if (!m_changedRows.empty() && m_changedRows.back().y == span.y)
                    m_changedRows.back().length = span.x + span.length - m_changedRows.back().x;
                else
                    m_changedRows.push_back(span);
            }
        }
        project::fillSpans(replayed, replaySpans, color);
        patch.runs.shrink_to_fit();
        m_patchBytes += patch.bytes();
        m_entries.back().patches.push_back(std::move(patch));
    }
    // With one map, the returned rectangle is the patch's bounds, or empty when no pixel changed.
    if (m_shownIsReplayed) return any ? m_entries.back().patches.back().rect : common::PixelRect();
    project::fillSpans(colorMap, shownSpans, color);
    return boundsOfSpans(shownSpans);
}

common::PixelRect MapEditor::fill(common::Raster& colorMap, int colorIndex, int x, int y) {
    m_changedRows.clear();
    const common::Rgb color = colorOfIndex(colorIndex);
    // The early exit tests the shown map. The replayed map may still differ after a clear, in
    // which case the spans are computed on it separately.
    if (!colorMap.contains(x, y) || colorMap.pixel(x, y) == color) return {};
    const common::Raster& replayed = replayedTarget(colorMap);
    const SpanList replay = fillArea(replayed, color, x, y);
    const SpanList shown = m_shownIsReplayed ? SpanList{} : fillArea(colorMap, color, x, y);
    // A fill area holds a single colour, so its first pixel gives the old colour of all of them.
    // When the area is empty, the value is never used.
    const common::Rgb old = replay.empty() ? 0 : replayed.pixel(replay[0].x, replay[0].y);
    return applyTool(colorMap, text({colorIndex, x, y}, "F"), color, replay,
                     m_shownIsReplayed ? replay : shown, &old);
}

common::PixelRect MapEditor::wand(common::Raster& colorMap, const common::Raster& picture,
                                  int colorIndex, int tolerance, int x, int y) {
    m_changedRows.clear();
    // The tolerance is clamped before it is logged, so a replay uses the same value.
    tolerance = std::clamp(tolerance, 0, 255);
    const SpanList spans = wandSpans(picture, colorMap.bounds(), tolerance, x, y);
    if (spans.empty()) return {};
    return applyTool(colorMap, text({colorIndex, tolerance, x, y}, "W"), colorOfIndex(colorIndex),
                     spans, spans);
}

common::PixelRect MapEditor::polygon(common::Raster& colorMap, int colorIndex,
                                     const std::vector<PixelPoint>& corners) {
    m_changedRows.clear();
    // Fewer than three corners enclose no area, and nothing is logged.
    if (corners.size() < 3) return {};
    const SpanList spans = polygonSpans(corners, colorMap.bounds());
    if (spans.empty()) return {};
    std::string log = text({colorIndex, (long long)corners.size()}, "P");
    for (const PixelPoint& c : corners)
        log += std::to_string(c.x) + " " + std::to_string(c.y) + " ";
    return applyTool(colorMap, log, colorOfIndex(colorIndex), spans, spans);
}

common::PixelRect MapEditor::clear(common::Raster& colorMap) {
    m_changedRows.clear();
    // Only the first clear copies the shown map aside. A second clear keeps the replayed map that
    // was already set apart.
    if (m_shownIsReplayed) m_replayed = colorMap; // the replayed map parts from the shown one
    colorMap.fill(0);
    m_shownIsReplayed = false;
    return colorMap.bounds();
}

// Resetting readPos lets a later replayStrokes start from the top of the log. When the maps were
// apart, the replayed map replaces the shown one, the whole map is returned, and row detail is
// dropped.
common::PixelRect MapEditor::resync(common::Raster& colorMap, common::PixelRect changed) {
    m_history.readPos = 1;
    m_strokeOpen = false;
    if (m_shownIsReplayed) return changed;
    m_changedRows.clear();
    colorMap = std::move(m_replayed);
    m_replayed = common::Raster();
    m_shownIsReplayed = true;
    return colorMap.bounds();
}

common::PixelRect MapEditor::undo(common::Raster& colorMap) {
    m_changedRows.clear();
    common::PixelRect changed;
    if (!m_entries.empty()) {
        Entry entry = std::move(m_entries.back());
        m_entries.pop_back();
        std::string text = m_history.strokes.substr(entry.logStart);
        m_history.strokes.resize(entry.logStart);
        for (auto p = entry.patches.rbegin(); p != entry.patches.rend(); ++p) {
            // Patches are written back newest first, because a stroke's later segments may overlap
            // earlier ones and only the reverse order restores the first old colours.
            writeOld(replayedTarget(colorMap), *p);
            changed = changed.united(p->rect);
        }
        // Row detail is given only for single-patch entries. A multi-patch stroke reports just its
        // united rectangle.
        if (entry.patches.size() == 1) noteRows(entry.patches.front());
        m_redo.push_back({std::move(text), std::move(entry)});
    }
    return resync(colorMap, changed);
}

common::PixelRect MapEditor::redo(common::Raster& colorMap) {
    m_changedRows.clear();
    if (m_redo.empty()) return {};
    UndoneEntry undone = std::move(m_redo.back());
    m_redo.pop_back();
    // The entry's text is appended at the log's current end, and logStart is set to match, so a
    // later undo cuts in the right place.
    undone.entry.logStart = m_history.strokes.size();
    m_history.strokes += undone.text;
    common::PixelRect changed;
    for (const Patch& p : undone.entry.patches) {
        writeNew(replayedTarget(colorMap), p, undone.entry.color);
        changed = changed.united(p.rect);
    }
    if (undone.entry.patches.size() == 1) noteRows(undone.entry.patches.front());
    m_entries.push_back(std::move(undone.entry));
    return resync(colorMap, changed);
}

namespace {

// Calls write(row pointer, count, colour) for each stretch of `runs` over `rect` that is not
// a skip.
template <class Runs, class Write>
void walkRuns(common::Raster& map, const common::PixelRect& rect, const Runs& runs,
              std::uint32_t skip, Write write) {
    // Runs cover the rectangle row by row and may wrap across rows, so each run is split at the
    // right edge. With rect.x = 5 and w = 4, a run of 6 starting at x = 7 writes 2 pixels, then
    // wraps to x = 5 on the next row and writes 4.
    int x = rect.x, y = rect.y;
    const int right = rect.x + rect.w;
    for (const auto& run : runs) {
        std::uint32_t left = run.length;
        while (left > 0) {
            const int n = int(std::min<std::uint32_t>(left, std::uint32_t(right - x)));
            if (run.color != skip) write(map.row(y) + 3 * x, n, common::Rgb(run.color));
            x += n;
            left -= std::uint32_t(n);
            if (x == right) {
                x = rect.x;
                ++y;
            }
        }
    }
}

} // namespace

// Each run's stored colour is the pixel's old colour.
void MapEditor::writeOld(common::Raster& map, const Patch& patch) {
    walkRuns(map, patch.rect, patch.runs, kUnchanged,
             [](std::uint8_t* p, int n, common::Rgb c) { fillPixels(p, n, c); });
}

// The stored colours mark only which pixels changed; every changed pixel gets the entry's single
// colour.
void MapEditor::writeNew(common::Raster& map, const Patch& patch, common::Rgb color) {
    walkRuns(map, patch.rect, patch.runs, kUnchanged,
             [color](std::uint8_t* p, int n, common::Rgb) { fillPixels(p, n, color); });
}

// Counts allocated capacity rather than used size: the saved runs, the entry and redo vectors,
// each entry's patch vector, the log and the redo texts. The maps themselves are not counted.
std::size_t MapEditor::memoryBytes() const {
    std::size_t bytes = m_patchBytes + m_entries.capacity() * sizeof(Entry) +
                        m_redo.capacity() * sizeof(UndoneEntry) + m_history.strokes.capacity();
    for (const Entry& e : m_entries)
        bytes += e.patches.capacity() * sizeof(Patch);
    for (const UndoneEntry& u : m_redo)
        bytes += u.text.capacity() + u.entry.patches.capacity() * sizeof(Patch);
    return bytes;
}

// Only the newest entry's saved runs are counted, and an empty log gives 0.
std::size_t MapEditor::lastEntryBytes() const {
    std::size_t bytes = 0;
    if (!m_entries.empty())
        for (const Patch& p : m_entries.back().patches)
            bytes += p.bytes();
    return bytes;
}

} // namespace project
