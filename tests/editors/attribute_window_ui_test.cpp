/*
 * Tests the attribute editor window by sending it real mouse and key events, then checking its
 * controls and the project's attribute table, which is indexed by field, colour and event. The
 * first fixture builds the window over a fresh ProjectState and shows and activates it so that
 * focus and key events reach it. Its helpers find child controls by object name. Most tests type
 * into a box and leave it with Tab, because the window stores a box's text when it loses focus.
 * Other tests call N1Click to refresh the window from the table and N2Click to store the window
 * into it. The second fixture runs the main window, the palette and the attribute window over a
 * temporary project and reads back the attribute file that saving writes.
 */
#include "editors/attribute_window.h"

#include "app/main_window.h"
#include "app/window_registry.h"
#include "editors/field_values.h"
#include "editors/palette_grid_widget.h"
#include "editors/palette_window.h"
#include "project/attribute_file.h"
#include "project/project_state.h"
#include "support/test_files.h"
#include "support/widget_events.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using editors::TForm8;
using project::Field;

namespace {

// Registers windows in the program's registry for one test and forgets them before they go.
struct Registered {
    // Writes both pointers into the global registry, so that code which looks these windows up
    // there finds the test's own instances.
    Registered(editors::TForm4* form4, editors::TForm8* form8) {
        app::windows().Form4 = form4;
        app::windows().Form8 = form8;
    }
    // Assigning a default Windows value clears every registry entry, including any set elsewhere,
    // so no entry points at a window the test is about to destroy.
    ~Registered() { app::windows() = app::Windows{}; }
};

// Each test gets a new project and a new window, so no attribute values carry over from one test
// to the next.
class AttributeWindow : public ::testing::Test {
  protected:
    // The window must be active before any key is sent; the focus checks in leave() depend on it.
    // An ASSERT in SetUp stops the test if activation never happens.
    void SetUp() override {
        form = std::make_unique<TForm8>(project);
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    // Each finder searches all descendants by object name and returns null when none matches. Most
    // tests use the result directly, so they rely on these names existing.
    QLineEdit* edit(const char* name) { return form->findChild<QLineEdit*>(name); }
    QPushButton* button(const char* name) { return form->findChild<QPushButton*>(name); }
    QComboBox* list(const char* name) { return form->findChild<QComboBox*>(name); }
    QCheckBox* check(const char* name) { return form->findChild<QCheckBox*>(name); }
    QPlainTextEdit* memo() { return form->findChild<QPlainTextEdit*>("Memo1"); }
    QTabBar* tabs() { return form->findChild<QTabBar*>("TabControl1"); }
    // Reads the label named PanelN inside StatusBar1; the tests use panels 0 to 3.
    QString panel(int i) {
        return form->findChild<QWidget*>("StatusBar1")
            ->findChild<QLabel*>(QString("Panel%1").arg(i))
            ->text();
    }
    // Reads the stored string for field f, colour c and event e straight from the project's table,
    // without going through the window.
    const std::string& cell(Field f, int c, int e) { return project.myAttrs.get(f, c, e); }

    // Clicks into the box, replaces its text by typing, and stays in it.
    static void type(QWidget* box, const QString& text) {
        // The click gives the box focus, Ctrl+A selects everything and Delete empties it. The
        // typed text therefore replaces the old contents instead of being added to them, and the
        // focus stays in the box for leave().
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }
    // Leaves the focused box for another control with the Tab key.
    static void leave(QWidget* box) {
        // The first assert checks that the box held the focus and the second that Tab moved it
        // away. Without a real focus change, the window's store-on-leave would never run.
        ASSERT_TRUE(box->hasFocus());
        QTest::keyClick(box, Qt::Key_Tab);
        ASSERT_FALSE(box->hasFocus());
    }
    void clickTab(int index) {
        // Clicks the centre of the tab's rectangle, so the tab change arrives as a user's click
        // rather than a direct setCurrentIndex.
        QTest::mouseClick(tabs(), Qt::LeftButton, {}, tabs()->tabRect(index).center());
    }

    // project is declared before form, so it is built before the window that is constructed over
    // it and destroyed after it.
    project::ProjectState project;
    std::unique_ptr<TForm8> form;
};

// Checks what the window shows right after construction, before any refresh has run.
TEST_F(AttributeWindow, StartsWithItsCreationState) {
    EXPECT_EQ(form->windowTitle(), "Атрибуты");
    EXPECT_EQ(form->size(), QSize(816, 529));
    EXPECT_EQ(tabs()->count(), 3);
    EXPECT_EQ(tabs()->tabText(0), "Над областью (onMouseOver)");
    EXPECT_EQ(tabs()->tabText(1), "Щелчок (onClick)");
    EXPECT_EQ(tabs()->tabText(2), "Двойной щелчок (onDblClick)");
    EXPECT_EQ(tabs()->currentIndex(), 0);
    EXPECT_TRUE(check("CheckBox1")->isChecked());
    EXPECT_FALSE(check("CheckBox2")->isChecked());
    EXPECT_FALSE(check("CheckBox3")->isChecked());
    EXPECT_EQ(list("ComboBox1")->currentText(), "Светло-жёлтый");
    EXPECT_EQ(list("ComboBox1")->count(), 16);
    EXPECT_EQ(list("ComboBox2")->currentText(), "Чёрная рамка");
    EXPECT_EQ(list("ComboBox3")->currentText(), "Чёрная рамка");
    EXPECT_EQ(list("ComboBox3")->itemText(9), "Рамка цвета морской волны");
    // All four status bar panels start empty.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(panel(i).isEmpty());
    const std::pair<const char*, QString> captions[] = {
        {"Button1", "Предыдущий цвет"},
        {"Button12", "Следующий цвет"},
        {"Button3", "Очистить вкладку"},
        {"Button2", "Очистить все вкладки"},
        {"Button4", "Очистить все цвета"},
        {"Button5", "Выбрать"},
        {"Button6", "Выбрать"},
        {"Button8", "Выбрать"},
        {"Button7", "Вставить"},
        {"Button9", "Открыть"},
        {"Button10", "Проиграть"},
        {"Button11", "Проиграть"},
    };
    // The ASSERT stops the test at the first missing button, before its text is read.
    for (const auto& [name, caption] : captions) {
        ASSERT_NE(button(name), nullptr) << name;
        EXPECT_EQ(button(name)->text(), caption) << name;
    }
    // Nothing is written into the table before the first refresh.
    for (int f = 0; f < project::kFieldCount; ++f)
        EXPECT_EQ(cell(Field(f), 0, 0), "");
}

// A size box keeps integers in the range 1 to 1000. Text that is not a number falls back to a
// field default: 100 for the picture, 160 for the video width and 120 for the video height. An
// empty box stays empty.
TEST_F(AttributeWindow, SizeBoxesAreCorrectedWhenLeft) {
    struct Case {
        const char* box;
        Field field;
        QString typed;
        std::string stored;
    };
    // For example, "2500" becomes "1000" and "-7" becomes "1". "-2147483648" still fits in 32
    // bits, so it is read as a number and raised to 1. "99999999999" does not fit, so it is
    // treated like "abc" and takes the default.
    const Case cases[] = {
        {"Edit4", project::pictureWidth, "0", "1"},
        {"Edit4", project::pictureWidth, "2500", "1000"},
        {"Edit4", project::pictureWidth, "-7", "1"},
        {"Edit4", project::pictureWidth, "abc", "100"},
        {"Edit4", project::pictureWidth, " +42", "42"},
        {"Edit5", project::pictureHeight, "12x", "100"},
        {"Edit5", project::pictureHeight, "1000", "1000"},
        {"Edit8", project::videoWidth, "abc", "160"},
        {"Edit8", project::videoWidth, "99999999999", "160"}, // beyond 32 bits
        {"Edit9", project::videoHeight, "abc", "120"},
        {"Edit9", project::videoHeight, "-2147483648", "1"},
        {"Edit9", project::videoHeight, "", ""},
    };
    // Each case checks the box text as well as the table, because the window writes the corrected
    // value back into the box.
    for (const Case& c : cases) {
        QLineEdit* box = edit(c.box);
        type(box, c.typed);
        leave(box);
        EXPECT_EQ(box->text().toStdString(), c.stored) << c.box << " " << c.typed.toStdString();
        EXPECT_EQ(cell(c.field, 0, 0), c.stored) << c.box << " " << c.typed.toStdString();
    }
}

// A volume box keeps values in the range 0 to 1. Only a dot separates decimals: "0,5" is read as
// 0. Text after the number is ignored, as in " 0.25db", and a bare exponent mark as in "1e" leaves
// 1. A result too small to represent, such as "5e-999", becomes 0. Values print with at most 15
// significant digits and switch to an exponent form below 0.0001, so "0.00001" prints as "1E-5".
TEST_F(AttributeWindow, VolumeBoxesAreCorrectedWhenLeft) {
    const std::pair<QString, std::string> cases[] = {
        {"0.75", "0.75"},
        {"2", "1"},
        {"-1", "0"},
        {".5", "0.5"},
        {"0,5", "0"},
        {"1e-1", "0.1"},
        {"0.00001", "1E-5"},
        {"0.0001", "0.0001"},
        {"abc", "0"},
        {" 0.25db", "0.25"},
        {"1e", "1"},
        {"5e-999", "0"},
        {"-0", "0"},
        {"0.333333333333333333", "0.333333333333333"},
        {"", ""},
    };
    // Runs the same cases on both volume boxes, choosing the table field from the box name.
    for (const char* name : {"Edit6", "Edit10"}) {
        const Field field =
            std::string(name) == "Edit6" ? project::soundVolume : project::videoVolume;
        // Each case starts from the text the previous case left, but type() empties the box first.
        for (const auto& [typed, stored] : cases) {
            type(edit(name), typed);
            leave(edit(name));
            EXPECT_EQ(edit(name)->text().toStdString(), stored)
                << name << " " << typed.toStdString();
            EXPECT_EQ(cell(field, 0, 0), stored) << name << " " << typed.toStdString();
        }
    }
}

// Free-text boxes are stored exactly as typed, spaces included, once they are left.
TEST_F(AttributeWindow, TextBoxesAreStoredWhenLeft) {
    type(edit("Edit1"), "http://example.org/a b");
    leave(edit("Edit1"));
    type(edit("Edit2"), "/sounds/bell.ogg");
    leave(edit("Edit2"));
    type(edit("Edit3"), "/pictures/cat.png");
    leave(edit("Edit3"));
    type(edit("Edit7"), "/video/clip.mp4");
    leave(edit("Edit7"));
    EXPECT_EQ(cell(project::link, 0, 0), "http://example.org/a b");
    EXPECT_EQ(cell(project::sound, 0, 0), "/sounds/bell.ogg");
    EXPECT_EQ(cell(project::picture, 0, 0), "/pictures/cat.png");
    EXPECT_EQ(cell(project::video, 0, 0), "/video/clip.mp4");

    // Typed but not left: only a store (N2Click) takes the text.
    type(edit("Edit1"), "pending");
    // Typing alone has not changed the table yet.
    EXPECT_EQ(cell(project::link, 0, 0), "http://example.org/a b");
    // N2Click stores the box that still has the focus.
    form->N2Click();
    EXPECT_EQ(cell(project::link, 0, 0), "pending");
}

TEST_F(AttributeWindow, TooltipTextIsStoredExactly) {
    // No-break spaces stay (a plain-text copy would turn them into blanks); a soft break
    // (Shift+Enter) is a line break like Enter.
    type(memo(), "10\u00A0km");
    // Shift+Return in a QPlainTextEdit inserts a line separator, not a new paragraph; the expected
    // cell shows that it is stored in the same two-character form as a plain Return.
    QTest::keyClick(memo(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(memo(), "b\u00A0c");
    leave(memo());
    EXPECT_EQ(cell(project::hint, 0, 0), "10\u00A0km\\nb\u00A0c");
}

// The table holds each line break as a backslash followed by n, and a refresh turns these back
// into real breaks. A trailing break survives the round trip in both directions.
TEST_F(AttributeWindow, TooltipLineBreaksAreKeptOnOneLine) {
    type(memo(), "a");
    QTest::keyClick(memo(), Qt::Key_Return);
    QTest::keyClicks(memo(), "b");
    leave(memo());
    EXPECT_EQ(cell(project::hint, 0, 0), "a\\nb");

    // Written into the table directly, so the window only sees it through the N1Click refresh.
    project.myAttrs.set(project::hint, 0, 0, "one\\ntwo\\n");
    form->N1Click();
    EXPECT_EQ(memo()->toPlainText(), "one\ntwo\n");
    // Storing without any edit gives back the exact text, trailing escape included.
    form->N2Click();
    EXPECT_EQ(cell(project::hint, 0, 0), "one\\ntwo\\n");

    // A backslash and n typed by the user stay as typed and show as a break after a refresh.
    type(memo(), "x\\ny");
    // The typed backslash and n cannot be told apart from a stored break, so the refresh shows
    // them as a real break.
    leave(memo());
    EXPECT_EQ(cell(project::hint, 0, 0), "x\\ny");
    form->N1Click();
    EXPECT_EQ(memo()->toPlainText(), "x\ny");
}

// Clicking a tab refreshes the window for colour 7 and event 1. Only that cell is given the style
// defaults (9, 1 and 1); every other colour and event stays empty.
TEST_F(AttributeWindow, RefreshGivesOnlyTheShownCellItsStyleDefaults) {
    project.currentColor = 7;
    clickTab(1);
    ASSERT_EQ(form->selectedEvent(), 1);
    for (int c = 0; c < project::kColorCount; ++c) {
        for (int e = 0; e < project::kEventCount; ++e) {
            const bool shown = c == 7 && e == 1;
            EXPECT_EQ(cell(project::hintStyle, c, e), shown ? "9" : "") << c << "," << e;
            EXPECT_EQ(cell(project::pictureFrame, c, e), shown ? "1" : "") << c << "," << e;
            EXPECT_EQ(cell(project::videoFrame, c, e), shown ? "1" : "") << c << "," << e;
        }
    }
    EXPECT_EQ(list("ComboBox1")->currentText(), "Светло-жёлтый");
    EXPECT_EQ(list("ComboBox2")->currentText(), "Чёрная рамка");
    EXPECT_EQ(list("ComboBox3")->currentText(), "Чёрная рамка");
    // These memo colours belong to hint style 9, the style the refresh has just shown.
    EXPECT_EQ(memo()->palette().color(QPalette::Base), QColor("#FFFFCC"));
    EXPECT_EQ(memo()->palette().color(QPalette::Text), QColor("#000000"));
    // Panel 3 shows the number of the current colour.
    EXPECT_EQ(panel(3), "Текущий цвет: 7");
    // The link check box follows the empty flag and stores what it now shows.
    EXPECT_FALSE(check("CheckBox1")->isChecked());
    // The refresh also stores the check box's state, as "0" because the box is now unchecked.
    EXPECT_EQ(cell(project::linkNewWindow, 7, 1), "0");
}

// A refresh reads a stored style as a leading integer: " 15" gives 15, "4px" gives 4 and "abc"
// gives 0. Values outside the list, such as 16 or -3, fall back to 9. The index that is shown is
// then written back into the table.
TEST_F(AttributeWindow, RefreshReadsStylesAsNumbers) {
    const struct {
        std::string stored;
        int shown;
        std::string after;
    } cases[] = {{"2", 2, "2"},   {" 15", 15, "15"}, {"4px", 4, "4"},
                 {"abc", 0, "0"}, {"16", 9, "9"},    {"-3", 9, "9"}};
    for (const auto& c : cases) {
        project.myAttrs.set(project::hintStyle, 0, 0, c.stored);
        form->N1Click();
        EXPECT_EQ(list("ComboBox1")->currentIndex(), c.shown) << c.stored;
        EXPECT_EQ(cell(project::hintStyle, 0, 0), c.after) << c.stored;
    }
    // ComboBox3 holds the picture frame and ComboBox2 the video frame. An out-of-range "12" falls
    // back to index 1 and is stored as "1", while "9" is the last valid index and is kept.
    project.myAttrs.set(project::pictureFrame, 0, 0, "12");
    project.myAttrs.set(project::videoFrame, 0, 0, "9");
    form->N1Click();
    EXPECT_EQ(list("ComboBox3")->currentIndex(), 1);
    EXPECT_EQ(cell(project::pictureFrame, 0, 0), "1");
    EXPECT_EQ(list("ComboBox2")->currentIndex(), 9);
}

// List and check-box changes are stored as soon as they happen; the test never leaves these
// controls.
TEST_F(AttributeWindow, ListsAndCheckBoxesStoreWhenTheUserChangesThem) {
    form->N1Click();
    QComboBox* hintStyle = list("ComboBox1");
    hintStyle->setFocus();
    // Home followed by two Down presses selects index 2, which is stored as "2". The memo's
    // colours switch to match that style.
    QTest::keyClick(hintStyle, Qt::Key_Home);
    QTest::keyClick(hintStyle, Qt::Key_Down);
    QTest::keyClick(hintStyle, Qt::Key_Down);
    EXPECT_EQ(hintStyle->currentText(), "Чёрный");
    EXPECT_EQ(cell(project::hintStyle, 0, 0), "2");
    EXPECT_EQ(memo()->palette().color(QPalette::Base), QColor("#000000"));
    EXPECT_EQ(memo()->palette().color(QPalette::Text), QColor("#FFFFFF"));

    QComboBox* videoFrame = list("ComboBox2");
    videoFrame->setFocus();
    // End selects the last index, 9, of the ten-entry frame list.
    QTest::keyClick(videoFrame, Qt::Key_End);
    EXPECT_EQ(cell(project::videoFrame, 0, 0), "9");
    QComboBox* pictureFrame = list("ComboBox3");
    pictureFrame->setFocus();
    // Up from the default index 1 selects 0.
    QTest::keyClick(pictureFrame, Qt::Key_Up);
    EXPECT_EQ(cell(project::pictureFrame, 0, 0), "0");

    QTest::mouseClick(check("CheckBox2"), Qt::LeftButton);
    EXPECT_EQ(cell(project::soundLoop, 0, 0), "1");
    QTest::mouseClick(check("CheckBox2"), Qt::LeftButton);
    EXPECT_EQ(cell(project::soundLoop, 0, 0), "0");
    QTest::mouseClick(check("CheckBox3"), Qt::LeftButton);
    EXPECT_EQ(cell(project::videoLoop, 0, 0), "1");
    // The refresh at the start of this test unchecked CheckBox1, so this click checks it and
    // stores "1".
    QTest::mouseClick(check("CheckBox1"), Qt::LeftButton);
    EXPECT_EQ(cell(project::linkNewWindow, 0, 0), "1");
}

// A tab change first stores the tab being left, including a box that still has the focus, and then
// shows the new tab's cells.
TEST_F(AttributeWindow, ATabChangeStoresIntoTheTabBeingLeft) {
    project.currentColor = 3;
    project.myAttrs.set(project::link, 3, 2, "L2");
    project.myAttrs.set(project::soundVolume, 3, 2, "0.5");
    form->N1Click();
    type(edit("Edit1"), "L0");
    type(edit("Edit6"), "7"); // still in the box when the tab changes
    clickTab(2);
    EXPECT_EQ(form->selectedEvent(), 2);
    EXPECT_EQ(cell(project::link, 3, 0), "L0");
    // The "7" still being typed was corrected on the tab change and stored as "1".
    EXPECT_EQ(cell(project::soundVolume, 3, 0), "1");
    EXPECT_EQ(edit("Edit1")->text(), "L2");
    EXPECT_EQ(edit("Edit6")->text(), "0.5");
    // Entering tab 2 does not write tab 0's values into it.
    EXPECT_EQ(cell(project::link, 3, 2), "L2");

    clickTab(0);
    EXPECT_EQ(edit("Edit1")->text(), "L0");
    EXPECT_EQ(edit("Edit6")->text(), "1");
    // The tab stays selected from colour to colour.
    QTest::mouseClick(button("Button12"), Qt::LeftButton);
    // Button12 moves the current colour from 3 to 4.
    EXPECT_EQ(project.currentColor, 4);
    EXPECT_EQ(form->selectedEvent(), 0);
}

// The status panels summarise which fields are set for the current colour across all three events.
// Panel 0 names the media fields and panel 1 the link and text fields, each name followed by a
// blank. Option fields such as the new-window flag, the volume and the size are not counted.
TEST_F(AttributeWindow, StatusBarNamesWhatEachEventDoes) {
    project.currentColor = 12;
    auto set = [this](Field f, int e, const char* value) { project.myAttrs.set(f, 12, e, value); };
    set(project::sound, 0, "s.ogg");
    set(project::picture, 0, "p.png");
    set(project::video, 0, "v.mp4");
    set(project::link, 1, "http://a");
    set(project::hint, 1, "tip");
    set(project::linkNewWindow, 2, "1"); // options do not count
    set(project::soundVolume, 2, "0.5");
    set(project::pictureWidth, 2, "10");
    // A value stored under a different colour must not appear in the summary.
    project.myAttrs.set(project::link, 13, 2, "other colour");
    form->N1Click();
    // Both tabs give the same text, so the summary depends only on the colour, not on the selected
    // event.
    for (int tab : {2, 1}) {
        clickTab(tab);
        EXPECT_EQ(panel(0), "Звук Картинка Видео ");
        EXPECT_EQ(panel(1), "Ссылка Текст ");
        EXPECT_EQ(panel(2), "");
        EXPECT_EQ(panel(3), "Текущий цвет: 12");
    }
}

TEST_F(AttributeWindow, ColourStepsStopAtTheEndsButStillStoreAndRefresh) {
    // Built locally and registered, so the attribute window can reach the palette through the
    // registry. registered is declared after palette, so it is destroyed first and clears the
    // registry while the palette still exists.
    editors::TForm4 palette(project);
    Registered registered(&palette, form.get());
    const auto* grid = palette.findChild<editors::PaletteGrid*>("DrawGrid1");
    const auto* paletteStatus =
        palette.findChild<QWidget*>("StatusBar1")->findChild<QLabel*>("Panel0");

    type(edit("Edit1"), "first");
    // At colour 0, Button1 cannot step lower. It still stores the typed link and refreshes, which
    // is why the style default appears.
    QTest::mouseClick(button("Button1"), Qt::LeftButton);
    EXPECT_EQ(project.currentColor, 0);
    EXPECT_EQ(cell(project::link, 0, 0), "first");
    EXPECT_EQ(cell(project::hintStyle, 0, 0), "9"); // refreshed
    EXPECT_EQ(panel(3), "Текущий цвет: 0");
    EXPECT_EQ(paletteStatus->text(), "Текущий цвет: 0");

    QTest::mouseClick(button("Button12"), Qt::LeftButton);
    EXPECT_EQ(project.currentColor, 1);
    // Nothing is stored for colour 1, so the refresh empties the link box.
    EXPECT_EQ(edit("Edit1")->text(), "");
    EXPECT_EQ(paletteStatus->text(), "Текущий цвет: 1");
    // row * 8 + column gives the grid's selected cell as a single index; 0 means the selection
    // stayed on the first cell.
    EXPECT_EQ(grid->row() * 8 + grid->column(), 0); // the palette's cell is not moved

    // Set directly and refreshed so the test starts at colour 199, which the window treats as its
    // upper end.
    project.currentColor = 199;
    form->N1Click();
    type(edit("Edit1"), "last");
    QTest::mouseClick(button("Button12"), Qt::LeftButton);
    EXPECT_EQ(project.currentColor, 199);
    EXPECT_EQ(cell(project::link, 199, 0), "last");
    EXPECT_EQ(edit("Edit1")->text(), "last");
    EXPECT_EQ(panel(3), "Текущий цвет: 199");
    EXPECT_EQ(paletteStatus->text(), "Текущий цвет: 199");
}

// Each clear button asks a question first. No keeps every value. Yes clears one of three scopes:
// the shown tab (colour 5, event 1), every tab of colour 5, or every colour. Only clearing every
// colour also resets the background music to empty and its volume to "1".
TEST_F(AttributeWindow, ClearingAsksFirst) {
    struct Case {
        const char* button;
        QString question;
        // Which of the links (colour 4, 5, 6 on each event) survive a Yes.
        bool survives(int c, int e) const {
            // survives() gives the expected result of a Yes for a link at colour c and event e.
            if (std::string(button) == "Button3") return !(c == 5 && e == 1);
            if (std::string(button) == "Button2") return c != 5;
            return false;
        }
    };
    const Case cases[] = {
        {"Button3", "Очистить поля для текущей вкладки?"},
        {"Button2", "Очистить поля для всех вкладок?"},
        {"Button4", "Очистить поля для всех цветов?"},
    };
    clickTab(1);
    for (const Case& c : cases) {
        // Each answer starts from scratch: clearAll, the same nine links and the same background
        // values, then a refresh.
        for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
            project.myAttrs.clearAll();
            for (int colour : {4, 5, 6})
                for (int e = 0; e < 3; ++e)
                    project.myAttrs.set(project::link, colour, e, "x");
            project.myAttrs.backgroundMusic = "music.ogg";
            project.myAttrs.backgroundVolume = "0.3";
            project.currentColor = 5;
            form->N1Click();
            ASSERT_EQ(edit("Edit1")->text(), "x");

            // The catcher answers the next message box with `answer`; the test then reads the
            // texts and titles it collected.
            testing_support::MessageBoxCatcher boxes(answer);
            QTest::mouseClick(button(c.button), Qt::LeftButton);
            ASSERT_EQ(boxes.texts, QStringList{c.question});
            EXPECT_EQ(boxes.titles, QStringList{"Вы уверены?"});
            const bool yes = answer == QMessageBox::Yes;
            for (int colour : {4, 5, 6})
                for (int e = 0; e < 3; ++e)
                    EXPECT_EQ(cell(project::link, colour, e),
                              !yes || c.survives(colour, e) ? "x" : "")
                        << c.button << " " << colour << "," << e;
            EXPECT_EQ(edit("Edit1")->text(), yes ? "" : "x");
            const bool all = yes && std::string(c.button) == "Button4";
            EXPECT_EQ(project.myAttrs.backgroundMusic, all ? "" : "music.ogg");
            EXPECT_EQ(project.myAttrs.backgroundVolume, all ? "1" : "0.3");
            // The shown cell gets its style defaults again; others stay empty.
            EXPECT_EQ(cell(project::hintStyle, 5, 1), "9");
            // After a Yes, the clear also gives the shown cell its frame defaults again.
            if (yes) {
                EXPECT_EQ(cell(project::pictureFrame, 5, 1), "1");
                EXPECT_EQ(cell(project::videoFrame, 5, 1), "1");
            }
        }
    }
}

// A path chosen in the dialog goes into the video box and is stored straight away, without the box
// being left.
TEST_F(AttributeWindow, AVideoFileChosenInTheDialogIsStored) {
    testing_support::TempDir dir;
    const QString clip = QString::fromStdString(dir.file("clip.webm"));
    testing_support::writeFile(clip.toStdString(), "video");
    // The path is written into the dialog's file name box, as a user would type it.
    testing_support::FileDialogAnswer answer(clip);
    QTest::mouseClick(button("Button8"), Qt::LeftButton);
    ASSERT_TRUE(answer.answered);
    EXPECT_EQ(edit("Edit7")->text(), clip);
    EXPECT_EQ(cell(project::video, 0, 0), clip.toStdString());
}

// The whole way: a colour chosen in the palette, attributes typed, the project saved.
class AttributesInAProject : public ::testing::Test {
  protected:
    // The order of setup matters. The palette and attribute windows share the main window's
    // project and have it as their parent. They are registered before the picture is opened, so
    // opening can refresh the registered attribute window.
    void SetUp() override {
        picture = dir.file("scene.png");
        ASSERT_TRUE(testing_support::writeFilledPicture(picture, 40, 30, QColor(90, 120, 150)));
        testing_support::writeMinimalTemplates(dir.path().string());
        form1 = std::make_unique<app::TForm1>(dir.path().string());
        form4 = std::make_unique<editors::TForm4>(form1->project(), form1.get());
        form8 = std::make_unique<editors::TForm8>(form1->project(), form1.get());
        registered = std::make_unique<Registered>(form4.get(), form8.get());
        ASSERT_TRUE(form1->openImage(picture));
    }
    // The registry is cleared before the members are destroyed. The members then go in reverse
    // order: the child windows before the main window that owns them.
    void TearDown() override { registered.reset(); }

    // The fields of colour c in the written attribute file, 17 per event.
    std::vector<std::string> zarmLine(int c) {
        // Parsing skips the three-byte byte order mark and splits the text on CR LF. Only text
        // followed by a CR LF becomes a line, so a last line without one is dropped.
        const std::string text = testing_support::readFile(dir.file("scene.zarm"));
        std::vector<std::string> lines;
        std::size_t start = 3; // byte order mark
        for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos;
             start = end + 2)
            lines.push_back(text.substr(start, end - start));
        // Returns an empty list when the file has no line for colour c.
        if (c >= int(lines.size())) return {};
        std::vector<std::string> fields;
        std::size_t from = 0;
        // Splits on tabs; the text after the last tab becomes the final field.
        for (std::size_t tab; (tab = lines[c].find('\t', from)) != std::string::npos;
             from = tab + 1)
            fields.push_back(lines[c].substr(from, tab - from));
        fields.push_back(lines[c].substr(from));
        return fields;
    }
    // Gives the field's position in the file order, offset by the event. With 17 fields per event,
    // the field at position 2 on event 1 is column 17 + 2 = 19. A field missing from the order
    // maps to 0.
    static std::size_t column(Field f, int e) {
        for (std::size_t i = 0; i < project::kFileFieldOrder.size(); ++i)
            if (project::kFileFieldOrder[i] == f) return std::size_t(e) * project::kFieldCount + i;
        return 0;
    }

    testing_support::TempDir dir;
    std::string picture;
    std::unique_ptr<app::TForm1> form1;
    std::unique_ptr<editors::TForm4> form4;
    std::unique_ptr<editors::TForm8> form8;
    std::unique_ptr<Registered> registered;
};

TEST_F(AttributesInAProject, ChosenColourTypedAttributesAndSaveReachTheFile) {
    // Opening the picture in SetUp has already refreshed the attribute window.
    EXPECT_EQ(form8->findChild<QWidget*>("StatusBar1")->findChild<QLabel*>("Panel3")->text(),
              "Текущий цвет: 0"); // opening refreshed the window

    form4->show();
    auto* grid = form4->findChild<editors::PaletteGrid*>("DrawGrid1");
    // The click on cell (4, 1) is expected to select colour 12, the same value that row * 8 +
    // column gives for row 1 and column 4.
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(4, 1).center());
    ASSERT_EQ(form1->project().currentColor, 12);
    // The palette's Button3 is expected to show the attribute window.
    QTest::mouseClick(form4->findChild<QPushButton*>("Button3"), Qt::LeftButton);
    ASSERT_TRUE(form8->isVisible());
    // The attribute window must be active so that the clicks and typed keys below reach it.
    QApplication::setActiveWindow(form8.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form8.get()));

    auto* tabs = form8->findChild<QTabBar*>("TabControl1");
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    auto* link = form8->findChild<QLineEdit*>("Edit1");
    QTest::mouseClick(link, Qt::LeftButton);
    // The boxes are empty after the refresh, so typing straight in gives exactly this text.
    QTest::keyClicks(link, "http://example.org/");
    auto* width = form8->findChild<QLineEdit*>("Edit4");
    QTest::mouseClick(width, Qt::LeftButton);
    // Clicking the memo next moves the focus away from this box, which stores the width corrected
    // to 1000.
    QTest::keyClicks(width, "5000");
    auto* memo = form8->findChild<QPlainTextEdit*>("Memo1");
    QTest::mouseClick(memo, Qt::LeftButton);
    QTest::keyClicks(memo, "a");
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, "b");
    // Saved while the tooltip box still has the focus: saving stores it first.
    {
        testing_support::MessageBoxCatcher boxes;
        // Saving runs through the main window's action.
        form1->Save1->trigger();
        ASSERT_FALSE(boxes.texts.isEmpty());
        // The last message box must report success; all collected texts are printed if it does
        // not.
        EXPECT_EQ(boxes.texts.last(), "Данные сохранены!") << boxes.texts.join("\n").toStdString();
    }
    const std::vector<std::string> fields = zarmLine(12);
    // 51 fields are three events of 17 fields each.
    ASSERT_EQ(fields.size(), 51u);
    EXPECT_EQ(fields[column(project::link, 1)], "http://example.org/");
    EXPECT_EQ(fields[column(project::pictureWidth, 1)], "1000");
    EXPECT_EQ(fields[column(project::hint, 1)], "a\\nb");
    EXPECT_EQ(fields[column(project::hintStyle, 1)], "9");
    // Event 0 of colour 12 was never edited, so its link is empty.
    EXPECT_EQ(fields[column(project::link, 0)], "");

    // Opening the picture again reads the file and refreshes the window.
    link->setText("typed over");
    {
        // Text typed but not yet stored is unsaved work: opening asks first.
        testing_support::MessageBoxCatcher boxes(QMessageBox::Discard);
        // Answering Discard drops the text typed over the link, and the picture's saved attributes
        // are loaded again.
        ASSERT_TRUE(form1->openImage(picture));
        EXPECT_EQ(boxes.texts, QStringList{"Сохранить изменения в «scene.png»?"});
    }
    EXPECT_EQ(link->text(), "http://example.org/");
    EXPECT_EQ(memo->toPlainText(), "a\nb");
}

} // namespace
