/*
 * Tests the per-channel colour tolerance and the MapEditor's wand on small pictures written as
 * digits, with maps read and printed as text. Each case checks the map after the wand, the
 * operation it logs, and what happens outside the picture, with nothing to change, or with an
 * out-of-range tolerance.
 */
#include "project/map_editor.h"
#include "project/palette.h"
#include "project/tolerance_area.h"

#include "project/map_text.h"

#include <gtest/gtest.h>

using map_text::fromText;
using map_text::toText;

namespace {

// A picture written as digits: 0 grey 100, 1 grey 110, 2 grey 132, 3 grey 133, 4 grey 100
// with blue 133, 5 black.
common::Raster picture(const std::string& text) {
    const common::Rgb values[] = {0x646464, 0x6E6E6E, 0x848484, 0x858585, 0x646485, 0x000000};
    // Every row must have the same length and end with a newline: the width comes from the first
    // newline and the height from the number of newlines. For "05\n" that gives w = 2, h = 1.
    const int w = int(text.find('\n'));
    const int h = int(std::count(text.begin(), text.end(), '\n'));
    common::Raster r(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            r.setPixel(x, y, values[text[std::size_t(y) * (w + 1) + x] - '0']);
    return r;
}

} // namespace

TEST(Tolerance, EachComponentWithinTheLimit) {
    EXPECT_TRUE(project::withinTolerance(0x102030, 0x102030, 0));
    EXPECT_FALSE(project::withinTolerance(0x102030, 0x102031, 0));
    // 0x20 = 32 in every channel is within a limit of 32, but 0x21 = 33 in one channel (green
    // here, red as 0xFF − 0xDE below) is not.
    EXPECT_TRUE(project::withinTolerance(0x000000, 0x202020, 32));
    EXPECT_FALSE(project::withinTolerance(0x000000, 0x002100, 32));
    EXPECT_FALSE(project::withinTolerance(0xFF0000, 0xDE0000, 32));
    EXPECT_TRUE(project::withinTolerance(0x000000, 0xFFFFFF, 255));
}

// The magic wand: the 4-connected area of similar picture colours gets the current colour in
// the map, over whatever the map held.
TEST(WandTool, TakesTheConnectedPictureAreaWithinTheTolerance) {
    const common::Raster pic = picture("00120\n03400\n00050\n");
    const char* before = ".....\n.....\naa...\n";
    struct Case {
        int tolerance, color;
        const char* after;
    };
    // From (0,0), grey 100: at 0, only the 4-connected 0s count, cut off from the 0s at the right
    // by the 2 and the 4. At 32, grey 110 and grey 132 join, while grey 133, the blue 133 and
    // black stay out. At 255, everything joins.
    const Case cases[] = {
        {0, map_text::kB, "bb...\nb....\nbbb..\n"},
        {32, map_text::kB, "bbbbb\nb..bb\nbbb.b\n"},
        {255, map_text::kB, "bbbbb\nbbbbb\nbbbbb\n"},
        {32, 0, ".....\n.....\n.....\n"}, // colour 0 erases
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tolerance);
        common::Raster map = fromText(before);
        project::MapEditor editor;
        editor.reset(map);
        editor.wand(map, pic, c.color, c.tolerance, 0, 0);
        EXPECT_EQ("\n" + toText(map), std::string("\n") + c.after);
        // The wand is logged as colour, tolerance and the clicked point.
        EXPECT_EQ(editor.strokes(),
                  "W " + std::to_string(c.color) + " " + std::to_string(c.tolerance) + " 0 0 ");
    }
}

TEST(WandTool, OutsideThePictureOrWithoutChangeItLogsNothing) {
    const common::Raster pic = picture("01\n10\n");
    common::Raster map = fromText("b.\n..\n");
    project::MapEditor editor;
    editor.reset(map);
    // x = 2 lies outside a picture two pixels wide; at tolerance 0 the area at (0,0) is that one
    // pixel, already kB.
    EXPECT_TRUE(editor.wand(map, pic, map_text::kB, 32, 2, 0).isEmpty());
    EXPECT_TRUE(editor.wand(map, pic, map_text::kB, 0, 0, 0).isEmpty()); // already that colour
    EXPECT_EQ(editor.strokes(), "");
    EXPECT_EQ(toText(map), "b.\n..\n");
}

TEST(WandTool, ToleranceOutOfRangeIsClamped) {
    const common::Raster pic = picture("05\n");
    common::Raster map(2, 1);
    project::MapEditor editor;
    editor.reset(map);
    editor.wand(map, pic, map_text::kA, 900, 0, 0);
    // The tolerance of 900 is logged as 255, the top of the range. With 255 the black pixel joins
    // the grey one, so both become kA, which is logged as colour 12.
    EXPECT_EQ(editor.strokes(), "W 12 255 0 0 ");
    EXPECT_EQ(toText(map), "aa\n");
}
