// The question before unsaved work is discarded: closing the main window, "Выход" and opening
// another picture, with and without changes, answering each of its three buttons.
#include "app/main_window.h"
#include "app/window_registry.h"
#include "editors/attribute_window.h"
#include "editors/background_music_window.h"
#include "project/image_area_widget.h"
#include "support/test_files.h"
#include "support/wait_for.h"
#include "support/widget_events.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

using app::TForm1;
using testing_support::MessageBoxCatcher;
using testing_support::TempDir;

namespace {

// The exact question text the tests expect before the work on scene.png is dropped. It names the
// file without its folder, while the window caption holds the full path.
const QString kQuestion = "Сохранить изменения в «scene.png»?";

// The fixture builds a main window, both editor windows and two pictures in a temporary folder.
// The table-driven tests call TearDown and SetUp themselves to get a fresh window for each case.
class UnsavedChanges : public ::testing::Test {
  public:
    // The order of steps matters. The pictures and templates are written before TForm1 is built on
    // the folder. The two editors are made from form's project, so form must exist first.
    // Registering all three in app::windows() lets code that looks windows up there reach them. A
    // failing ASSERT leaves only SetUp, not the test.
    void SetUp() override {
        picture = dir.file("scene.png");
        other = dir.file("other.png");
        ASSERT_TRUE(testing_support::writeFilledPicture(picture, 60, 40, QColor(200, 200, 200)));
        ASSERT_TRUE(testing_support::writeFilledPicture(other, 30, 20, QColor(10, 200, 10)));
        testing_support::writeMinimalTemplates(dir.path().string());
        form = std::make_unique<TForm1>(dir.path().string());
        form8 = std::make_unique<editors::TForm8>(form->project(), form.get());
        form9 = std::make_unique<editors::TForm9>(form->project(), form.get());
        app::windows().Form1 = form.get();
        app::windows().Form8 = form8.get();
        app::windows().Form9 = form9.get();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_TRUE(form->openImage(picture));
    }
    // The registry is emptied first so it holds no pointers to freed windows. The windows are then
    // freed in reverse order of creation, the editors before the form they were built with.
    void TearDown() override {
        app::windows() = app::Windows{};
        form9.reset();
        form8.reset();
        form.reset();
    }
    // A save is detected only by scene.zarm appearing in the folder. The looping tests therefore
    // delete it before each case.
    bool saved() const { return std::filesystem::exists(dir.file("scene.zarm")); }
    // Looks a line edit up by object name among the window's children; the result is null when
    // there is no such child.
    QLineEdit* edit(QWidget* window, const char* name) {
        return window->findChild<QLineEdit*>(name);
    }
    // One left-button drag over the image area from (5,5) to (30,20). This is the stroke the tests
    // treat as a change.
    void paint() { testing_support::drag(form->imageArea(), {{5, 5}, {30, 20}}); }
    // Picks the tool through its action, then gives each point a press and a release at the same
    // place, so each point is a click and not a drag.
    void useTool(QAction* tool, const std::vector<QPoint>& clicks) {
        tool->trigger();
        for (const QPoint& p : clicks) {
            testing_support::mousePress(form->imageArea(), p, Qt::LeftButton);
            testing_support::mouseRelease(form->imageArea(), p, Qt::LeftButton);
        }
    }

    // Declared before the windows, so the folder outlives them when the fixture is destroyed.
    TempDir dir;
    std::string picture, other;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<editors::TForm8> form8;
    std::unique_ptr<editors::TForm9> form9;
};

} // namespace

// close() blocks inside the message box's own event loop. The single-shot timer therefore runs
// while the box is the active modal widget: it records the box's title, texts, buttons and icon,
// then presses Escape, so close() returns false.
TEST_F(UnsavedChanges, TheQuestionNamesThePictureWithItsThreeButtons) {
    paint();
    const QString caption = form->windowTitle();
    EXPECT_EQ(caption, QString::fromStdString("Qiv Zarim Editor - " + picture))
        << "a change leaves the caption as it is";
    // Filled only inside the timer; if no box appears, it stays empty and every check below fails.
    struct Seen {
        QString title, text, informative, defaultButton, escapeButton;
        QStringList buttons;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
    } seen;
    // ASSERT_NE here returns only from the lambda, not from the test.
    QTimer::singleShot(50, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // The braced values follow Seen's field order; buttons starts empty and is filled by the
        // loop below.
        seen = {box->windowTitle(),
                box->text(),
                box->informativeText(),
                box->defaultButton()->text(),
                box->escapeButton()->text(),
                {},
                box->icon()};
        for (QAbstractButton* b : box->buttons())
            seen.buttons << b->text();
        // Escape is "Отмена": the window stays.
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_FALSE(form->close());
    EXPECT_EQ(seen.title, "Qiv Zarim Editor");
    EXPECT_EQ(seen.text, kQuestion);
    EXPECT_EQ(seen.informative, "Если не сохранить, изменения будут потеряны.");
    // Sorted so the checks do not depend on the order in which the box lays out its buttons.
    seen.buttons.sort();
    EXPECT_EQ(seen.buttons, (QStringList{"Не сохранять", "Отмена", "Сохранить"}));
    EXPECT_EQ(seen.defaultButton, "Сохранить");
    EXPECT_EQ(seen.escapeButton, "Отмена");
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    EXPECT_TRUE(form->isVisible());
    // A cancelled close leaves the caption as it was, with no mark of the change.
    EXPECT_EQ(form->windowTitle(), caption);
}

// Each way of leaving the project, answered each way, after a painted stroke.
TEST_F(UnsavedChanges, EachWayOutAnsweredEachWay) {
    enum class Way { Close, Exit, OpenOther };
    struct Case {
        const char* name;
        Way way;
        // The answer field does two jobs: which button to press, and whether a stroke is painted
        // first (NoButton means no stroke and no question).
        QMessageBox::StandardButton answer; // NoButton: nothing changed, nothing asked
        // goesOn tells whether the window closes or the other picture opens; saves tells whether
        // scene.zarm must exist afterwards.
        bool goesOn;
        bool saves;
    };
    const Case cases[] = {
        {"close, nothing changed", Way::Close, QMessageBox::NoButton, true, false},
        {"close, save", Way::Close, QMessageBox::Save, true, true},
        {"close, discard", Way::Close, QMessageBox::Discard, true, false},
        {"close, cancel", Way::Close, QMessageBox::Cancel, false, false},
        {"exit, nothing changed", Way::Exit, QMessageBox::NoButton, true, false},
        {"exit, save", Way::Exit, QMessageBox::Save, true, true},
        {"exit, discard", Way::Exit, QMessageBox::Discard, true, false},
        {"exit, cancel", Way::Exit, QMessageBox::Cancel, false, false},
        {"open, nothing changed", Way::OpenOther, QMessageBox::NoButton, true, false},
        {"open, save", Way::OpenOther, QMessageBox::Save, true, true},
        {"open, discard", Way::OpenOther, QMessageBox::Discard, true, false},
        {"open, cancel", Way::OpenOther, QMessageBox::Cancel, false, false},
    };
    // Each case starts on a fresh window. The files a save writes are removed between TearDown and
    // SetUp so that an earlier case's save cannot count. std::filesystem::remove just returns
    // false when the file is absent.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        std::filesystem::remove(dir.file("scene.zarm"));
        std::filesystem::remove(dir.file("scene.map"));
        SetUp();
        if (c.answer != QMessageBox::NoButton) paint();
        // A snapshot to compare against after a cancel, proving the picture's map was not touched.
        const common::Raster painted = form->project().colorMap;
        // When no question is expected, the catcher is given Ok. Its texts list records each box
        // shown, in order, and the checks below compare that list.
        MessageBoxCatcher boxes(c.answer == QMessageBox::NoButton ? QMessageBox::Ok : c.answer);
        bool wentOn = false;
        switch (c.way) {
        case Way::Close:
            form->close();
            wentOn = !form->isVisible();
            break;
        case Way::Exit:
            form->Exit1->trigger();
            wentOn = !form->isVisible();
            break;
        case Way::OpenOther:
            // For opening, success is openImage's result. The project's picture path moves to
            // other only then; otherwise it stays on scene.png.
            wentOn = form->openImage(other);
            EXPECT_EQ(form->project().imagePath, wentOn ? other : picture);
            break;
        }
        // The expected boxes, in order: the question first, then the save confirmation when Save
        // was answered.
        QStringList expected;
        if (c.answer != QMessageBox::NoButton) expected << kQuestion;
        if (c.saves) expected << "Данные сохранены!";
        EXPECT_EQ(boxes.texts, expected);
        EXPECT_EQ(wentOn, c.goesOn);
        EXPECT_EQ(saved(), c.saves);
        // After Cancel, the colour map and the pending change flags are both kept.
        if (!c.goesOn) {
            EXPECT_EQ(form->project().colorMap, painted) << "everything stays as it was";
            EXPECT_TRUE(form->project().changes.any());
        }
    }
}

// While the 16 limit is in scope, the save cannot complete. A Save answer is then followed by a
// second box that is not the confirmation, and the window stays open with its work.
TEST_F(UnsavedChanges, AFailingSaveKeepsTheWindowOpenWithTheWork) {
    paint();
    const common::Raster painted = form->project().colorMap;
    MessageBoxCatcher boxes(QMessageBox::Save);
    {
        const testing_support::FileSizeLimit full(16);
        form->close();
    }
    EXPECT_TRUE(form->isVisible());
    // The second box's text is not fixed here; the test only requires that it is not the success
    // message.
    ASSERT_EQ(boxes.texts.size(), 2);
    EXPECT_EQ(boxes.texts[0], kQuestion);
    EXPECT_NE(boxes.texts[1], "Данные сохранены!");
    EXPECT_EQ(form->project().colorMap, painted);
    EXPECT_TRUE(form->project().changes.any());

    // Opening another picture after a failed save keeps this one as well.
    boxes.texts.clear();
    {
        const testing_support::FileSizeLimit full(16);
        // The same catcher answers Save again. The failed save refuses the switch, so openImage
        // returns false.
        EXPECT_FALSE(form->openImage(other));
    }
    EXPECT_EQ(form->project().imagePath, picture);
}

// What counts as a change, and what does not.
TEST_F(UnsavedChanges, WhatCountsAsAChange) {
    // act receives the fixture, so each case can reach form, form8, form9 and the helpers.
    struct Case {
        const char* name;
        std::function<void(UnsavedChanges&)> act;
        bool changes;
    };
    // Each case acts on a fresh window and is then closed with Cancel as the answer. A change
    // shows exactly the question and keeps the window visible; no change closes it without asking.
    const Case cases[] = {
        {"nothing", [](UnsavedChanges&) {}, false},
        {"a view, a zoom and a right-click pick",
         [](UnsavedChanges& t) {
             t.form->Source1->trigger();
             t.form->Zoomin1->trigger();
             testing_support::mousePress(t.form->imageArea(), {5, 5}, Qt::RightButton);
             testing_support::mouseRelease(t.form->imageArea(), {5, 5}, Qt::RightButton);
         },
         false},
        {"a click without a movement",
         [](UnsavedChanges& t) {
             // A drag of a single point: press and release at (5,5) with no movement.
             testing_support::drag(t.form->imageArea(), {{5, 5}});
         },
         false},
        {"the attribute window stores its unchanged boxes",
         [](UnsavedChanges& t) {
             // The case expects this sequence of the attribute window's handlers to store its
             // unchanged boxes and mark nothing.
             t.form8->N2Click();
             t.form8->N1Click();
             t.form8->N2Click();
         },
         false},
        {"a painted stroke", [](UnsavedChanges& t) { t.paint(); }, true},
        {"undo with nothing to undo", [](UnsavedChanges& t) { t.form->Undo1->trigger(); }, false},
        {"undo of a stroke",
         [](UnsavedChanges& t) {
             t.paint();
             // The stroke's own change flags are cleared, so only the Undo can set them again.
             t.form->project().changes.clear();
             t.form->Undo1->trigger();
         },
         true},
        {"a fill on the colour already there",
         [](UnsavedChanges& t) {
             // The fill uses the current colour as SetUp left it; the case expects no change.
             t.useTool(t.form->Fill1, {{5, 5}});
         },
         false},
        {"a fill",
         [](UnsavedChanges& t) {
             // The current colour is set before filling, unlike the previous case, and here the
             // fill must count as a change.
             t.form->project().currentColor = 7;
             t.useTool(t.form->Fill1, {{5, 5}});
         },
         true},
        {"a magic wand",
         [](UnsavedChanges& t) {
             t.form->project().currentColor = 7;
             t.useTool(t.form->Wand1, {{5, 5}});
         },
         true},
        {"a polygon",
         [](UnsavedChanges& t) {
             t.form->project().currentColor = 7;
             t.useTool(t.form->Polygon1, {{2, 2}, {40, 2}, {20, 30}});
             // Return closes the polygon. Without it, as in the next case, the open polygon is no
             // change.
             QTest::keyClick(t.form->imageArea(), Qt::Key_Return);
         },
         true},
        {"a polygon left open",
         [](UnsavedChanges& t) {
             t.form->project().currentColor = 7;
             t.useTool(t.form->Polygon1, {{2, 2}, {40, 2}, {20, 30}});
         },
         false},
        {"clearing the map", [](UnsavedChanges& t) { t.form->Clearmap1->trigger(); }, true},
        {"a link typed but not yet left",
         [](UnsavedChanges& t) { t.edit(t.form8.get(), "Edit1")->setText("https://example.org/"); },
         true},
        {"a link typed and left",
         [](UnsavedChanges& t) {
             // The window is shown so focus can move between its edits. Typing into Edit1 and then
             // focusing Edit2 leaves the field before the window is hidden again.
             t.form8->show();
             t.edit(t.form8.get(), "Edit1")->setFocus();
             QTest::keyClicks(t.edit(t.form8.get(), "Edit1"), "page.html");
             t.edit(t.form8.get(), "Edit2")->setFocus();
             t.form8->hide();
         },
         true},
        {"background music chosen",
         [](UnsavedChanges& t) { t.edit(t.form9.get(), "Edit1")->setText("/music/theme.mp3"); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        std::filesystem::remove(dir.file("scene.zarm"));
        SetUp();
        c.act(*this);
        // Created after act, so only the boxes shown by close() are recorded.
        MessageBoxCatcher boxes(QMessageBox::Cancel);
        form->close();
        EXPECT_EQ(boxes.texts, c.changes ? QStringList{kQuestion} : QStringList());
        // Because the answer is Cancel, the window stays visible exactly when a question was
        // asked.
        EXPECT_EQ(form->isVisible(), c.changes);
    }
}

TEST_F(UnsavedChanges, ASaveEndsTheChangesAndUndoOrRedoAfterItIsANewOne) {
    paint();
    {
        // Uses the catcher's default answer; only the confirmation box is expected.
        MessageBoxCatcher boxes;
        form->Save1->trigger();
        ASSERT_EQ(boxes.texts, QStringList{"Данные сохранены!"});
    }
    EXPECT_FALSE(form->project().changes.any());
    {
        MessageBoxCatcher boxes(QMessageBox::Cancel);
        // The saved project has no pending changes, so reopening the same picture shows no box
        // even though the catcher would answer Cancel.
        EXPECT_TRUE(form->openImage(picture)) << "reopening a saved project asks nothing";
        EXPECT_TRUE(boxes.texts.isEmpty());
    }
    paint();
    {
        MessageBoxCatcher boxes;
        form->Save1->trigger();
    }
    // Undo after a save, then another save: the flags are clear again before the Redo.
    form->Undo1->trigger();
    {
        MessageBoxCatcher boxes;
        form->Save1->trigger();
    }
    form->Redo1->trigger();
    // Redo after that save moves away from the saved state, so it counts as a change.
    EXPECT_TRUE(form->project().changes.any()) << "redo after a save is a new change";
    MessageBoxCatcher boxes(QMessageBox::Discard);
    EXPECT_TRUE(form->openImage(other));
    EXPECT_EQ(boxes.texts, QStringList{kQuestion});
    // Discard lets the other picture open, and it starts with no changes.
    EXPECT_FALSE(form->project().changes.any()) << "a newly opened picture has none";
}
