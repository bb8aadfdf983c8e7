// The libraries' window-free rules: listings, grid geometry, fitting and status texts.
#include "library/library_geometry.h"

#include "support/comma_locale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>

namespace {

using namespace library;

TEST(LibraryListing, SplitsPathsAndNamesThem) {
    EXPECT_EQ(listedPaths("/a/x.ogg\r\n/a/y z.mp3\r\n"),
              (std::vector<std::string>{"/a/x.ogg", "/a/y z.mp3"}));
    EXPECT_TRUE(listedPaths("").empty());
    EXPECT_EQ(visibleNameOf("/a/b/x.ogg", "/a/b"), "x.ogg");
    EXPECT_EQ(visibleNameOf("//x.ogg", "/"), "x.ogg");
    EXPECT_EQ(libraryCaption("/home/u/sounds", 12), "sounds (12)");
    EXPECT_EQ(libraryCaption("/tmp/e", 0), "e (0)");
}

TEST(PictureGrid, HasAtLeastOneColumnAndOneRow) {
    struct Case {
        int width, entries, columns, rows;
    };
    for (const Case& c : {Case{952 - 185, 10, 6, 2}, Case{100, 3, 1, 3}, Case{0, 0, 1, 1},
                          Case{240, 0, 2, 1}, Case{240, 5, 2, 3}, Case{239, 4, 1, 4}}) {
        EXPECT_EQ(gridColumns(c.width), c.columns) << c.width;
        EXPECT_EQ(gridRows(c.entries, gridColumns(c.width)), c.rows) << c.width;
    }
}

TEST(PictureGrid, ThumbnailsFitTheSquareAndStandCentred) {
    struct Case {
        int w, h;
        ThumbnailPlace place;
    };
    const Case cases[] = {
        {1600, 1200, {0, 15, 120, 90}}, // landscape: full width, 15 pixels down
        {600, 800, {15, 0, 90, 120}},   // portrait: full height, 15 pixels right
        {300, 300, {0, 0, 120, 120}},   // square fills the square
        {7, 3, {0, 34, 120, 51}},       // small pictures are enlarged
        {100, 1, {0, 59, 120, 1}},      // 1 pixel high
        {1, 121, {60, 0, 0, 120}},      // beyond 120 times: a side of 0, nothing drawn
        {1, 1, {0, 0, 120, 120}},       // one pixel fills the square
        {120, 1, {0, 59, 120, 1}},      // exactly 120 times: one pixel, 59.5 down truncated
        {2147483647, 2147483646, {0, 0, 120, 119}}, // the largest sizes do not overflow
        {2147483646, 2147483647, {0, 0, 119, 120}},
    };
    for (const Case& c : cases) {
        const ThumbnailPlace p = thumbnailPlace(c.w, c.h);
        EXPECT_EQ(std::tie(p.x, p.y, p.width, p.height),
                  std::tie(c.place.x, c.place.y, c.place.width, c.place.height))
            << c.w << "x" << c.h;
    }
    EXPECT_EQ(captionOffset(50), 30);
    EXPECT_EQ(captionOffset(51), 29); // 29.5 truncated
    EXPECT_EQ(captionOffset(1), 54);
    EXPECT_EQ(captionOffset(0), 55);
    EXPECT_EQ(captionOffset(109), 0);
    EXPECT_EQ(captionOffset(110), 0);
    EXPECT_EQ(captionOffset(300), 0);
}

TEST(PicturePreview, FitsIntoTheRectangleWithItsProportions) {
    struct Case {
        int w, h, W, H, width, height;
    };
    const Case cases[] = {
        {800, 600, 200, 100, 133, 100},
        {400, 100, 200, 100, 200, 50},
        {100, 100, 10, 1000, 10, 10},
        {3, 1000, 1000, 10, 0, 10},
        {800, 400, 200, 100, 200, 100},   // exactly the rectangle's height
        {2, 1, 11, 1000, 11, 5},          // 5.5 is truncated, not rounded
        {2, 3, 10, 14, 9, 14},            // 15 is too high; 9.33 wide
        {3, 27, 13, 1000, 13, 117},       // exactly 117, however 13 / 3 is stored
        {27, 3, 1000, 13, 117, 13},       // and the other way round
        {1, 1, 1000, 1000, 1000, 1000},   // one pixel
        {100000, 1, 1000, 1000, 1000, 0}, // a side of 0
        {1, 100000, 1000, 1000, 0, 1000},
        {2147483647, 2147483646, 1000, 1000, 1000, 999}, // the largest sizes do not overflow
    };
    for (const Case& c : cases) {
        const FittedSize s = fitIntoRectangle(c.w, c.h, c.W, c.H);
        EXPECT_EQ(s.width, c.width) << c.w << "x" << c.h;
        EXPECT_EQ(s.height, c.height) << c.w << "x" << c.h;
    }
}

TEST(PictureSizeBox, BecomesAWholeNumberFrom10To1000) {
    struct Case {
        const char* text;
        int value;
    };
    for (const Case& c :
         {Case{"5", 10}, Case{"5000", 1000}, Case{"abc", 100}, Case{"", 100}, Case{"250", 250},
          Case{" 42", 42}, Case{"-3", 10}, Case{"12a", 100}, Case{"1.5", 100},
          Case{"99999999999", 100}, Case{"+20", 20}, Case{"9", 10}, Case{"10", 10},
          Case{"1000", 1000}, Case{"1001", 1000}, Case{"2147483647", 1000}, Case{"-2147483648", 10},
          Case{"2147483648", 100}})
        EXPECT_EQ(sizeBoxValue(c.text), c.value) << c.text;
}

TEST(PictureStatus, ResolutionAndPaddedRatio) {
    EXPECT_EQ(resolutionText(800, 600), "Разрешение: 800x600");
    EXPECT_EQ(ratioText(4, 3), "Отношение:   1.3");
    EXPECT_EQ(ratioText(5, 5), "Отношение:     1");
    EXPECT_EQ(ratioText(1600, 100), "Отношение:    16");
    EXPECT_EQ(ratioText(1, 1000), "Отношение: 0.001");
}

// The C library writes the system's decimal separator; the status text and the volume written
// into the attribute cell keep ".". The locale is made for the test, so this always runs.
TEST(LibraryTexts, ADecimalCommaLocaleChangesNothing) {
    const testing_support::ScopedCommaLocale comma;
    ASSERT_TRUE(comma.active()) << comma.error();
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5") << "the locale really writes a comma";
    EXPECT_EQ(ratioText(4, 3), "Отношение:   1.3");
    EXPECT_EQ(ratioText(1, 1000), "Отношение: 0.001");
    EXPECT_EQ(sliderVolumeText(57), "0.57");
    EXPECT_EQ(sliderVolumeText(7), "0.07");
}

TEST(SoundChoice, SliderPositionBecomesAVolumeText) {
    struct Case {
        int position;
        const char* text;
    };
    for (const Case& c : {Case{57, "0.57"}, Case{100, "1"}, Case{0, "0"}, Case{7, "0.07"},
                          Case{29, "0.29"}, Case{50, "0.5"}})
        EXPECT_EQ(sliderVolumeText(c.position), c.text) << c.position;
    // Every position is its hundredths in the shortest form: 0.29, never 0.29000000000000004.
    for (int position = 0; position <= 100; ++position) {
        std::string expected = position == 100 ? "1" : "0";
        if (position % 100 != 0) {
            expected += "." + std::to_string(position / 10);
            if (position % 10 != 0) expected += std::to_string(position % 10);
        }
        EXPECT_EQ(sliderVolumeText(position), expected) << position;
    }
}

} // namespace
