/*
 * Drives the main editor window, TForm1, through its actions and through real mouse and key events
 * on the image area, checking menus, status bar, the settings file, saving and opening, painting,
 * undo, the colour views and failure handling. The MapEditorWindow fixture writes a 60x40 grey
 * picture and minimal templates into a temporary folder, opens the picture and keeps the image
 * area widget for the events; mapAt reads the project's colour map. MessageBoxCatcher records the
 * texts of message boxes shown while it lives and can answer them with a chosen button. One test
 * registers its windows in the global app::windows() registry and must reset it before leaving.
 */
#include "app/main_window.h"
#include "app/window_registry.h"
#include "editors/palette_window.h"
#include "project/image_area_widget.h"
#include "project/map_file.h"
#include "project/palette.h"
#include "support/test_files.h"
#include "support/widget_events.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using app::TForm1;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// Flattens a menu bar into one string per entry: "[Title]" for each menu, then each item as its
// text plus a space and its shortcut when it has one, or an em dash for a separator; Save gives
// "Сохранить Ctrl+S", Save as gives "Сохранить как".
QStringList menuEntries(QMenuBar* bar) {
    QStringList out;
    for (QAction* menu : bar->actions()) {
        out << "[" + menu->text() + "]";
        for (QAction* item : menu->menu()->actions())
            out << (item->isSeparator() ? QString("—")
                                        : item->text() + (item->shortcut().isEmpty()
                                                              ? QString()
                                                              : " " + item->shortcut().toString()));
    }
    return out;
}

} // namespace

TEST(MainWindow, StartsWithCaptionMenusAndStatusBar) {
    TempDir dir;
    TForm1 form(dir.path().string());
    EXPECT_EQ(form.windowTitle(), "Qiv Zarim Editor");
    EXPECT_EQ(form.size().width(), 861);
    EXPECT_EQ(menuEntries(form.menuBar()), (QStringList{"[Файл]",
                                                        "Открыть изображение Ctrl+O",
                                                        "—",
                                                        "Сохранить Ctrl+S",
                                                        "Сохранить как",
                                                        "Протестировать в браузере Ctrl+T",
                                                        "—",
                                                        "Выход",
                                                        "[Редактирование]",
                                                        "Отменить Ctrl+Z",
                                                        "Повторить Ctrl+Y",
                                                        "—",
                                                        "Очистить карту",
                                                        "[Инструменты]",
                                                        "Кисть B",
                                                        "Заливка F",
                                                        "Волшебная палочка W",
                                                        "Многоугольник P",
                                                        "[Режим просмотра]",
                                                        "Исходное изображение F5",
                                                        "Изображение + маска F6",
                                                        "Изображение + текущий цвет F7",
                                                        "—",
                                                        "Увеличить Ctrl++",
                                                        "Уменьшить Ctrl+-",
                                                        "По размеру окна Ctrl+0",
                                                        "Исходный размер Ctrl+1",
                                                        "[Параметры]",
                                                        "Настройки экспорта медиа файлов",
                                                        "Динамическая яркость",
                                                        "[Окна]",
                                                        "Палитра",
                                                        "Фоновая музыка",
                                                        "[Помощь]",
                                                        "Справка",
                                                        "—",
                                                        "О программе"}));
    // Zoom in carries two shortcuts so Ctrl+= also works; QAction::shortcut() returns only the
    // first, which is why the menu list above shows Ctrl++.
    EXPECT_EQ(form.Zoomin1->shortcuts(),
              (QList<QKeySequence>{QKeySequence("Ctrl++"), QKeySequence("Ctrl+=")}));
    // The image-plus-mask view is the one checked at start, not the plain source view.
    EXPECT_TRUE(form.Sourceandmask1->isChecked());
    EXPECT_FALSE(form.Source1->isChecked());
    // All four status panels exist and start empty.
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(form.statusPanel(i), nullptr);
        EXPECT_TRUE(form.statusPanel(i)->text().isEmpty());
    }
    // The first panel is given room for its coordinate text, while the last is exactly 30 wide.
    EXPECT_GE(form.statusPanel(0)->minimumWidth(), 200);
    EXPECT_EQ(form.statusPanel(3)->minimumWidth(), 30);
    EXPECT_EQ(form.project().brushSize, 3);
    EXPECT_EQ(form.project().currentColor, 0);
}

TEST(MainWindow, WritesTheSettingsFileWhenItGoes) {
    TempDir dir;
    const std::string ini = dir.file("Qiv_Zarim_Editor.ini");
    // VIDEO_BITRATE appears twice; the rewritten file shows the later value, 2M, is the one kept.
    writeFile(ini, "SOUND_CHANNELS=1\r\nVIDEO_BITRATE=1M\r\nVIDEO_BITRATE=2M\r\n");
    {
        auto form = std::make_unique<TForm1>(dir.path().string());
        EXPECT_EQ(form->settings().soundChannels, 1);
        form->settings().ffmpegPath = "/opt/ff";
        // Closing writes the settings; the block then destroys the window before the file is read.
        form->close();
    }
    // The rewritten file holds six keys in a fixed order, each once, with defaults such as
    // SOUND_BITRATE=128k filled in for keys the input lacked.
    EXPECT_EQ(readFile(ini), "FFMPEG=/opt/ff\r\nSOUND_REWRITE=0\r\nSOUND_CHANNELS=1\r\n"
                             "SOUND_BITRATE=128k\r\nVIDEO_REWRITE=0\r\nVIDEO_BITRATE=2M\r\n");
}

TEST(MainWindow, SavingWithoutAPictureSaysSo) {
    TempDir dir;
    TForm1 form(dir.path().string());
    testing_support::MessageBoxCatcher boxes;
    // With no picture open, each of Save1, Saveas1 and N13 shows the same message and writes
    // nothing.
    form.Save1->trigger();
    form.Saveas1->trigger();
    form.N13->trigger();
    EXPECT_EQ(boxes.texts,
              (QStringList{"Нечего сохранять!", "Нечего сохранять!", "Нечего сохранять!"}));
}

// The map editor through real mouse events on the image area.
class MapEditorWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        picture = dir.file("scene.png");
        ASSERT_TRUE(testing_support::writeFilledPicture(picture, 60, 40, QColor(200, 200, 200)));
        // The templates are needed for the saving tests, which publish a page beside the picture.
        testing_support::writeMinimalTemplates(dir.path().string());
        form = std::make_unique<TForm1>(dir.path().string());
        ASSERT_TRUE(form->openImage(picture));
        area = form->imageArea();
    }
    common::Rgb mapAt(int x, int y) { return form->project().colorMap.pixel(x, y); }

    TempDir dir;
    std::string picture;
    std::unique_ptr<TForm1> form;
    QWidget* area = nullptr;
};

TEST_F(MapEditorWindow, OpeningShowsSizeAndPathAndABlackMap) {
    EXPECT_EQ(form->windowTitle(), QString::fromStdString("Qiv Zarim Editor - " + picture));
    EXPECT_EQ(form->statusPanel(1)->text(), "Размеры изображения: 60x40");
    // A picture with no map file beside it gets an all-zero map of its own size.
    EXPECT_EQ(form->project().colorMap, common::Raster(60, 40));
    // At the starting zoom the image area is exactly the picture's size, so event coordinates are
    // picture pixels.
    EXPECT_EQ(area->size(), QSize(60, 40));
}

// The first stroke uses the default brush size 3, the second size 1, so the checks below can tell
// the widths apart.
TEST_F(MapEditorWindow, PaintsUndoesAndCopiesTheLog) {
    form->project().currentColor = 12;
    testing_support::drag(area, {{5, 5}, {20, 5}});
    form->project().currentColor = 40;
    form->project().brushSize = 1;
    testing_support::drag(area, {{5, 20}, {5, 30}});
    EXPECT_EQ(mapAt(12, 5), project::paletteColors[12]);
    EXPECT_EQ(mapAt(12, 6), project::paletteColors[12]); // width 3
    EXPECT_EQ(mapAt(5, 25), project::paletteColors[40]);
    EXPECT_EQ(mapAt(6, 25), 0u); // width 1
    // Panel 0 shows the last pointer position of the drag.
    EXPECT_EQ(form->statusPanel(0)->text(), "Текущие координаты: 5,30");

    // Undo takes back the colour-40 stroke and copies the remaining log to the clipboard; "* 12 3
    // 5 5 20 5 " carries colour 12, brush size 3 and the points (5,5) and (20,5).
    form->Undo1->trigger();
    EXPECT_EQ(mapAt(5, 25), 0u);
    EXPECT_EQ(mapAt(12, 5), project::paletteColors[12]);
    EXPECT_EQ(QApplication::clipboard()->text(), "* 12 3 5 5 20 5 ");
    form->Undo1->trigger();
    // With the log empty the map is back to all zeros.
    EXPECT_EQ(form->project().colorMap, common::Raster(60, 40));
}

TEST_F(MapEditorWindow, ClearThenUndoBringsTheEarlierStrokesBack) {
    form->project().currentColor = 7;
    testing_support::drag(area, {{5, 5}, {30, 5}});
    testing_support::drag(area, {{5, 15}, {30, 15}});
    // Clearing counts as an operation of its own, so the undo that follows has something to take
    // back.
    form->Clearmap1->trigger();
    EXPECT_EQ(form->project().colorMap, common::Raster(60, 40));
    // Undoing after the clear rebuilds the map from the log with its last entry taken back: the
    // first stroke at row 5 returns, the second at row 15 does not.
    form->Undo1->trigger();
    EXPECT_EQ(mapAt(20, 5), project::paletteColors[7]);
    EXPECT_EQ(mapAt(20, 15), 0u);
}

TEST_F(MapEditorWindow, DragPastTheEdgeIsClippedAndLogged) {
    form->project().currentColor = 3;
    // The drag ends at x 90 on a 60-wide map: painting stops at the last column, 59, but the log
    // keeps the raw point "90 10".
    testing_support::drag(area, {{50, 10}, {90, 10}});
    EXPECT_EQ(mapAt(59, 10), project::paletteColors[3]);
    EXPECT_NE(form->mapEditor().strokes().find("90 10 "), std::string::npos);
}

TEST_F(MapEditorWindow, RightClickPicksTheColourUnderThePointer) {
    form->project().currentColor = 150;
    testing_support::drag(area, {{10, 10}, {12, 10}});
    form->project().currentColor = 0;
    // A right press picks the map colour under the pointer; at the unpainted point (40,30) it
    // picks 0.
    testing_support::mousePress(area, {11, 10}, Qt::RightButton);
    EXPECT_EQ(form->project().currentColor, 150);
    testing_support::mousePress(area, {40, 30}, Qt::RightButton);
    EXPECT_EQ(form->project().currentColor, 0);
    // A move with no button down only updates panel 2 with the colour under the pointer.
    testing_support::mouseMove(area, {11, 10}, Qt::NoButton);
    EXPECT_EQ(form->statusPanel(2)->text(), "Цвет под курсором: 150");
}

TEST_F(MapEditorWindow, SavingAndReopeningBringsTheMapBack) {
    form->project().currentColor = 25;
    testing_support::drag(area, {{5, 5}, {40, 30}});
    const common::Raster painted = form->project().colorMap;
    {
        testing_support::MessageBoxCatcher boxes;
        form->Save1->trigger();
        ASSERT_FALSE(boxes.texts.isEmpty());
        EXPECT_EQ(boxes.texts.last(), "Данные сохранены!") << boxes.texts.join("\n").toStdString();
    }
    // Clearing after the save marks the project changed, so reopening asks whether to save.
    form->Clearmap1->trigger();
    {
        // Answering Discard drops the clear, so the reopened map must come from the saved map
        // file.
        testing_support::MessageBoxCatcher boxes(QMessageBox::Discard);
        ASSERT_TRUE(form->openImage(picture));
        EXPECT_EQ(boxes.texts, QStringList{"Сохранить изменения в «scene.png»?"});
    }
    EXPECT_EQ(form->project().colorMap, painted);
    // A reopened project starts with an empty log even though its map is painted.
    EXPECT_EQ(form->mapEditor().strokes(), "");
}

TEST_F(MapEditorWindow, AnUndecodablePictureKeepsTheOpenProject) {
    writeFile(dir.file("broken.jpg"), "not a picture");
    testing_support::MessageBoxCatcher boxes;
    // The failed open shows exactly one message and leaves the earlier picture, path and title in
    // place.
    EXPECT_FALSE(form->openImage(dir.file("broken.jpg")));
    EXPECT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(form->project().imagePath, picture);
    EXPECT_EQ(form->windowTitle(), QString::fromStdString("Qiv Zarim Editor - " + picture));
}

TEST_F(MapEditorWindow, AMapOfAnotherSizeIsFittedAndTheUserTold) {
    // The stored map is 30 wide and 50 tall against a 60x40 picture; after fitting, the overlap
    // stays at the top left, (29,39) keeps colour 9, and the extra width is zero, as (30,0) shows.
    common::Raster small(30, 50);
    small.fill(project::paletteColors[9]);
    ASSERT_TRUE(project::writeMapFile(dir.file("scene.map"), small).ok());
    testing_support::MessageBoxCatcher boxes;
    ASSERT_TRUE(form->openImage(picture));
    EXPECT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(form->project().colorMap.width(), 60);
    EXPECT_EQ(form->project().colorMap.height(), 40);
    EXPECT_EQ(mapAt(29, 39), project::paletteColors[9]);
    EXPECT_EQ(mapAt(30, 0), 0u);
}

TEST_F(MapEditorWindow, MovingBeforeAnyPictureChangesNothing) {
    TForm1 fresh(dir.path().string());
    // Before any picture is opened, pointer moves and view changes leave the status panel and the
    // display image empty.
    testing_support::mouseMove(fresh.imageArea(), {3, 3}, Qt::NoButton);
    EXPECT_TRUE(fresh.statusPanel(0)->text().isEmpty());
    fresh.Source1->trigger();
    EXPECT_TRUE(fresh.project().displayImage.isEmpty());
}

// The third view shows the current colour's strokes, and follows every change of that colour.
TEST_F(MapEditorWindow, TheCurrentColourViewFollowsTheColourChosenInThePalette) {
    // The palette window works on the same project as the main window.
    editors::TForm4 palette(form->project());
    // Both windows are put in the global registry so a palette selection can reach the main
    // window's view.
    app::windows().Form1 = form.get();
    app::windows().Form4 = &palette;
    // The destructor resets the registry when the test ends, also when an ASSERT returns early, so
    // later tests do not see windows that are gone.
    struct Forget {
        ~Forget() { app::windows() = app::Windows{}; }
    } forget;
    // A pixel counts as highlighted when the shown image differs from the source picture there.
    auto highlighted = [&](int x, int y) {
        return form->project().displayImage.pixel(x, y) != form->project().sourceImage.pixel(x, y);
    };

    form->Sourceandcurrentcolor1->trigger();
    palette.selectColorCell(12);
    testing_support::drag(area, {{5, 5}, {30, 5}});
    EXPECT_TRUE(highlighted(20, 5));

    // Choosing colour 5 rebuilds the view at once: the colour-12 stroke is no longer highlighted.
    palette.selectColorCell(5);
    EXPECT_FALSE(highlighted(20, 5));
    testing_support::drag(area, {{5, 25}, {30, 25}});
    EXPECT_TRUE(highlighted(20, 25));
    EXPECT_FALSE(highlighted(20, 5));

    // The right-button pick goes through the palette too.
    testing_support::mousePress(area, {20, 5}, Qt::RightButton);
    EXPECT_EQ(form->project().currentColor, 12);
    EXPECT_TRUE(highlighted(20, 5));
    EXPECT_FALSE(highlighted(20, 25));

    // The other views do not depend on the colour.
    form->Sourceandmask1->trigger();
    palette.selectColorCell(0);
    // In the mask view both strokes stay highlighted whatever colour the palette selects.
    EXPECT_TRUE(highlighted(20, 5));
    EXPECT_TRUE(highlighted(20, 25));
}

TEST_F(MapEditorWindow, TheCurrentColourViewFollowsARightButtonPickWithoutAPalette) {
    form->project().currentColor = 12;
    testing_support::drag(area, {{5, 5}, {30, 5}});
    form->project().currentColor = 5;
    testing_support::drag(area, {{5, 25}, {30, 25}});
    form->Sourceandcurrentcolor1->trigger();
    const common::Raster before = form->project().displayImage;
    // No palette is registered here, yet the pick still rebuilds the current-colour view: (20,5)
    // changes and (20,25) shows the source.
    testing_support::mousePress(area, {20, 5}, Qt::RightButton);
    EXPECT_NE(form->project().displayImage.pixel(20, 5), before.pixel(20, 5));
    EXPECT_EQ(form->project().displayImage.pixel(20, 25),
              form->project().sourceImage.pixel(20, 25));
}

TEST_F(MapEditorWindow, UndoWhileTheButtonIsDownEndsAndTakesBackTheStroke) {
    // The window is shown and made active so the Ctrl+Z key click reaches its shortcut.
    form->show();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->project().currentColor = 4;
    testing_support::drag(area, {{5, 5}, {20, 5}});
    form->project().currentColor = 9;
    // The press and move with the button down leave a colour-9 stroke in progress.
    testing_support::mousePress(area, {5, 20}, Qt::LeftButton);
    testing_support::mouseMove(area, {20, 20}, Qt::LeftButton);
    ASSERT_EQ(mapAt(12, 20), project::paletteColors[9]);

    // Ctrl+Z in the middle of the stroke ends it and takes it back, leaving the earlier colour-4
    // stroke.
    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(mapAt(12, 20), 0u);
    EXPECT_EQ(mapAt(12, 5), project::paletteColors[4]);
    // The drag goes on with the button still down: nothing is painted until the next press.
    testing_support::mouseMove(area, {20, 30}, Qt::LeftButton);
    testing_support::mouseRelease(area, {20, 30}, Qt::LeftButton);
    EXPECT_EQ(mapAt(20, 25), 0u);
    // Only the first stroke remains in the log, and the map equals the replay of that log.
    EXPECT_EQ(form->mapEditor().strokes(), "* 4 3 5 5 20 5 ");
    EXPECT_EQ(form->project().colorMap, form->mapEditor().replayedMap());

    // The next undo takes the first stroke back: every painted pixel was logged.
    form->Undo1->trigger();
    EXPECT_EQ(form->project().colorMap, common::Raster(60, 40));
}

TEST_F(MapEditorWindow, AnUnreadableMapIsKeptBesideThePictureOnSave) {
    // The length 28 is passed so the bytes after the embedded zero byte stay in the string.
    const std::string damaged = std::string("QZMAP\x07\x00 from a newer program", 28);
    writeFile(dir.file("scene.map"), damaged);
    testing_support::MessageBoxCatcher boxes;
    ASSERT_TRUE(form->openImage(picture));
    ASSERT_EQ(boxes.texts.size(), 1);
    // The message says where the file will go.
    EXPECT_TRUE(boxes.texts[0].contains(QString::fromStdString(dir.file("scene.map.unreadable"))))
        << boxes.texts[0].toStdString();
    // Opening shows a message naming where the file will go but leaves the file itself unchanged.
    EXPECT_EQ(readFile(dir.file("scene.map")), damaged);

    // Saving keeps the damaged file as scene.map.unreadable and writes a fresh map in its place.
    form->Save1->trigger();
    EXPECT_EQ(boxes.texts.last(), "Данные сохранены!") << boxes.texts.join("\n").toStdString();
    EXPECT_EQ(readFile(dir.file("scene.map.unreadable")), damaged);
    common::Raster saved;
    EXPECT_TRUE(project::readMapFile(dir.file("scene.map"), saved));
    // Nothing was painted, so the freshly written map reads back as all zeros.
    EXPECT_EQ(saved, common::Raster(60, 40));
}

TEST_F(MapEditorWindow, AFailingDiskOnSaveShowsTheErrorAndKeepsTheOldFiles) {
    testing_support::MessageBoxCatcher boxes;
    // A first good save puts a map file on disk to compare against.
    form->Save1->trigger();
    ASSERT_EQ(boxes.texts.last(), "Данные сохранены!");
    const std::string oldMap = readFile(dir.file("scene.map"));
    form->project().currentColor = 30;
    testing_support::drag(area, {{5, 5}, {50, 35}});
    boxes.texts.clear();
    {
        // The second save runs under FileSizeLimit(16), which ends with the block.
        testing_support::FileSizeLimit limit(16);
        form->Save1->trigger();
    }
    // The failed save shows one message naming the map file and leaves the earlier map on disk.
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains(QString::fromStdString(dir.file("scene.map"))))
        << boxes.texts[0].toStdString();
    EXPECT_EQ(readFile(dir.file("scene.map")), oldMap);
}
