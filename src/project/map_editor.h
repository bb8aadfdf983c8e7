#pragma once
// The map editor's operations, their log, undo and redo. Every change of the colour map goes
// through here. Each operation is one entry of the log, tokens each followed by one space:
//   a stroke     "* index width x y " then "x y " per further point
//   a fill       "F index x y "
//   a magic wand "W index tolerance x y "
//   a polygon    "P index n x1 y1 ... xn yn "
// Undo removes the last entry and gives the map at opening plus every remaining entry (so a
// cleared map comes back); redo applies the removed entries again, in order, until a new
// operation empties that list. Replaying the log with replayStrokes is the definition.
//
// Neither undo nor redo replays the log: the editor keeps that replayed map up to date (it is
// the shown map itself until a clear) and remembers, for every entry, the old colours of just the
// pixels it changed (run-length coded over the changed rectangle, unchanged pixels as skips), so
// undo writes the old colours back and redo the entry's colour, whatever the length of the log.

#include "common/raster.h"
#include "project/pixel_spans.h"

#include <cstdint>
#include <string>
#include <vector>

namespace project {

// The stroke log and the registers of a replay.
struct DrawHistory {
    std::string strokes;
    int readPos = 1; // 1-based reading position while replaying
    int penColor = 0;
    int penWidth = 1;
    int x = 0;
    int y = 0;
};

// Replays `history.strokes` from `history.readPos` onto `map` token by token; the reference
// definition of what undo and redo must produce. Magic wand entries read `picture` (the opened
// picture); with none they change nothing.
void replayStrokes(DrawHistory& history, common::Raster& map,
                   const common::Raster& picture = common::Raster());

class MapEditor {
  public:
    // A freshly opened map: it becomes the undo base; the log and the redo list are emptied.
    void reset(const common::Raster& colorMap);

    // `colorMap` below is the map given to reset (the same object), changed by nothing but
    // this editor.
    // Each operation returns the rectangle of `colorMap` that may have changed.

    // Left button down: logs the stroke's start; paints nothing.
    void beginStroke(int colorIndex, int width, int x, int y);
    // Pointer moved while painting: logs the point and paints the segment from the pen's
    // position.
    common::PixelRect lineTo(common::Raster& colorMap, int x, int y);
    // The fill tool at (x, y). Outside the map or on a pixel of that colour already it does
    // nothing and logs nothing.
    common::PixelRect fill(common::Raster& colorMap, int colorIndex, int x, int y);
    // The magic wand at (x, y) of `picture` with `tolerance` (0..255).
    common::PixelRect wand(common::Raster& colorMap, const common::Raster& picture, int colorIndex,
                           int tolerance, int x, int y);
    // A closed polygon.
    common::PixelRect polygon(common::Raster& colorMap, int colorIndex,
                              const std::vector<PixelPoint>& corners);
    // The wand and polygon log nothing when they would change no pixel.

    // Blackens the whole map; not logged, so the next undo or redo brings the replayed map
    // back. Keeps the redo list.
    common::PixelRect clear(common::Raster& colorMap);

    // Removes the last entry of the log (if any) and sets `colorMap` to the map at opening
    // plus the remaining entries.
    common::PixelRect undo(common::Raster& colorMap);
    // Logs and applies again the entry undo removed last; nothing when there is none.
    common::PixelRect redo(common::Raster& colorMap);
    bool canRedo() const { return !m_redo.empty(); }
    // Where the last call above changed `colorMap`: each row of the rectangle it returned, from
    // its first to its last changed pixel, so only those need composing. Empty when just the
    // rectangle is known (strokes, clearing, the first undo or redo after a clear) or nothing
    // changed.
    const SpanList& changedRows() const { return m_changedRows; }

    const std::string& strokes() const { return m_history.strokes; }
    // The map at opening plus every logged entry.
    const common::Raster& replayedMap() const {
        return m_shownIsReplayed && m_shown ? *m_shown : m_replayed;
    }
    // Bytes held for undo and redo (saved pixels and the log).
    std::size_t memoryBytes() const;
    // Bytes of saved pixels of the newest entry.
    std::size_t lastEntryBytes() const;

    int lastX = 0;
    int lastY = 0;

  private:
    // Old colours of the pixels an entry changed, row by row over `rect`.
    struct Run {
        std::uint32_t color; // kUnchanged: pixels the entry left alone
        std::uint32_t length;
    };
    static constexpr std::uint32_t kUnchanged = 1u << 24;
    struct Patch {
        common::PixelRect rect;
        std::vector<Run> runs;
        std::size_t bytes() const { return runs.capacity() * sizeof(Run); }
    };
    struct Entry {
        std::size_t logStart = 0; // where its text begins in the log
        common::Rgb color = 0;    // the colour it painted
        std::vector<Patch> patches;
    };
    struct UndoneEntry {
        std::string text;
        Entry entry;
    };

    void beginEntry(const std::string& text, common::Rgb color);
    // Paints `spans` (sorted, inside the map) in `color` into the replayed map as the newest
    // entry's change, and into `colorMap` when it shows the replayed map.
    common::PixelRect applySpans(common::Raster& colorMap, const SpanList& spans,
                                 common::Rgb color);
    // Logs and applies a tool operation whose area in the replayed map is `replaySpans` and in
    // the shown map `shownSpans` (the same unless the map was cleared since). `uniformOld`:
    // the one colour every pixel of `replaySpans` has, when known (the fill's), else null.
    common::PixelRect applyTool(common::Raster& colorMap, const std::string& text,
                                common::Rgb color, const SpanList& replaySpans,
                                const SpanList& shownSpans,
                                const common::Rgb* uniformOld = nullptr);
    void noteRows(const Patch& patch);
    static void writeOld(common::Raster& map, const Patch& patch);
    static void writeNew(common::Raster& map, const Patch& patch, common::Rgb color);
    common::PixelRect resync(common::Raster& colorMap, common::PixelRect changed);

    DrawHistory m_history;
    // The replayed map is the shown map itself, except after a clear: from then until the
    // next undo or redo it is kept apart in m_replayed, and operations paint both.
    bool m_shownIsReplayed = true;
    const common::Raster* m_shown = nullptr; // the map given to reset
    common::Raster m_replayed;
    common::Raster& replayedTarget(common::Raster& colorMap) {
        return m_shownIsReplayed ? colorMap : m_replayed;
    }
    std::vector<Entry> m_entries;
    std::vector<UndoneEntry> m_redo;
    SpanList m_changedRows;
    std::size_t m_patchBytes = 0; // saved pixels of m_entries and m_redo
    int m_penX = 0, m_penY = 0, m_penWidth = 1;
    common::Rgb m_penColor = 0;
    bool m_strokeOpen = false; // lineTo continues the newest entry
};

} // namespace project
