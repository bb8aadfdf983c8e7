// Opening photos stored turned: the project is the upright picture, and maps painted before on
// the picture as stored are turned with it.
#include "project/map_file.h"
#include "project/orientation.h"
#include "project/palette.h"
#include "project/project_loader_qt.h"
#include "publish/publisher.h"
#include "support/exif_jpeg.h"
#include "support/test_files.h"
#include "support/widget_events.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// A photo stored 40 x 20: dark left half, light right half, so that every turn shows.
std::string storedPhoto(int orientation) {
    return testing_support::twoTonePhoto(40, 20, QColor(10, 10, 10), QColor(240, 240, 240),
                                         orientation);
}

class Reporter : public publish::PublishReporter {
  public:
    void info(const std::string& message) override { messages.push_back(message); }
    void error(const std::string& message) override { messages.push_back("error: " + message); }
    std::vector<std::string> messages;
};

// Publishes `state` with the smallest templates; the text of the script written.
std::string publishScript(project::ProjectState& state, const TempDir& dir) {
    testing_support::writeMinimalTemplates(dir.path().string());
    publish::PublishOptions options;
    options.templateDir = dir.file("template");
    options.effect.mm = "10";
    options.effect.nn = "10";
    Reporter reporter;
    EXPECT_TRUE(publish::publishProject(state, options, {}, reporter));
    return readFile(dir.file("zarm_photo.js"));
}

// The map of a 40 x 20 stored picture with colour 5 painted over its left 6 columns.
common::Raster mapOnTheStoredPicture(int width = 40, int height = 20) {
    common::Raster map(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 6; ++x)
            map.setPixel(x, y, project::paletteColors[5]);
    return map;
}

} // namespace

// Whatever the orientation, the project holds the picture as browsers show it: its size, the
// data block's size and the brightness grid are those of the upright picture.
TEST(OpeningTurnedPhotos, TheProjectAndThePageAreUpright) {
    for (int o = 1; o <= 8; ++o) {
        SCOPED_TRACE("orientation " + std::to_string(o));
        TempDir dir;
        writeFile(dir.file("photo.jpg"), storedPhoto(o));
        writeFile(dir.file("plain.jpg"), storedPhoto(1));
        project::ProjectState state, plain;
        ASSERT_TRUE(project::openProject(dir.file("plain.jpg"), plain).status.ok());
        const project::OpenOutcome opened = project::openProject(dir.file("photo.jpg"), state);
        ASSERT_TRUE(opened.status.ok());
        EXPECT_TRUE(opened.warnings.empty());
        const bool swapped = project::swapsSides(o);
        EXPECT_EQ(state.imageWidth, swapped ? 20 : 40);
        EXPECT_EQ(state.imageHeight, swapped ? 40 : 20);
        EXPECT_EQ(state.sourceImage, project::uprightRaster(plain.sourceImage, o));
        EXPECT_EQ(state.colorMap.width(), state.imageWidth);
        EXPECT_EQ(state.colorMap.height(), state.imageHeight);

        const std::string script = publishScript(state, dir);
        EXPECT_EQ(script.find(swapped ? "SRC_WIDTH=20; SRC_HEIGHT=40;\r\n"
                                      : "SRC_WIDTH=40; SRC_HEIGHT=20;\r\n"),
                  script.find("SRC_WIDTH"));
        EXPECT_NE(script.find(publish::BuildIntensities(state.sourceImage, 10, 10)),
                  std::string::npos);
        // The dark half lies where the upright picture has it: left (1, 4), right (2, 3),
        // top (5, 6) or bottom (7, 8).
        const common::Rgb darkProbe = o == 1 || o == 4   ? state.sourceImage.pixel(5, 10)
                                      : o == 2 || o == 3 ? state.sourceImage.pixel(35, 10)
                                      : o == 5 || o == 6 ? state.sourceImage.pixel(10, 5)
                                                         : state.sourceImage.pixel(10, 35);
        EXPECT_LT(darkProbe & 0xFF, 60u);
    }
}

TEST(OpeningTurnedPhotos, AMapPaintedOnTheSidewaysPictureIsTurnedOnceAndSavedUpright) {
    TempDir dir;
    writeFile(dir.file("photo.jpg"), storedPhoto(6));
    const common::Raster stored = mapOnTheStoredPicture();
    ASSERT_TRUE(project::writeMapFile(dir.file("photo.map"), stored).ok());

    project::ProjectState state;
    const project::OpenOutcome opened = project::openProject(dir.file("photo.jpg"), state);
    ASSERT_TRUE(opened.status.ok());
    ASSERT_EQ(opened.warnings.size(), 1u);
    EXPECT_NE(opened.warnings[0].find("повёрнута"), std::string::npos);
    EXPECT_EQ(state.colorMap, project::uprightRaster(stored, 6));
    // The stripe at the stored picture's left is the upright picture's top, over the dark half.
    EXPECT_EQ(state.colorMap.pixel(10, 2), project::paletteColors[5]);
    EXPECT_EQ(state.colorMap.pixel(10, 30), 0u);

    const std::string script = publishScript(state, dir);
    EXPECT_NE(script.find("C[0]=\"05072323\";"), std::string::npos); // 7 samples of colour 5
    EXPECT_NE(script.find("C[2]=\"00072323\";"), std::string::npos);
    common::Raster saved;
    ASSERT_TRUE(project::readMapFile(dir.file("photo.map"), saved).ok());
    EXPECT_EQ(saved, state.colorMap);

    project::ProjectState again;
    const project::OpenOutcome reopened = project::openProject(dir.file("photo.jpg"), again);
    EXPECT_TRUE(reopened.warnings.empty());
    EXPECT_EQ(again.colorMap, state.colorMap);
}

// Maps that fit the upright picture, or whose turn cannot be told from their size, stay as
// they are; a map of the swapped size on a photo that is not turned is fitted as any other.
TEST(OpeningTurnedPhotos, MapsThatCannotBeTurnedStayAsTheyAre) {
    struct Case {
        const char* name;
        int orientation;
        int pictureWidth, pictureHeight; // stored
        int mapWidth, mapHeight;
        bool fitted; // cropped or padded, with the usual message
    };
    const Case cases[] = {
        {"already upright", 6, 40, 20, 20, 40, false},
        {"half turn keeps the size", 3, 40, 20, 40, 20, false},
        {"mirrored keeps the size", 2, 40, 20, 40, 20, false},
        {"square picture", 8, 20, 20, 20, 20, false},
        {"not turned at all", 1, 40, 20, 20, 40, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        QImage image(c.pictureWidth, c.pictureHeight, QImage::Format_RGB888);
        image.fill(Qt::gray);
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(image.save(&buffer, "JPEG"));
        writeFile(dir.file("photo.jpg"),
                  testing_support::withExifOrientation(out.toStdString(), c.orientation));
        const common::Raster map = mapOnTheStoredPicture(c.mapWidth, c.mapHeight);
        ASSERT_TRUE(project::writeMapFile(dir.file("photo.map"), map).ok());
        project::ProjectState state;
        const project::OpenOutcome opened = project::openProject(dir.file("photo.jpg"), state);
        ASSERT_TRUE(opened.status.ok());
        if (c.fitted) {
            ASSERT_EQ(opened.warnings.size(), 1u);
            EXPECT_NE(opened.warnings[0].find("не совпадают"), std::string::npos);
            EXPECT_EQ(state.colorMap,
                      project::fitMapToPicture(map, state.imageWidth, state.imageHeight));
        } else {
            EXPECT_TRUE(opened.warnings.empty());
            EXPECT_EQ(state.colorMap, map);
        }
    }
}
