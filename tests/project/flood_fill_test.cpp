/*
 * Tests MapEditor::fill on maps written as text. A fill repaints the 4-connected area of the
 * clicked pixel's colour, logs one "F color x y " entry and returns a rectangle that covers every
 * changed pixel. A click that changes nothing leaves both the map and the log unchanged.
 * sameColorArea must cover each pixel of an area exactly once. Each case makes a new editor and
 * resets it on the map before filling.
 */
#include "project/flood_fill.h"
#include "project/map_editor.h"
#include "project/palette.h"

#include "project/map_text.h"

#include <gtest/gtest.h>

using map_text::fromText;
using map_text::toText;

// The fill tool on tiny maps: what it paints and what it logs.
TEST(FillTool, PaintsTheFourConnectedAreaOfTheClickedColour) {
    struct Case {
        const char* name;
        const char* before;
        int x, y, color;
        const char* after;
    };
    // The area is the clicked colour, black in the ring cases, so a gap lets the fill escape.
    // Diagonal neighbours do not join an area, which the two diagonal cases show from both sides.
    const Case cases[] = {
        {"a closed ring fills inside only", "......\n.aaaa.\n.a..a.\n.a..a.\n.aaaa.\n......\n", 2,
         2, map_text::kB, "......\n.aaaa.\n.abba.\n.abba.\n.aaaa.\n......\n"},
        {"a ring with a one-pixel gap leaks", "......\n.aaaa.\n.a..a.\n.a....\n.aaaa.\n......\n", 2,
         2, map_text::kB, "bbbbbb\nbaaaab\nbabbab\nbabbbb\nbaaaab\nbbbbbb\n"},
        {"a one-pixel diagonal line stops it", "...a\n..a.\n.a..\na...\n", 0, 0, map_text::kC,
         "ccca\ncca.\nca..\na...\n"},
        {"the other side of the diagonal", "...a\n..a.\n.a..\na...\n", 3, 3, map_text::kC,
         "...a\n..ac\n.acc\naccc\n"},
        {"the ring itself", ".....\n.aaa.\n.a.a.\n.aaa.\n.....\n", 1, 1, map_text::kB,
         ".....\n.bbb.\n.b.b.\n.bbb.\n.....\n"},
        {"colour 0 erases", "aab\naab\nbbb\n", 0, 0, 0, "..b\n..b\nbbb\n"},
        {"a one-pixel picture", "a\n", 0, 0, map_text::kB, "b\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        common::Raster map = fromText(c.before);
        project::MapEditor editor;
        editor.reset(map);
        const common::PixelRect changed = editor.fill(map, c.color, c.x, c.y);
        // The leading newline lines up the first row in failure messages.
        EXPECT_EQ("\n" + toText(map), std::string("\n") + c.after);
        // The log records the requested colour index rather than the pixel value, followed by a
        // trailing space.
        EXPECT_EQ(editor.strokes(), "F " + std::to_string(c.color) + " " + std::to_string(c.x) +
                                        " " + std::to_string(c.y) + " ");
        // The reported rectangle holds every changed pixel.
        const common::Raster before = fromText(c.before);
        for (int y = 0; y < map.height(); ++y)
            for (int x = 0; x < map.width(); ++x)
                if (map.pixel(x, y) != before.pixel(x, y)) {
                    // Only containment is checked, so the rectangle may be larger than the change.
                    EXPECT_FALSE(changed.intersected({x, y, 1, 1}).isEmpty()) << x << "," << y;
                }
    }
}

TEST(FillTool, AClickThatChangesNothingLogsNothing) {
    const common::Raster original = fromText("aab\n.ab\n");
    struct Case {
        const char* name;
        int x, y, color;
    };
    const Case cases[] = {
        {"on the current colour", 0, 0, map_text::kA},
        {"black with colour 0", 0, 1, 0},
        {"left of the map", -1, 0, map_text::kB},
        {"below the map", 1, 2, map_text::kB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        common::Raster map = original;
        project::MapEditor editor;
        editor.reset(map);
        // A redo with nothing undone runs first, and the log must still come out empty.
        editor.redo(map);
        EXPECT_TRUE(editor.fill(map, c.color, c.x, c.y).isEmpty());
        EXPECT_EQ(map, original);
        EXPECT_EQ(editor.strokes(), "");
    }
}

TEST(FillTool, AreaSpansCoverEachPixelOnce) {
    // A comb: many spans per row, reached from above and below.
    const common::Raster map = fromText("a.a.a.a\na.a.a.a\naaaaaaa\na.a.a.a\n");
    const project::SpanList spans = project::sameColorArea(map, 0, 0);
    std::size_t pixels = 0;
    std::vector<int> seen(std::size_t(map.width() * map.height()));
    for (const project::PixelSpan& s : spans)
        for (int x = s.x; x < s.x + s.length; ++x) {
            ++pixels;
            ++seen[std::size_t(s.y * map.width() + x)];
        }
    // Rows hold 4, 4, 7 and 4 pixels of colour a, all joined through the third row: 19 in total.
    EXPECT_EQ(pixels, 19u);
    EXPECT_EQ(*std::max_element(seen.begin(), seen.end()), 1);
}
