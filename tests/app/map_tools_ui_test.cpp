// The map editor's tools in the main window, through real mouse and key events.
#include "app/main_window.h"
#include "project/image_area_widget.h"
#include "project/map_editor.h"
#include "project/palette.h"
#include "support/test_files.h"
#include "support/widget_events.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>

using app::TForm1;
using project::paletteColors;
using testing_support::TempDir;

namespace {

// Press then release at the same point, left button unless told otherwise.
void click(QWidget* w, QPoint p, Qt::MouseButton button = Qt::LeftButton) {
    testing_support::mousePress(w, p, button);
    testing_support::mouseRelease(w, p, button);
}

// Press, release, double click, release, as the system delivers a double click.
void doubleClick(QWidget* w, QPoint p) {
    click(w, p);
    // The global position comes from the widget's own mapping so the event agrees with the local
    // point.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(p), QPointF(w->mapToGlobal(p)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &dbl);
    testing_support::mouseRelease(w, p, Qt::LeftButton);
}

} // namespace

// The 40x30 picture's two grey halves give the wand a 40-level step at x 20. The window is shown
// and made active so key clicks reach the tool and undo shortcuts, and each test starts painting
// in colour 12.
class MapToolsWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        // Left half grey 100, right half grey 140: two areas for the magic wand.
        QImage image(40, 30, QImage::Format_RGB888);
        image.fill(QColor(100, 100, 100));
        for (int y = 0; y < 30; ++y)
            for (int x = 20; x < 40; ++x)
                image.setPixelColor(x, y, QColor(140, 140, 140));
        picture = dir.file("scene.png");
        ASSERT_TRUE(image.save(QString::fromStdString(picture)));
        form = std::make_unique<TForm1>(dir.path().string());
        ASSERT_TRUE(form->openImage(picture));
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        area = form->imageArea();
        form->project().currentColor = 12;
    }
    // Undo copies the log to the clipboard, so it is cleared to keep one test's log out of the
    // next.
    void TearDown() override { QApplication::clipboard()->clear(); }

    common::Rgb mapAt(int x, int y) { return form->project().colorMap.pixel(x, y); }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(area, Qt::Key(k), mods);
    }
    // The number of map pixels of palette colour `index`.
    int count(int index) {
        int n = 0;
        const common::Raster& m = form->project().colorMap;
        for (int y = 0; y < m.height(); ++y)
            for (int x = 0; x < m.width(); ++x)
                n += m.pixel(x, y) == paletteColors[index];
        return n;
    }
    // The log records each operation as a letter or "*" followed by its colour and arguments.
    const std::string& log() { return form->mapEditor().strokes(); }

    TempDir dir;
    std::string picture;
    std::unique_ptr<TForm1> form;
    project::ImageArea* area = nullptr;
};

TEST_F(MapToolsWindow, ToolBarAndMenuChooseExactlyOneTool) {
    const QList<QAction*> tools = {form->Brush1, form->Fill1, form->Wand1, form->Polygon1};
    EXPECT_TRUE(form->Brush1->isChecked());
    // The brush starts chosen with an arrow cursor; each other tool shows a cross.
    EXPECT_EQ(area->cursor().shape(), Qt::ArrowCursor);
    for (QAction* a : tools) {
        EXPECT_FALSE(a->icon().isNull());
        auto* button = qobject_cast<QToolButton*>(form->ToolBar1->widgetForAction(a));
        ASSERT_NE(button, nullptr) << a->text().toStdString();
        EXPECT_TRUE(button->isCheckable());
        // Tooltips pair text and key, so the fill tool reads "Заливка (F)".
        EXPECT_EQ(a->toolTip(), a->text() + " (" + a->shortcut().toString() + ")");
    }
    // The tolerance box allows 0 to 255 and starts at 32.
    EXPECT_EQ(form->SpinEdit1->minimum(), 0);
    EXPECT_EQ(form->SpinEdit1->maximum(), 255);
    EXPECT_EQ(form->SpinEdit1->value(), 32);

    // Each key must choose its tool and leave exactly one of the four actions checked.
    const struct {
        int key;
        QAction* checked;
        project::Tool tool;
    } presses[] = {{Qt::Key_F, form->Fill1, project::Tool::Fill},
                   {Qt::Key_W, form->Wand1, project::Tool::Wand},
                   {Qt::Key_P, form->Polygon1, project::Tool::Polygon},
                   {Qt::Key_B, form->Brush1, project::Tool::Brush}};
    for (const auto& p : presses) {
        key(p.key);
        EXPECT_EQ(form->tools().tool(), p.tool);
        for (QAction* a : tools)
            EXPECT_EQ(a->isChecked(), a == p.checked) << a->text().toStdString();
        EXPECT_EQ(area->cursor().shape(),
                  p.tool == project::Tool::Brush ? Qt::ArrowCursor : Qt::CrossCursor);
    }
    // A click on the tool bar's button chooses too.
    QTest::mouseClick(form->ToolBar1->widgetForAction(form->Wand1), Qt::LeftButton);
    EXPECT_EQ(form->tools().tool(), project::Tool::Wand);
}

TEST_F(MapToolsWindow, FillFillsTheInsideOfABrushOutline) {
    form->project().brushSize = 1;
    // A square outline of width 1 from 5 to 15 on both axes leaves an inside from 6 to 14, 9 by 9
    // = 81 pixels.
    testing_support::drag(area, {{5, 5}, {15, 5}, {15, 15}, {5, 15}, {5, 5}});
    key(Qt::Key_F);
    form->project().currentColor = 40;
    click(area, {10, 10});
    EXPECT_EQ(mapAt(10, 10), paletteColors[40]);
    EXPECT_EQ(count(40), 9 * 9);
    EXPECT_EQ(mapAt(5, 10), paletteColors[12]);
    EXPECT_EQ(mapAt(20, 20), 0u);
    // A fill is logged as "F", colour, then the clicked point.
    EXPECT_EQ(log().substr(log().rfind("F ")), "F 40 10 10 ");
    // Again on the same colour: nothing new.
    const std::string before = log();
    click(area, {11, 11});
    EXPECT_EQ(log(), before);
}

TEST_F(MapToolsWindow, WandTakesTheAreaTheToleranceBoxAllows) {
    key(Qt::Key_W);
    click(area, {5, 5});
    // With tolerance 32, the wand started in the left half covers only its 20x30 = 600 pixels.
    EXPECT_EQ(count(12), 20 * 30); // grey 140 is 40 away from grey 100
    // A wand entry logs colour, tolerance and point.
    EXPECT_EQ(log(), "W 12 32 5 5 ");

    // The user types 40 into the box and presses Enter.
    QLineEdit* edit = form->SpinEdit1->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, "40");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(form->tools().tolerance(), 40);
    form->project().currentColor = 40;
    click(area, {5, 5});
    // At tolerance 40 the 40-level step is taken too, so the whole 40x30 = 1200 map is covered.
    EXPECT_EQ(count(40), 40 * 30);
    EXPECT_EQ(log(), "W 12 32 5 5 W 40 40 5 5 ");
}

TEST_F(MapToolsWindow, PolygonClosesWithEnterOrADoubleClick) {
    key(Qt::Key_P);
    for (QPoint p : {QPoint(2, 2), QPoint(12, 2), QPoint(12, 8), QPoint(2, 8)})
        click(area, p);
    EXPECT_TRUE(form->tools().polygonOpen());
    EXPECT_EQ(count(12), 0); // nothing is filled while it is open
    key(Qt::Key_Return);
    EXPECT_FALSE(form->tools().polygonOpen());
    // Corners from (2,2) to (12,8) fill 11 by 7 = 77 pixels, edges included.
    EXPECT_EQ(count(12), 11 * 7);
    // A polygon entry logs colour, corner count, then the corners.
    EXPECT_EQ(log(), "P 12 4 2 2 12 2 12 8 2 8 ");

    form->project().currentColor = 40;
    click(area, {20, 20});
    click(area, {30, 20});
    // The click in the double click adds (25,28) and the double click closes, so three corners are
    // logged, not four.
    doubleClick(area, {25, 28});
    EXPECT_FALSE(form->tools().polygonOpen());
    EXPECT_EQ(mapAt(25, 24), paletteColors[40]);
    EXPECT_EQ(log().substr(log().find("P 40")), "P 40 3 20 20 30 20 25 28 ");
}

TEST_F(MapToolsWindow, TheOpenPolygonIsDrawnInTheCurrentColour) {
    // At zoom 1 area coordinates match the grabbed image's pixels.
    ASSERT_EQ(area->zoom(), 1.0);
    form->project().currentColor = 176; // 00FFFF, seen nowhere in the picture
    const QColor colour(0x00, 0xFF, 0xFF);
    auto drawnNear = [&](int x, int y) { // the line may fall on either side of a centre
        const QImage shot = area->grab().toImage();
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (shot.pixelColor(x + dx, y + dy) == colour) return true;
        return false;
    };
    key(Qt::Key_P);
    click(area, {2, 2});
    click(area, {30, 2});
    // Moving the pointer with the polygon open draws the line from the last corner to the pointer.
    testing_support::mouseMove(area, {30, 24}, Qt::NoButton);
    EXPECT_TRUE(drawnNear(16, 2));  // the outline so far
    EXPECT_TRUE(drawnNear(30, 13)); // the line to the pointer
    // (16,20) lies on neither the outline nor the pointer line.
    EXPECT_FALSE(drawnNear(16, 20));
    key(Qt::Key_Escape);
    EXPECT_FALSE(drawnNear(16, 2));
    EXPECT_FALSE(drawnNear(30, 13));
}

TEST_F(MapToolsWindow, BackspaceRemovesTheLastCorner) {
    key(Qt::Key_P);
    for (QPoint p : {QPoint(2, 2), QPoint(12, 2), QPoint(12, 8), QPoint(39, 29), QPoint(2, 8)})
        click(area, p);
    // The two Backspaces remove (2,8) and then the stray (39,29), so re-adding (2,8) gives the
    // same rectangle as the earlier test.
    key(Qt::Key_Backspace);
    key(Qt::Key_Backspace);
    click(area, {2, 8});
    // The keypad Enter closes the polygon like Return.
    key(Qt::Key_Enter);
    EXPECT_EQ(log(), "P 12 4 2 2 12 2 12 8 2 8 ");
    EXPECT_EQ(count(12), 11 * 7);
}

TEST_F(MapToolsWindow, EscapeRightClickToolChangeAndUndoDiscardTheOpenPolygon) {
    testing_support::drag(area, {{30, 25}, {35, 25}}); // one stroke to keep
    const std::string stroke = log();
    // Each way of discarding is tried in turn on a fresh open polygon.
    const std::vector<std::pair<const char*, std::function<void()>>> discards = {
        {"Escape", [&] { key(Qt::Key_Escape); }},
        {"right click",
         [&] {
             click(area, {1, 1}, Qt::RightButton);
             EXPECT_EQ(form->project().currentColor, 0); // and it picks black there
         }},
        {"another tool", [&] { key(Qt::Key_F); }},
        {"undo", [&] { key(Qt::Key_Z, Qt::ControlModifier); }},
    };
    for (const auto& [name, discard] : discards) {
        SCOPED_TRACE(name);
        key(Qt::Key_P);
        form->project().currentColor = 12;
        for (QPoint p : {QPoint(2, 2), QPoint(12, 2), QPoint(12, 8)})
            click(area, p);
        ASSERT_TRUE(form->tools().polygonOpen());
        discard();
        EXPECT_FALSE(form->tools().polygonOpen());
        // Return after a discard must not fill anything, since no polygon is open.
        key(Qt::Key_Return);
        // Undo here only dropped the polygon and left the kept stroke in the log.
        EXPECT_EQ(log(), stroke); // nothing filled, and undo took nothing else back
        EXPECT_EQ(mapAt(5, 4), 0u);
    }
}

TEST_F(MapToolsWindow, UndoThenRedoWithEitherShortcut) {
    key(Qt::Key_F);
    // The fill at (5,5) on the all-zero map colours the whole map 12.
    click(area, {5, 5});
    const common::Raster afterFill = form->project().colorMap;
    key(Qt::Key_P);
    form->project().currentColor = 40;
    for (QPoint p : {QPoint(2, 2), QPoint(30, 2), QPoint(16, 25)})
        click(area, p);
    key(Qt::Key_Return);
    const common::Raster afterPolygon = form->project().colorMap;
    const std::string fullLog = log();

    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(form->project().colorMap, afterFill);
    // After the first undo the clipboard holds the remaining log, the fill.
    EXPECT_EQ(QApplication::clipboard()->text(), "F 12 5 5 ");
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(form->project().colorMap, common::Raster(40, 30));
    EXPECT_EQ(QApplication::clipboard()->text(), "F 12 5 5 "); // an empty log leaves it

    key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(form->project().colorMap, afterFill);
    // Ctrl+Y and Ctrl+Shift+Z both redo, one step each, bringing back the polygon and the full
    // log.
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(form->project().colorMap, afterPolygon);
    EXPECT_EQ(log(), fullLog);
    // The shown picture follows.
    const common::Raster& shown = form->project().displayImage;
    EXPECT_NE(shown.pixel(16, 10), form->project().sourceImage.pixel(16, 10));
}

TEST_F(MapToolsWindow, ANewOperationEmptiesRedo) {
    key(Qt::Key_F);
    click(area, {5, 5});
    key(Qt::Key_Z, Qt::ControlModifier);
    key(Qt::Key_B);
    form->project().currentColor = 40;
    testing_support::drag(area, {{3, 3}, {9, 3}});
    // The brush stroke after the undo emptied redo, so Ctrl+Y brings no fill back.
    key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(count(12), 0);
    EXPECT_EQ(log(), "* 40 3 3 3 9 3 ");
}

TEST_F(MapToolsWindow, OpeningAPictureEmptiesRedoAndDiscardsThePolygon) {
    key(Qt::Key_F);
    click(area, {5, 5});
    key(Qt::Key_Z, Qt::ControlModifier);
    key(Qt::Key_P);
    click(area, {2, 2});
    {
        // The undone fill still counts as a change, so the project asks first.
        testing_support::MessageBoxCatcher boxes(QMessageBox::Discard);
        ASSERT_TRUE(form->openImage(picture));
        EXPECT_EQ(boxes.texts.size(), 1);
    }
    EXPECT_FALSE(form->tools().polygonOpen());
    EXPECT_EQ(form->tools().tool(), project::Tool::Polygon); // the tool lasts for the run
    // Opening emptied redo as well, so the undone fill cannot return.
    key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(count(12), 0);
    EXPECT_EQ(log(), "");
}

TEST_F(MapToolsWindow, TheRightButtonPicksWithEveryTool) {
    key(Qt::Key_F);
    // The fill colours the whole map 12, so every right click at (25,25) must pick 12 whatever
    // colour was set.
    click(area, {5, 5});
    for (int k : {Qt::Key_B, Qt::Key_F, Qt::Key_W, Qt::Key_P}) {
        key(k);
        form->project().currentColor = 150;
        click(area, {25, 25}, Qt::RightButton);
        EXPECT_EQ(form->project().currentColor, 12) << k;
        EXPECT_EQ(log(), "F 12 5 5 ") << k; // picking paints nothing
    }
}

// A random mix through the window: after every undo the clipboard holds the log, and the map
// is always the replay of the log on the map at opening.
TEST_F(MapToolsWindow, RandomMixesMatchTheReplayAndTheClipboard) {
    // The fixed seed makes the 120 steps repeat the same way on every run.
    std::mt19937 rng(7);
    const common::Raster base = form->project().colorMap;
    auto point = [&] { return QPoint(int(rng() % 40), int(rng() % 30)); };
    for (int step = 0; step < 120; ++step) {
        // Colours come from 0, 30, 60, 90 and 120.
        form->project().currentColor = int(rng() % 5) * 30;
        switch (rng() % 6) {
        case 0:
            key(Qt::Key_B);
            testing_support::drag(area, {point(), point(), point()});
            break;
        case 1:
            key(Qt::Key_F);
            click(area, point());
            break;
        case 2:
            key(Qt::Key_W);
            click(area, point());
            break;
        case 3:
            key(Qt::Key_P);
            for (int i = 0; i < 4; ++i)
                click(area, point());
            key(Qt::Key_Return);
            break;
        case 4:
            key(Qt::Key_Z, Qt::ControlModifier);
            // The clipboard is only checked when the log is not empty, since undo leaves it alone
            // on an empty log.
            if (!log().empty()) {
                ASSERT_EQ(QApplication::clipboard()->text().toStdString(), log());
            }
            break;
        default:
            key(Qt::Key_Y, Qt::ControlModifier);
        }
        // Replaying the log on the map as it was at opening must give the shown map after every
        // step.
        project::DrawHistory h;
        h.strokes = log();
        common::Raster want = base;
        project::replayStrokes(h, want, form->project().sourceImage);
        ASSERT_EQ(form->project().colorMap, want) << step << ": " << log();
    }
}
