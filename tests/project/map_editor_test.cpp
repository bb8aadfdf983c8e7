#include "project/brush.h"
#include "project/map_editor.h"
#include "project/palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using common::Raster;
using project::DrawHistory;
using project::MapEditor;
using project::paletteColors;

namespace {

// The picture of a raster as text: '.' for black, '#' for anything else.
std::string picture(const Raster& r) {
    std::string s;
    for (int y = 0; y < r.height(); ++y) {
        for (int x = 0; x < r.width(); ++x)
            s += r.pixel(x, y) == 0 ? '.' : '#';
        s += '\n';
    }
    return s;
}

} // namespace

TEST(Brush, ShapesOfSmallWidths) {
    struct Case {
        int width;
        int x0, y0, x1, y1;
        const char* shape;
    };
    const Case cases[] = {
        {1, 0, 0, 4, 2, "#....\n.##..\n...##\n"},
        {1, 0, 0, 2, 2, "#..\n.#.\n..#\n"},
        {2, 2, 2, 2, 2, ".....\n.##..\n.##..\n.....\n"},
        {3, 2, 2, 2, 2, ".....\n.###.\n.###.\n.###.\n.....\n"},
        {5, 2, 2, 2, 2, ".###.\n#####\n#####\n#####\n.###.\n"},
        {3, 1, 1, 4, 1, "######\n######\n######\n......\n"},
        {2, 1, 1, 4, 1, "#####.\n#####.\n......\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        const std::string want = c.shape;
        const int w = int(want.find('\n'));
        const int h = int(std::count(want.begin(), want.end(), '\n'));
        Raster map(w, h);
        project::paintSegment(map, c.x0, c.y0, c.x1, c.y1, c.width, 0x330099);
        EXPECT_EQ("\n" + picture(map), "\n" + want);
    }
}

// The plain one-pixel loop, walked from end to end, as the reference for the brush's width 1.
Raster plainLine(int w, int h, int x0, int y0, int x1, int y1) {
    Raster map(w, h);
    const long long dx = std::llabs((long long)x1 - x0), dy = -std::llabs((long long)y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    long long err = dx + dy;
    for (;;) {
        if (map.contains(x0, y0)) map.setPixel(x0, y0, 1);
        if (x0 == x1 && y0 == y1) break;
        const long long e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
    return map;
}

// Width 1 walks only the part of a line that can reach the map; the pixels are the plain loop's,
// wherever the ends lie.
TEST(Brush, OnePixelLinesWithEndsOutsideTheMap) {
    std::mt19937 random(5);
    std::uniform_int_distribution<int> near(-40, 50);
    for (int i = 0; i < 40000; ++i) {
        const int w = 1 + i % 13, h = 1 + i % 7;
        const int x0 = near(random), y0 = near(random), x1 = near(random), y1 = near(random);
        Raster map(w, h);
        project::paintSegment(map, x0, y0, x1, y1, 1, 1);
        ASSERT_TRUE(map == plainLine(w, h, x0, y0, x1, y1))
            << w << "x" << h << ": " << x0 << "," << y0 << " - " << x1 << "," << y1;
    }
    // From inside to far away and back: walked in no time, painted as the slope says.
    const int far = 1 << 29;
    Raster map(10, 8);
    project::paintSegment(map, 2, 3, far, 3, 1, 1);
    project::paintSegment(map, -far, 5, 9, 5, 1, 1);
    project::paintSegment(map, 0, -far, 0, far, 1, 1);
    EXPECT_EQ(picture(map), "#.........\n"
                            "#.........\n"
                            "#.........\n"
                            "#.########\n"
                            "#.........\n"
                            "##########\n"
                            "#.........\n"
                            "#.........\n");
    Raster steep(10, 8), reference = plainLine(10, 8, -999'999, 1'000'000, 7, -3);
    project::paintSegment(steep, -999'999, 1'000'000, 7, -3, 1, 1);
    EXPECT_TRUE(steep == reference);
}

TEST(Brush, PaintsTheExactColourAndClipsAtTheEdges) {
    Raster map(10, 10);
    const common::PixelRect changed = project::paintSegment(map, 5, 5, 40, 5, 3, 0x9999FF);
    EXPECT_EQ(changed.x + changed.w, 10);
    for (int x = 4; x < 10; ++x)
        EXPECT_EQ(map.pixel(x, 5), 0x9999FFu);
    EXPECT_EQ(map.pixel(3, 5), 0u);
    EXPECT_TRUE(project::paintSegment(map, -50, -50, -40, -40, 5, 0xFF0000).isEmpty());
    EXPECT_EQ(map.pixel(0, 0), 0u);
    // Far-away end points do not overflow.
    project::paintSegment(map, -2000000000, 5, 2000000000, 5, 3, 0xFF0000);
    EXPECT_EQ(map.pixel(0, 5), 0xFF0000u);
}

class MapEditorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        base = Raster(40, 30);
        for (int x = 0; x < 40; ++x)
            base.setPixel(x, 0, paletteColors[9]);
        map = base;
        editor.reset(map);
    }
    void stroke(int color, int width, std::initializer_list<std::pair<int, int>> points) {
        auto it = points.begin();
        editor.beginStroke(color, width, it->first, it->second);
        for (++it; it != points.end(); ++it)
            editor.lineTo(map, it->first, it->second);
    }
    Raster replayed(const std::string& log) {
        Raster out = base;
        DrawHistory h;
        h.strokes = log;
        project::replayStrokes(h, out);
        return out;
    }

    Raster base, map;
    MapEditor editor;
};

TEST_F(MapEditorTest, LogsStrokesAsText) {
    stroke(12, 3, {{10, 20}, {11, 22}, {15, 25}});
    EXPECT_EQ(editor.strokes(), "* 12 3 10 20 11 22 15 25 ");
    stroke(0, 1, {{-3, 4}});
    EXPECT_EQ(editor.strokes(), "* 12 3 10 20 11 22 15 25 * 0 1 -3 4 ");
}

TEST_F(MapEditorTest, UndoRemovesStrokesOneByOne) {
    stroke(12, 3, {{2, 2}, {20, 10}});
    const Raster afterFirst = map;
    stroke(40, 7, {{5, 25}, {30, 5}, {38, 28}});
    EXPECT_NE(map, afterFirst);
    editor.undo(map);
    EXPECT_EQ(map, afterFirst);
    EXPECT_EQ(editor.strokes(), "* 12 3 2 2 20 10 ");
    editor.undo(map);
    EXPECT_EQ(map, base);
    EXPECT_EQ(editor.strokes(), "");
    editor.undo(map);
    EXPECT_EQ(map, base);
}

TEST_F(MapEditorTest, UndoAfterClearBringsTheRemainingStrokesBack) {
    stroke(12, 3, {{2, 2}, {20, 10}});
    const Raster afterFirst = map;
    stroke(40, 5, {{5, 25}, {30, 5}});
    editor.clear(map);
    EXPECT_EQ(map, Raster(40, 30));
    editor.undo(map);
    EXPECT_EQ(map, afterFirst);
}

TEST_F(MapEditorTest, StrokesPaintedAfterAClearStillUndoToTheReplay) {
    stroke(12, 3, {{2, 2}, {20, 10}});
    editor.clear(map);
    stroke(40, 5, {{5, 25}, {30, 5}});
    stroke(7, 2, {{0, 0}, {39, 29}});
    editor.undo(map);
    EXPECT_EQ(map, replayed(editor.strokes()));
}

// Many random strokes, erasing ones and ones past the edges among them: every undo must give
// exactly the map that replaying the remaining log onto the opened map gives.
TEST_F(MapEditorTest, UndoEqualsReplayOfTheRemainingLog) {
    std::mt19937 rng(11);
    for (int i = 0; i < 40; ++i) {
        const int color = int(rng() % 200);
        const int width = 1 + int(rng() % 9);
        editor.beginStroke(color, width, int(rng() % 60) - 10, int(rng() % 50) - 10);
        const int points = int(rng() % 5);
        for (int p = 0; p < points; ++p)
            editor.lineTo(map, int(rng() % 60) - 10, int(rng() % 50) - 10);
    }
    EXPECT_EQ(map, replayed(editor.strokes()));
    for (int i = 0; i < 41; ++i) {
        editor.undo(map);
        ASSERT_EQ(map, replayed(editor.strokes())) << i;
    }
    EXPECT_EQ(map, base);
    EXPECT_EQ(editor.replayedMap(), base);
}

namespace {

// A picture of soft diagonal bands, so the wand finds areas of several shapes.
Raster bandedPicture(int w, int h) {
    Raster pic(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int v = ((x + 2 * y) / 5) % 4 * 60 + (x * y) % 7;
            pic.setPixel(x, y, common::Rgb(v << 16 | (255 - v) << 8 | 80));
        }
    return pic;
}

} // namespace

TEST_F(MapEditorTest, RedoAppliesTheUndoneEntriesAgainInOrder) {
    const Raster pic = bandedPicture(40, 30);
    std::vector<Raster> states{map};
    std::vector<std::string> logs{""};
    auto keep = [&] {
        states.push_back(map);
        logs.push_back(editor.strokes());
    };
    stroke(12, 5, {{2, 2}, {30, 20}, {35, 3}});
    keep();
    editor.fill(map, 40, 1, 25);
    keep();
    editor.wand(map, pic, 150, 40, 20, 10);
    keep();
    editor.polygon(map, 0, {{5, 5}, {25, 8}, {10, 28}});
    keep();
    EXPECT_EQ(editor.strokes(),
              "* 12 5 2 2 30 20 35 3 F 40 1 25 W 150 40 20 10 P 0 3 5 5 25 8 10 28 ");
    for (int i = 3; i >= 0; --i) {
        editor.undo(map);
        ASSERT_EQ(map, states[std::size_t(i)]) << i;
        ASSERT_EQ(editor.strokes(), logs[std::size_t(i)]);
    }
    for (int i = 1; i <= 4; ++i) {
        ASSERT_TRUE(editor.canRedo());
        editor.redo(map);
        ASSERT_EQ(map, states[std::size_t(i)]) << i;
        ASSERT_EQ(editor.strokes(), logs[std::size_t(i)]);
        ASSERT_EQ(editor.replayedMap(), map);
    }
    EXPECT_FALSE(editor.canRedo());
    EXPECT_TRUE(editor.redo(map).isEmpty());
    EXPECT_EQ(map, states.back());
}

TEST_F(MapEditorTest, ANewOperationOrOpeningEmptiesTheRedoList) {
    stroke(12, 3, {{2, 2}, {20, 10}});
    editor.polygon(map, 40, {{0, 0}, {10, 0}, {0, 10}});
    editor.undo(map);
    editor.undo(map);
    ASSERT_TRUE(editor.canRedo());
    // A fill that changes nothing is no operation: the list stays.
    editor.fill(map, 9, 5, 0);
    EXPECT_TRUE(editor.canRedo());
    editor.fill(map, 150, 5, 5);
    EXPECT_FALSE(editor.canRedo());
    EXPECT_EQ(editor.strokes(), "F 150 5 5 ");

    editor.undo(map);
    ASSERT_TRUE(editor.canRedo());
    editor.beginStroke(3, 1, 0, 0); // a click with the brush is a stroke
    EXPECT_FALSE(editor.canRedo());

    editor.undo(map);
    editor.reset(map);
    EXPECT_FALSE(editor.canRedo());
}

TEST_F(MapEditorTest, UndoAndRedoAfterAClearShowTheReplayedMap) {
    stroke(12, 3, {{2, 2}, {20, 10}});
    editor.fill(map, 40, 5, 20);
    const Raster both = map;
    editor.undo(map);
    const Raster first = map;
    editor.clear(map);
    EXPECT_EQ(map, Raster(40, 30));
    EXPECT_TRUE(editor.canRedo()); // clearing is no operation of the log
    EXPECT_EQ(editor.redo(map), map.bounds());
    EXPECT_EQ(map, both);
    editor.clear(map);
    editor.undo(map);
    EXPECT_EQ(map, first);
}

// After a clear the fill works on what the user sees, while the log keeps its meaning.
TEST_F(MapEditorTest, AFillAfterAClearFillsTheShownMap) {
    stroke(12, 1, {{0, 10}, {39, 10}});
    editor.clear(map);
    editor.fill(map, 40, 5, 5);
    EXPECT_EQ(map.pixel(5, 20), paletteColors[40]); // the line is gone from the shown map
    editor.undo(map);
    editor.redo(map);
    EXPECT_EQ(map, replayed(editor.strokes()));
    EXPECT_NE(map.pixel(5, 20), paletteColors[40]); // replayed, the line stops the fill
}

// Random mixes of every operation with undos, redos and clears: whenever the shown map is the
// replayed one (always, except between a clear and the next undo or redo), it equals
// replayStrokes of the log on the map at opening; the log is the operations kept, in order.
TEST(MapEditorProperty, EveryMixEqualsTheReplayOfTheLog) {
    std::mt19937 rng(19);
    const Raster pic = bandedPicture(24, 18);
    for (int sequence = 0; sequence < 300; ++sequence) {
        Raster base(24, 18);
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 24; ++x)
                if ((x / 6 + y / 6 + sequence) % 3 == 0) base.setPixel(x, y, paletteColors[9]);
        Raster map = base;
        MapEditor editor;
        editor.reset(map);
        std::vector<std::string> kept, undone;
        bool cleared = false;
        auto coord = [&](int size) { return int(rng() % unsigned(size + 6)) - 3; };
        auto color = [&] { return rng() % 4 == 0 ? 0 : int(rng() % 200); };
        for (int step = 0; step < 14; ++step) {
            const std::string before = editor.strokes();
            const Raster shownBefore = map;
            common::PixelRect changed;
            const unsigned what = rng() % 9;
            bool undoOrRedo = false;
            if (what == 0) {
                editor.beginStroke(color(), 1 + int(rng() % 6), coord(24), coord(18));
                for (int p = int(rng() % 4); p > 0; --p)
                    editor.lineTo(map, coord(24), coord(18));
            } else if (what == 1) {
                changed = editor.fill(map, color(), coord(24), coord(18));
            } else if (what == 2) {
                changed = editor.wand(map, pic, color(), int(rng() % 100), coord(24), coord(18));
            } else if (what == 3) {
                std::vector<project::PixelPoint> corners(rng() % 7);
                for (auto& c : corners)
                    c = {coord(24), coord(18)};
                changed = editor.polygon(map, color(), corners);
            } else if (what <= 5) {
                changed = editor.undo(map);
                if (!kept.empty()) {
                    undone.push_back(kept.back());
                    kept.pop_back();
                }
                undoOrRedo = true;
            } else if (what <= 7) {
                changed = editor.redo(map);
                if (!undone.empty()) { // with nothing to redo, nothing happens
                    kept.push_back(undone.back());
                    undone.pop_back();
                    undoOrRedo = true;
                }
            } else {
                editor.clear(map);
                cleared = true;
            }
            if (what <= 3 && editor.strokes() != before) {
                ASSERT_EQ(editor.strokes().substr(0, before.size()), before);
                kept.push_back(editor.strokes().substr(before.size()));
                undone.clear();
            }
            if (undoOrRedo) cleared = false;
            // Every changed pixel lies in the returned rectangle, and in its row's stretch
            // when the editor names the rows.
            for (int y = 0; y < 18; ++y)
                for (int x = 0; x < 24; ++x) {
                    if (map.pixel(x, y) == shownBefore.pixel(x, y) || what == 0 || what == 8)
                        continue;
                    ASSERT_FALSE(changed.intersected({x, y, 1, 1}).isEmpty()) << sequence;
                    const auto& rows = editor.changedRows();
                    if (rows.empty()) continue;
                    ASSERT_TRUE(std::any_of(
                        rows.begin(), rows.end(),
                        [&](const auto& r) { return r.y == y && r.x <= x && x < r.x + r.length; }))
                        << "sequence " << sequence << " step " << step << " " << x << "," << y;
                }
            std::string log;
            for (const std::string& e : kept)
                log += e;
            ASSERT_EQ(editor.strokes(), log) << "sequence " << sequence << " step " << step;
            ASSERT_EQ(editor.canRedo(), !undone.empty());
            DrawHistory h;
            h.strokes = log;
            Raster want = base;
            project::replayStrokes(h, want, pic);
            ASSERT_EQ(editor.replayedMap(), want) << "sequence " << sequence << " step " << step;
            if (!cleared) {
                ASSERT_EQ(map, want) << "sequence " << sequence << " step " << step << "\n" << log;
            }
        }
    }
}

// Undo keeps only the old colours of the pixels an operation changed, run-length coded: a fill
// of a large area of one colour costs a handful of bytes per row, not the pixels.
TEST(MapEditorMemory, UndoDataIsTheRunsOfWhatChanged) {
    Raster map(400, 300);
    MapEditor editor;
    editor.reset(map);
    editor.fill(map, 12, 10, 10);
    EXPECT_LE(editor.lastEntryBytes(), 64u);
    editor.polygon(map, 40, {{0, 0}, {399, 0}, {0, 299}});
    EXPECT_LE(editor.lastEntryBytes(), 300u * 2 * 8 + 64);
    editor.undo(map);
    editor.undo(map);
    EXPECT_EQ(map, Raster(400, 300));
}
