/*
 * Checks the polygon tool of MapEditor and the polygonSpans and fillSpans pair it relies on.
 * Expected maps are written as text through map_text, so each case reads as the filled picture.
 * The tests cover fills inside and on the outline, the even-odd rule for self-crossing outlines,
 * clipping far outside the map, the stroke log, and erasing with colour 0. A brute-force check of
 * every pixel centre against random outlines, plus a check that spans come sorted and apart, pin
 * down the span list itself.
 */
#include "project/map_editor.h"
#include "project/polygon_fill.h"

#include "project/map_text.h"

#include <gtest/gtest.h>

#include <random>

using map_text::toText;
using project::PixelPoint;

// The polygon tool: pixels whose centres lie inside the outline through the corners' centres,
// or on it; the even-odd rule where the outline crosses itself; clipped to the map.
TEST(PolygonTool, FillsThePixelsInsideTheOutline) {
    struct Case {
        const char* name;
        std::vector<PixelPoint> corners;
        int width, height;
        const char* after;
    };
    // Triangle traced on row 1: the edges from (0, 0) to (3, 3) and from (6, 0) to (3, 3) pass x =
    // 1 and x = 5 at that row, so pixels 1..5 are filled. The ±2e9 case checks that coordinates
    // near the int limits still fill the whole map.
    const Case cases[] = {
        {"a rectangle includes its outline",
         {{1, 1}, {4, 1}, {4, 3}, {1, 3}},
         6,
         5,
         "......\n.aaaa.\n.aaaa.\n.aaaa.\n......\n"},
        {"a triangle", {{0, 0}, {6, 0}, {3, 3}}, 7, 4, "aaaaaaa\n.aaaaa.\n..aaa..\n...a...\n"},
        {"a concave U",
         {{0, 0}, {1, 0}, {1, 3}, {4, 3}, {4, 0}, {5, 0}, {5, 4}, {0, 4}},
         6,
         5,
         "aa..aa\naa..aa\naa..aa\naaaaaa\naaaaaa\n"},
        {"a bow tie crossing itself",
         {{0, 0}, {6, 4}, {6, 0}, {0, 4}},
         7,
         5,
         "a.....a\naa...aa\naaaaaaa\naa...aa\na.....a\n"},
        {"a star keeps its centre empty (even-odd)",
         {{4, 0}, {6, 8}, {0, 3}, {8, 3}, {2, 8}},
         9,
         9,
         "....a....\n....a....\n....a....\naaaaaaaaa\n..aa.aa..\n.........\n...a.a...\n"
         "...a.a...\n..a...a..\n"},
        {"corners outside the picture are clipped",
         {{-10, -10}, {20, -10}, {20, 2}, {-10, 2}},
         4,
         4,
         "aaaa\naaaa\naaaa\n....\n"},
        {"far outside on every side covers all",
         {{-2000000000, -2000000000},
          {2000000000, -2000000000},
          {2000000000, 2000000000},
          {-2000000000, 2000000000}},
         3,
         2,
         "aaa\naaa\n"},
        {"two corners fill nothing", {{0, 0}, {3, 3}}, 4, 4, "....\n....\n....\n....\n"},
        {"a line of three corners is its own outline",
         {{0, 1}, {2, 1}, {4, 1}},
         5,
         3,
         ".....\naaaaa\n.....\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        common::Raster map(c.width, c.height);
        project::MapEditor editor;
        // The editor is reset on the map before drawing, so the polygon call has a starting map to
        // compare with.
        editor.reset(map);
        editor.polygon(map, map_text::kA, c.corners);
        // Both strings begin with a newline so that, in a failure message, each map starts on its
        // own line and the rows line up.
        EXPECT_EQ("\n" + toText(map), std::string("\n") + c.after);
    }
}

TEST(PolygonTool, LogsItsCornersAndErasesWithColourZero) {
    common::Raster map(5, 5);
    map.fill(project::paletteColors[map_text::kB]);
    project::MapEditor editor;
    editor.reset(map);
    editor.polygon(map, 0, {{-1, -1}, {2, -1}, {2, 2}});
    // The log keeps colour, corner count and the corners as given, unclipped.
    EXPECT_EQ(editor.strokes(), "P 0 3 -1 -1 2 -1 2 2 ");
    // The erased triangle follows the diagonal x = y from (-1, -1): row 0 clears x 0..2, row 1
    // clears x 1..2, and row 2 clears x 2.
    EXPECT_EQ(toText(map), "...bb\nb..bb\nbb.bb\nbbbbb\nbbbbb\n");
    // Fewer than three corners, or a polygon over nothing new: no entry.
    editor.polygon(map, 0, {{0, 0}, {4, 4}});
    // These three corners lie where pixels are already 0, so nothing changes and no log entry is
    // added.
    editor.polygon(map, 0, {{0, 0}, {1, 0}, {1, 1}});
    EXPECT_EQ(editor.strokes(), "P 0 3 -1 -1 2 -1 2 2 ");
}

// Against a plain point-in-polygon test of every pixel centre, on random small outlines.
TEST(PolygonSpans, AgreeWithATestOfEachPixelCentre) {
    std::mt19937 rng(5);
    auto inside = [](const std::vector<PixelPoint>& c, long long px, long long py) {
        bool odd = false;
        for (std::size_t i = 0; i < c.size(); ++i) {
            const PixelPoint a = c[i], b = c[(i + 1) % c.size()];
            const long long cross = (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
            // A zero cross product inside the edge's bounding box puts the centre on the outline,
            // which counts as inside.
            if (cross == 0 && std::min(a.x, b.x) <= px && px <= std::max(a.x, b.x) &&
                std::min(a.y, b.y) <= py && py <= std::max(a.y, b.y))
                return true; // on the outline
            // The half-open test counts a vertex lying on the row only once, for the edge running
            // above it.
            if ((a.y > py) != (b.y > py)) {
                // x of the edge at py compared with px, without division
                const long long lhs = (px - a.x) * (b.y - a.y), rhs = (b.x - a.x) * (py - a.y);
                // The comparison flips when b.y < a.y because both sides were multiplied by a
                // negative b.y - a.y. It counts edges to the right of the centre.
                if ((b.y > a.y) ? lhs < rhs : lhs > rhs) odd = !odd;
            }
        }
        return odd;
    };
    for (int round = 0; round < 300; ++round) {
        // Between 3 and 8 corners, with coordinates from -3 to 12, so some fall outside the 10 ×
        // 10 clip.
        std::vector<PixelPoint> corners(3 + rng() % 6);
        for (PixelPoint& p : corners)
            p = {int(rng() % 16) - 3, int(rng() % 16) - 3};
        // The clip given is the 10 × 10 map, and covered pixels are filled with 1 against the
        // raster's 0.
        const project::SpanList spans = project::polygonSpans(corners, {0, 0, 10, 10});
        common::Raster got(10, 10);
        project::fillSpans(got, spans, 1);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                ASSERT_EQ(got.pixel(x, y) == 1, inside(corners, x, y))
                    << "round " << round << " pixel " << x << "," << y;
    }
}

TEST(PolygonSpans, SortedAndWithoutOverlaps) {
    // A self-crossing outline whose edges meet on many rows.
    const std::vector<PixelPoint> corners = {{0, 0},  {30, 20}, {30, 0},
                                             {0, 20}, {15, -5}, {15, 25}};
    // Corners at y = -5 and y = 25 reach beyond the clip, so clipping is exercised too.
    const project::SpanList spans = project::polygonSpans(corners, {0, 0, 31, 21});
    ASSERT_FALSE(spans.empty());
    for (std::size_t i = 1; i < spans.size(); ++i) {
        const auto& a = spans[i - 1];
        const auto& b = spans[i];
        // The strict < requires a gap of at least one pixel between spans on a row, so spans that
        // touch must already have been merged.
        EXPECT_TRUE(a.y < b.y || (a.y == b.y && a.x + a.length < b.x)) << i;
    }
}
