// The picture library: listing a folder, the thumbnail grid and its cache, the preview with its
// status texts, renaming, deleting into the trash and the choice handed to the attribute window.
#include "library/picture_library_window.h"

#include "app/window_registry.h"
#include "common/helpers.h"
#include "common/raster.h"
#include "editors/attribute_window.h"
#include "editors/panel_status_bar_widget.h"
#include "library/draw_grid_widget.h"
#include "library/folder_tree_widget.h"
#include "library/library_geometry.h"
#include "library/thumbnail_loader_qt.h"
#include "library/thumbnail_uri.h"
#include "project/map_file.h"
#include "project/project_state.h"
#include "support/test_files.h"
#include "support/wait_for.h"
#include "support/widget_events.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

using library::TForm5;
using testing_support::TempDir;
using testing_support::waitFor;
using testing_support::writeFile;
using testing_support::writeFilledPicture;

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the life of the object.
class ScopedEnv {
  public:
    // Records whether the variable was set and its old value in the member initialisers, which run
    // before the body overwrites it, so the destructor can put back exactly what was there before.
    ScopedEnv(const char* name, const std::string& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
        qputenv(name, QByteArray::fromStdString(value));
    }
    // qgetenv gives an empty array both for an unset variable and for one set to empty, so m_had
    // decides between restoring the old value and removing the variable again.
    ~ScopedEnv() {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    // Copying is deleted so that no two objects restore the same variable, where the second
    // restore could undo the first.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    // Only the pointer is kept, not a copy, so the name must outlive the object; every use here
    // passes a string literal.
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// The default fill of the test pictures and the colour that boundsOf looks for in screenshots of
// the grid.
const QColor kRed(255, 0, 0);

// Each test gets a temporary folder with an empty pictures subfolder, a fresh project, and an
// attribute window registered as Form8 in the window registry, so that a choice made in the
// library reaches it.
class PictureLibrary : public ::testing::Test {
  protected:
    // The pictures folder must exist before any picture() call, and the attribute window must be
    // registered before any library window is opened.
    void SetUp() override {
        pictures = dir.path() / "pictures";
        fs::create_directory(pictures);
        attributes = std::make_unique<editors::TForm8>(project);
        app::windows().Form8 = attributes.get();
    }
    // The dialog is closed and destroyed first, then the registry is cleared, so that no registry
    // entry still points at the attribute window when the members are destroyed.
    void TearDown() override {
        if (form) form->done(0);
        form.reset();
        app::windows() = app::Windows{};
    }
    // Follows the pictures member, which the rename test points at a fresh folder for each case.
    std::string file(const std::string& name) const { return (pictures / name).string(); }
    // A picture of one colour; Qt writes no GIF, the map file writer does.
    void picture(const std::string& name, int w, int h, QColor color = kRed) {
        // Masking with 0xFFFFFF drops the alpha byte of the QRgb, leaving a plain 24-bit colour
        // for the raster.
        if (name.ends_with(".gif")) {
            common::Raster raster(w, h);
            raster.fill(color.rgb() & 0xFFFFFF);
            ASSERT_TRUE(project::writeMapFile(file(name), raster)) << name;
            return;
        }
        ASSERT_TRUE(writeFilledPicture(file(name), w, h, color)) << name;
    }
    // The connection uses the attribute window as its context, so it ends when that window is
    // destroyed; the lambda reads form at emission time, so it always sees the window that is
    // currently open.
    void open(const fs::path& folder) {
        form = std::make_unique<TForm5>(folder.string());
        // The attribute window takes what the library chose; tests that drive the library alone
        // see the choice land where it does in the program.
        QObject::connect(form.get(), &QDialog::accepted, attributes.get(),
                         [this] { attributes->takePicture(form->choice()); });
        form->show();
        // The window must be active before keys and clicks reach it; the assertion fails the test
        // if activation never happens.
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        // Settling here means every test starts with all thumbnails of the first screen made and
        // drawn.
        settle();
    }
    // Paints the grid and waits until every thumbnail it asked for is made and painted.
    void settle() {
        library::DrawGrid* g = grid();
        g->viewport()->repaint();
        ASSERT_TRUE(waitFor([&] { return form->thumbnails().isIdle(); }));
        QApplication::processEvents();
        g->viewport()->repaint();
    }
    library::DrawGrid* grid() { return form->grid(); }
    editors::PanelStatusBar* status() {
        return form->findChild<editors::PanelStatusBar*>("StatusBar1");
    }
    QLineEdit* edit(const char* name) { return form->findChild<QLineEdit*>(name); }
    QCheckBox* fit() { return form->findChild<QCheckBox*>("CheckBox1"); }
    QAction* menu(const char* name) { return form->findChild<QAction*>(name); }
    // Entries are in whatever order the window lists them, so tests find a file by its name and
    // never assume its position; -1 means the name is not listed.
    int indexOf(const std::string& name) {
        const auto& e = form->entries();
        for (std::size_t i = 0; i < e.size(); ++i)
            if (fs::path(e[i]).filename() == name) return int(i);
        return -1;
    }
    // Row-major order with the grid's current column count: with 6 columns, index 7 is column 1 of
    // row 1. cellRect takes the column first.
    QRect cellOf(int index) {
        const int columns = grid()->columnCount();
        return grid()->cellRect(index % columns, index / columns);
    }
    // A real click of the left button on the entry's cell.
    void clickCell(int index) {
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cellOf(index).center());
    }
    // Reads the project's attribute for field f under the current colour and the event selected in
    // the attribute window, which is where a choice from the library is written.
    const std::string& cell(project::Field f) {
        return project.myAttrs.get(f, project.currentColor, attributes->selectedEvent());
    }
    // All panels in order; the tests compare the whole list: resolution, ratio, file size and
    // path.
    QStringList panels() {
        QStringList texts;
        for (int i = 0; i < status()->panelCount(); ++i)
            texts << status()->panelText(i);
        return texts;
    }

    // Declared before cacheHome, because members are built in declaration order and cacheHome's
    // initialiser calls dir.file. The reverse order of destruction also restores the variable
    // before the folder goes away.
    TempDir dir;
    // Every window of these tests reads and writes the shared thumbnail cache here.
    ScopedEnv cacheHome{"XDG_CACHE_HOME", dir.file("cache")};
    fs::path pictures;
    project::ProjectState project;
    std::unique_ptr<editors::TForm8> attributes;
    // Declared last so it is destroyed first, before the attribute window it is connected to and
    // the project that window works on.
    std::unique_ptr<TForm5> form;
};

// The smallest rectangle of pixels of `color` inside `area` of `shot`, relative to `area`.
std::optional<QRect> boundsOf(const QImage& shot, const QRect& area, QColor color) {
    // An empty QRect united with a 1x1 rectangle gives that rectangle, so the first match starts
    // the bounds and each later one widens them. For example, matches in columns 10 to 129 of an
    // area whose left edge is 10 give x 0 and width 120. Colours must match exactly.
    QRect found;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (shot.pixelColor(x, y) == color)
                found |= QRect(x - area.left(), y - area.top(), 1, 1);
    // No pixel of the colour in the area: nothing was drawn there.
    if (found.isEmpty()) return std::nullopt;
    return found;
}

// Extensions are matched without regard to case: only .jpg, .jpeg, .png and .gif are expected. A
// .bmp, a .txt, a name with no dot and a folder named like a picture are all expected to be left
// out.
TEST_F(PictureLibrary, ListsOnlyPictureFilesOfTheFolderWithTheirCountInTheCaption) {
    struct Case {
        std::vector<std::string> files;
        QStringList listed;
    };
    const Case cases[] = {
        {{"a.JPG", "b.jpeg", "c.Png", "d.gif", "e.bmp", "f.txt", "gjpg", "sub.png/"},
         {"a.JPG", "b.jpeg", "c.Png", "d.gif"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        TempDir folder;
        for (const std::string& name : c.files) {
            // A trailing slash in the case list marks a folder instead of a file.
            if (name.back() == '/')
                fs::create_directory(folder.path() / name.substr(0, name.size() - 1));
            else
                writeFile(folder.file(name), "x");
        }
        open(folder.path());
        QStringList names;
        for (const std::string& path : form->entries()) {
            EXPECT_EQ(fs::path(path).parent_path(), folder.path());
            names << QString::fromStdString(fs::path(path).filename().string());
        }
        // Sorted because this test checks which files are listed, not their order.
        names.sort();
        EXPECT_EQ(names, c.listed);
        EXPECT_EQ(form->windowTitle(), QString::fromStdString(folder.path().filename().string()) +
                                           QString(" (%1)").arg(c.listed.size()));
        EXPECT_GE(grid()->rowCount(), 1);
        // The window is closed before the case's TempDir is removed at the end of the iteration,
        // and a new one is opened for the next case.
        form->done(0);
        form.reset();
    }
}

// Seven entries in six columns need two rows; in one column they need seven rows; with a wide
// window all seven fit in a single row.
TEST_F(PictureLibrary, ColumnsFollowTheGridsWidthAndRowsTheEntries) {
    for (int i = 0; i < 7; ++i)
        picture("p" + std::to_string(i) + ".png", 20, 20);
    open(pictures);
    // 952 - 185 pixels, less the splitter's handle: six cells of 120.
    EXPECT_EQ(grid()->columnCount(), 6);
    EXPECT_EQ(grid()->rowCount(), 2);
    // Narrower than one cell: still one column.
    form->resize(300, 622);
    QApplication::processEvents();
    EXPECT_LT(grid()->viewport()->width(), 120);
    EXPECT_EQ(grid()->columnCount(), 1);
    EXPECT_EQ(grid()->rowCount(), 7);
    form->resize(1300, 622);
    QApplication::processEvents();
    // The expected column count is computed from the grid's whole width, not from its viewport.
    EXPECT_EQ(grid()->columnCount(), library::gridColumns(grid()->width()));
    EXPECT_GT(grid()->columnCount(), 6);
    EXPECT_EQ(grid()->rowCount(), 1);
}

TEST_F(PictureLibrary, ChangingTheFolderRefreshesAndAMissingFolderChangesNothing) {
    picture("a.png", 10, 10);
    open(pictures);
    EXPECT_EQ(form->entries().size(), 1u);
    TempDir other;
    writeFilledPicture(other.file("b.png"), 10, 10, kRed);
    writeFilledPicture(other.file("c.jpg"), 10, 10, kRed);
    // setFolder returns true and lists the new folder; for a path that does not exist it returns
    // false and keeps both the listing and the current folder.
    ASSERT_TRUE(form->folderTree()->setFolder(QString::fromStdString(other.path().string())));
    EXPECT_EQ(form->entries().size(), 2u);
    EXPECT_FALSE(form->folderTree()->setFolder(QString::fromStdString(file("none"))));
    EXPECT_EQ(form->entries().size(), 2u);
    EXPECT_EQ(form->folder(), other.path().string());
}

// A library folder that does not exist falls back to the home folder, and the title shows no
// count. The grid still has one row.
TEST_F(PictureLibrary, AMissingLibraryFolderShowsTheHomeFolderAndAnEmptyGrid) {
    open(pictures / "missing");
    EXPECT_TRUE(form->entries().empty());
    EXPECT_EQ(form->windowTitle(), "Картинки");
    EXPECT_EQ(QDir(QString::fromStdString(form->folder())), QDir::home());
    EXPECT_EQ(grid()->rowCount(), 1);
}

// The expected places match thumbnailPlace: 1600x1200 scales to 120x90, placed (120 - 90) / 2 = 15
// down; 240x2 scales to 120x1, placed (120 - 1) / 2 = 59 down after truncation.
TEST_F(PictureLibrary, ThumbnailsStandInTheirCellsAsTheirProportionsPlaceThem) {
    struct Case {
        const char* name;
        int w, h;
        QRect place; // within the cell
    };
    const Case cases[] = {
        {"landscape.png", 1600, 1200, QRect(0, 15, 120, 90)},
        {"portrait.png", 600, 800, QRect(15, 0, 90, 120)},
        {"square.jpg", 300, 300, QRect(0, 0, 120, 120)},
        {"small.gif", 7, 3, QRect(0, 34, 120, 51)},
        {"thin.png", 240, 2, QRect(0, 59, 120, 1)}, // a side of one pixel stays one pixel
    };
    for (const Case& c : cases)
        picture(c.name, c.w, c.h);
    open(pictures);
    // One grab covers every cell, and each case then looks only at its own square.
    const QImage shot = grid()->viewport()->grab().toImage();
    for (const Case& c : cases) {
        const int index = indexOf(c.name);
        ASSERT_GE(index, 0) << c.name;
        // Only the top 120x120 square of the cell is searched, since the caption is drawn below
        // it.
        const QRect square(cellOf(index).topLeft(), QSize(120, 120));
        // JPEG's colours are near, not exact: compare with what the decoder gives back.
        const QColor color = QImage(QString::fromStdString(file(c.name))).pixelColor(0, 0);
        const auto bounds = boundsOf(shot, square, color);
        ASSERT_TRUE(bounds) << c.name;
        EXPECT_EQ(*bounds, c.place) << c.name;
    }
}

TEST_F(PictureLibrary, AnUndecodableFileShowsAPlaceholderAndAMissingOneNothing) {
    picture("good.png", 400, 300);
    writeFile(file("broken.jpg"), "not a picture at all");
    picture("gone.png", 400, 300);
    open(pictures);
    // Removed after the window has listed it, so the entry stays in the grid while its file is
    // gone at the next paint.
    fs::remove(file("gone.png"));
    // The current cell, with its highlight and focus frame, stands elsewhere.
    const int good = indexOf("good.png");
    // Moves the current cell onto good.png, so that the highlight and focus frame do not colour
    // the cells being checked.
    grid()->setCurrentCell(good % grid()->columnCount(), good / grid()->columnCount());
    settle();
    const QImage shot = grid()->viewport()->grab().toImage();

    EXPECT_TRUE(boundsOf(shot, cellOf(indexOf("good.png")), kRed));
    const QRect broken = cellOf(indexOf("broken.jpg"));
    // The placeholder is found by its light grey colour inside the thumbnail square of the broken
    // file.
    EXPECT_TRUE(boundsOf(shot, QRect(broken.topLeft(), QSize(120, 120)), QColor(0xE8, 0xE8, 0xE8)))
        << "placeholder";
    // No thumbnail and no caption: the cell is its background alone.
    const QRect gone = cellOf(indexOf("gone.png"));
    // The background is sampled 3 pixels inside the corner, and every pixel of the cell must match
    // it for the count to stay 0.
    const QColor background = shot.pixelColor(gone.topLeft() + QPoint(3, 3));
    int others = 0;
    for (int y = gone.top(); y <= gone.bottom(); ++y)
        for (int x = gone.left(); x <= gone.right(); ++x)
            others += shot.pixelColor(x, y) != background;
    EXPECT_EQ(others, 0);
}

// With fitting off, the preview keeps the picture's own size whatever the boxes hold. With it on,
// the picture is fitted into box width by box height: 800x600 into 200x100 is limited by the
// height, 100 / 600, giving 133x100; 400x100 gives 200x50; 500x500 into 10x1000 gives 10x10.
TEST_F(PictureLibrary, AClickPreviewsThePictureWithItsStatusTexts) {
    struct Case {
        int w, h;
        bool fit;
        const char *boxW, *boxH;
        QSize shown;
        const char* ratio;
    };
    const Case cases[] = {
        {800, 600, false, "100", "100", {800, 600}, "Отношение:   1.3"},
        {800, 600, true, "200", "100", {133, 100}, "Отношение:   1.3"},
        {400, 100, true, "200", "100", {200, 50}, "Отношение:     4"},
        {500, 500, true, "10", "1000", {10, 10}, "Отношение:     1"},
    };
    for (const Case& c : cases) {
        TempDir folder;
        const std::string path = folder.file("pic.png");
        ASSERT_TRUE(writeFilledPicture(path, c.w, c.h, kRed));
        open(folder.path());
        fit()->setChecked(c.fit);
        edit("Edit1")->setText(c.boxW);
        edit("Edit2")->setText(c.boxH);
        clickCell(0);
        EXPECT_EQ(form->shownPictureSize(), c.shown) << c.w << "x" << c.h;
        // The label's pixmap must have the shown size, so the preview is scaled and not merely
        // reported as scaled.
        const QPixmap shown = form->findChild<QLabel*>("Image1")->pixmap();
        EXPECT_EQ(shown.size(), c.shown);
        // The third panel is the file size formatted by common::formatByteSize, and the fourth is
        // the full path.
        EXPECT_EQ(panels(), QStringList({QString("Разрешение: %1x%2").arg(c.w).arg(c.h), c.ratio,
                                         QString::fromStdString(common::formatByteSize(
                                             std::int64_t(fs::file_size(path)))),
                                         QString::fromStdString(path)}));
        EXPECT_EQ(form->lastClickedCell(), 0);
        form->done(0);
        form.reset();
    }
}

// Only two entries exist, so cell 2 is empty. Clicking a removed file or an empty cell blanks all
// four panels but leaves the last preview (40x30) in place; the empty cell still becomes the last
// clicked one.
TEST_F(PictureLibrary, AClickOnAnEmptyCellOrAGoneFileEmptiesTheStatusAndKeepsThePreview) {
    picture("a.png", 40, 30);
    picture("b.png", 40, 30);
    open(pictures);
    clickCell(indexOf("a.png"));
    ASSERT_EQ(form->shownPictureSize(), QSize(40, 30));
    fs::remove(file("b.png"));
    clickCell(indexOf("b.png"));
    EXPECT_EQ(panels(), QStringList({"", "", "", ""}));
    EXPECT_EQ(form->shownPictureSize(), QSize(40, 30));
    clickCell(2);
    EXPECT_EQ(form->lastClickedCell(), 2);
    EXPECT_EQ(panels(), QStringList({"", "", "", ""}));
    // A second click on the empty cell has no name to edit.
    clickCell(2);
    EXPECT_FALSE(edit("Edit3")->isVisible());
}

// Each value is typed into each box, then focus moves to the other box so the typed box loses
// focus. Out-of-range values are clamped to 10 or 1000, and text that is not a number becomes 100,
// as sizeBoxValue does.
TEST_F(PictureLibrary, SizeBoxesBecomeWholeNumbersFrom10To1000WhenLeft) {
    struct Case {
        const char* typed;
        const char* kept;
    };
    picture("a.png", 10, 10);
    open(pictures);
    for (const Case& c : {Case{"5", "10"}, Case{"5000", "1000"}, Case{"abc", "100"},
                          Case{"250", "250"}, Case{"", "100"}}) {
        for (const char* name : {"Edit1", "Edit2"}) {
            QLineEdit* box = edit(name);
            QLineEdit* other = edit(std::string(name) == "Edit1" ? "Edit2" : "Edit1");
            box->setFocus();
            // Waits for the focus to arrive, so that moving it to the other box later is a real
            // loss of focus.
            ASSERT_TRUE(waitFor([&] { return box->hasFocus(); }));
            box->selectAll();
            QTest::keyClicks(box, c.typed);
            // Typing nothing leaves the whole text selected; Backspace removes it, leaving an
            // empty box.
            if (std::string(c.typed).empty()) QTest::keyClick(box, Qt::Key_Backspace);
            other->setFocus();
            ASSERT_TRUE(waitFor([&] { return !box->hasFocus(); }));
            EXPECT_EQ(box->text(), c.kept) << name << " " << c.typed;
        }
    }
}

// Fitting 800x600 into 200x100 writes 133 and 100. Without fitting, width and height are expected
// to be written as empty texts. The double-click case sends a click before the double click, as a
// real mouse does.
TEST_F(PictureLibrary, ChoosingWritesPathAndFittedSizeIntoTheAttributeCell) {
    struct Case {
        bool fit;
        const char* how; // "OK", "menu" or "double click"
        const char* width;
        const char* height;
    };
    picture("wide.png", 800, 600);
    const Case cases[] = {
        {true, "OK", "133", "100"},
        {false, "menu", "", ""},
        {true, "double click", "133", "100"},
    };
    for (const Case& c : cases) {
        project.myAttrs.clearAll();
        // A width set beforehand shows that the case without fitting replaces it with an empty
        // text rather than leaving it.
        project.myAttrs.set(project::pictureWidth, 0, 0, "77");
        attributes->N1Click();
        open(pictures);
        fit()->setChecked(c.fit);
        edit("Edit1")->setText("200");
        edit("Edit2")->setText("100");
        const QPoint at = cellOf(0).center();
        if (std::string(c.how) == "double click") {
            QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, at);
        } else {
            clickCell(0);
            if (std::string(c.how) == "OK")
                QTest::mouseClick(form->findChild<QPushButton*>("Button1"), Qt::LeftButton);
            else
                menu("N1")->trigger();
        }
        // A successful choice closes the library window.
        EXPECT_FALSE(form->isVisible()) << c.how;
        EXPECT_EQ(cell(project::picture), file("wide.png")) << c.how;
        EXPECT_EQ(cell(project::pictureWidth), c.width) << c.how;
        EXPECT_EQ(cell(project::pictureHeight), c.height) << c.how;
        // The attribute window's own Edit3 field shows the chosen path as well.
        EXPECT_EQ(attributes->findChild<QLineEdit*>("Edit3")->text().toStdString(),
                  file("wide.png"));
        // Here edit("Edit3") is the library window's rename editor, which the double click must
        // not open.
        EXPECT_FALSE(edit("Edit3")->isVisible()) << "no rename editor after a double click";
        form.reset();
    }
}

// The first pass has one entry and moves the current cell to column 1, past it; the second lists
// an empty folder. Both times OK must beep once, keep the window open and leave the attribute cell
// and field at "kept.png".
TEST_F(PictureLibrary, ChoosingAnEmptyCellBeepsAndChangesNothing) {
    picture("a.png", 10, 10);
    for (const bool empty : {false, true}) {
        TempDir none;
        open(empty ? none.path() : pictures);
        project.myAttrs.set(project::picture, 0, 0, "kept.png");
        attributes->N1Click();
        // The spy is created after the window is opened, so it counts only the beeps that OK
        // causes.
        QSignalSpy beeps(form.get(), &TForm5::beeped);
        if (!empty) grid()->setCurrentCell(1, 0); // past the one entry
        QTest::mouseClick(form->findChild<QPushButton*>("Button1"), Qt::LeftButton);
        EXPECT_EQ(beeps.count(), 1);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(cell(project::picture), "kept.png");
        EXPECT_EQ(attributes->findChild<QLineEdit*>("Edit3")->text(), "kept.png");
        form->done(0);
        form.reset();
    }
}

// Unlike an empty cell, a chosen file that has since been removed gives no beep; the window stays
// open and the attribute cell keeps its empty starting value.
TEST_F(PictureLibrary, AChosenFileThatHasGoneLeavesTheWindowOpen) {
    picture("a.png", 10, 10);
    open(pictures);
    clickCell(0);
    fs::remove(file("a.png"));
    QSignalSpy beeps(form.get(), &TForm5::beeped);
    menu("N1")->trigger();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(beeps.count(), 0);
    EXPECT_EQ(cell(project::picture), "");
}

// A new name keeps the folder and the original extension. A name already taken, one with a slash
// that would move the file into the existing folder x, and an empty name are refused with a
// message. Typing the unchanged name is accepted silently.
TEST_F(PictureLibrary, ClickingTheSameCellAgainRenamesItsFileKeepingFolderAndExtension) {
    struct Case {
        const char* typed;
        const char* result; // the file name afterwards; nullptr when refused
    };
    const Case cases[] = {
        {"sunset", "sunset.JPG"},
        {"b", nullptr},   // a name that exists
        {"x/y", nullptr}, // a name that would leave the folder
        {"", nullptr},    // no name at all
        {"a", "a.JPG"},   // unchanged
    };
    for (const Case& c : cases) {
        TempDir folder;
        // Each case works in its own folder; file() and picture() follow this member.
        pictures = folder.path();
        picture("a.JPG", 30, 20);
        picture("b.JPG", 30, 20);
        fs::create_directory(folder.path() / "x");
        open(pictures);
        const int index = indexOf("a.JPG");
        clickCell(index);
        QLineEdit* editor = edit("Edit3");
        // The first click only previews; the second click on the same cell opens the editor
        // holding the name without its extension.
        EXPECT_FALSE(editor->isVisible());
        clickCell(index);
        ASSERT_TRUE(editor->isVisible()) << c.typed;
        // The cell's corner is mapped from the viewport to the grid and then to the editor's
        // parent. The editor is expected 2 pixels right of that corner and 121 pixels down, below
        // the 120 pixel thumbnail square.
        const QPoint at = grid()->mapTo(editor->parentWidget(),
                                        grid()->viewport()->mapTo(grid(), cellOf(index).topLeft()));
        EXPECT_EQ(editor->geometry().topLeft(), at + QPoint(2, 121));
        EXPECT_EQ(editor->width(), 120);
        EXPECT_EQ(editor->text(), "a");

        testing_support::MessageBoxCatcher boxes;
        editor->selectAll();
        QTest::keyClicks(editor, c.typed);
        if (std::string(c.typed).empty()) QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_FALSE(editor->isVisible());
        EXPECT_TRUE(form->isVisible()) << "Enter chooses nothing";
        if (c.result) {
            // On success no message box may appear, and the entry at the same index holds the new
            // path.
            EXPECT_TRUE(boxes.texts.isEmpty()) << c.typed;
            EXPECT_TRUE(fs::exists(pictures / c.result)) << c.typed;
            EXPECT_EQ(form->entries()[std::size_t(index)], (pictures / c.result).string());
        } else {
            EXPECT_EQ(boxes.texts, QStringList({"Ошибка переименования!"})) << c.typed;
            EXPECT_TRUE(fs::exists(pictures / "a.JPG")) << c.typed;
            EXPECT_TRUE(fs::exists(pictures / "b.JPG")) << c.typed;
            EXPECT_EQ(form->entries()[std::size_t(index)], (pictures / "a.JPG").string());
        }
        form->done(0);
        form.reset();
    }
}

// Escape inside the editor closes only the editor: the file keeps its name and focus returns to
// the grid. A further Escape on the grid closes the window.
TEST_F(PictureLibrary, EscapeInTheRenameEditorClosesTheEditorAloneKeepingTheName) {
    picture("a.png", 30, 20);
    open(pictures);
    clickCell(0);
    clickCell(0);
    QLineEdit* editor = edit("Edit3");
    ASSERT_TRUE(editor->isVisible());
    editor->selectAll();
    QTest::keyClicks(editor, "renamed");
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_TRUE(form->isVisible()) << "the window stays open";
    EXPECT_TRUE(fs::exists(file("a.png")));
    EXPECT_FALSE(fs::exists(file("renamed.png")));
    EXPECT_EQ(form->entries().front(), file("a.png"));
    EXPECT_TRUE(grid()->hasFocus());
    // Escape anywhere else closes the window, as before.
    QTest::keyClick(grid(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
}

// All three entries lie in the first row of six columns, so the selected range is as wide as the
// column distance plus one. The release cell, not the press cell, is previewed and becomes the
// last clicked one.
TEST_F(PictureLibrary, ADragAcrossCellsPreviewsTheCellUnderTheReleaseWithoutRenaming) {
    picture("a.png", 40, 30);
    picture("b.png", 60, 20);
    picture("c.png", 20, 50);
    open(pictures);
    const int a = indexOf("a.png"), b = indexOf("b.png"), c = indexOf("c.png");
    testing_support::drag(grid()->viewport(), {cellOf(a).center(), cellOf(b).center()});
    EXPECT_EQ(form->lastClickedCell(), b);
    EXPECT_EQ(form->shownPictureSize(), QSize(60, 20));
    EXPECT_EQ(panels().at(3).toStdString(), file("b.png"));
    EXPECT_EQ(grid()->selectedRange().width(), std::abs(b - a) + 1) << "the range stays selected";
    EXPECT_FALSE(edit("Edit3")->isVisible());

    // Ending on the cell clicked last previews it again instead of opening the editor.
    testing_support::drag(grid()->viewport(), {cellOf(c).center(), cellOf(b).center()});
    EXPECT_FALSE(edit("Edit3")->isVisible());
    EXPECT_EQ(form->lastClickedCell(), b);
    // A plain click on that cell now opens it, as a second click does.
    clickCell(b);
    EXPECT_TRUE(edit("Edit3")->isVisible());
    EXPECT_EQ(edit("Edit3")->text(), "b");

    // Released beside the cells (past the last column): no click at all.
    clickCell(c);
    // The last pixel column of the last cell; moving 200 pixels further right puts the release
    // outside the viewport, which the next line asserts.
    const QPoint beside(grid()->columnCount() * 120 - 1, cellOf(a).center().y());
    ASSERT_FALSE(grid()->viewport()->rect().contains(beside + QPoint(200, 0)));
    testing_support::drag(grid()->viewport(), {cellOf(a).center(), beside + QPoint(200, 0)});
    EXPECT_EQ(form->lastClickedCell(), c);
}

// No cell has been clicked, so the shown size is an invalid QSize. Choosing with fitting on then
// hands 0 and 0 to the attribute window, which stores 1 and 1.
TEST_F(PictureLibrary, ChoosingWithTheBoxTickedBeforeAnyPreviewWritesZeroSizes) {
    picture("a.png", 300, 200);
    open(pictures);
    fit()->setChecked(true);
    ASSERT_EQ(form->shownPictureSize(), QSize());
    QTest::mouseClick(form->findChild<QPushButton*>("Button1"), Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(cell(project::picture), file("a.png"));
    // 0 and 0 reach the attribute window, which raises them to its smallest size.
    EXPECT_EQ(cell(project::pictureWidth), "1");
    EXPECT_EQ(cell(project::pictureHeight), "1");
}

// For each window width the column count is the grid width divided by 120, rounded down, and the
// rows round up: 30 entries in 6 columns need 5 rows, and in 8 columns (30 + 7) / 8 = 4 rows.
TEST_F(PictureLibrary, ColumnsComeFromTheGridsWholeWidthAndNoCellIsCut) {
    for (int i = 0; i < 30; ++i)
        picture("p" + std::to_string(i) + ".png", 20, 20);
    open(pictures);
    for (const int width : {1028, 1040, 1046, 1100, 952, 1300}) {
        form->resize(width, 622);
        QApplication::processEvents();
        const int columns = grid()->columnCount();
        EXPECT_EQ(columns, grid()->width() / 120) << width;
        EXPECT_EQ(grid()->rowCount(), (30 + columns - 1) / columns) << width;
        // Every column lies inside the grid: nothing to scroll sideways.
        EXPECT_LE(grid()->cellRect(columns - 1, 0).right(), grid()->viewport()->width() - 1)
            << width;
        EXPECT_FALSE(grid()->horizontalScrollBar()->isVisible()) << width;
        EXPECT_EQ(grid()->horizontalScrollBar()->maximum(), 0) << width;
    }
}

// The refresh action and a change of folder both keep the last clicked cell. So a first click at
// cell 0 in the new folder opens the editor for c.png, and a click on the empty cell 1 closes it
// again.
TEST_F(PictureLibrary, TheLastClickedCellSurvivesARefresh) {
    picture("a.png", 10, 10);
    picture("b.png", 10, 10);
    open(pictures);
    clickCell(0);
    EXPECT_EQ(form->lastClickedCell(), 0);
    menu("N3")->trigger(); // "Обновить"
    EXPECT_EQ(form->lastClickedCell(), 0);

    // Another folder: the first click on that cell position renames whatever stands there now.
    TempDir other;
    writeFilledPicture(other.file("c.png"), 10, 10, kRed);
    ASSERT_TRUE(form->folderTree()->setFolder(QString::fromStdString(other.path().string())));
    EXPECT_EQ(form->lastClickedCell(), 0);
    clickCell(0);
    EXPECT_TRUE(edit("Edit3")->isVisible());
    EXPECT_EQ(edit("Edit3")->text(), "c");
    // Another cell closes the editor.
    clickCell(1);
    EXPECT_FALSE(edit("Edit3")->isVisible());
    EXPECT_EQ(form->lastClickedCell(), 1);
}

// HOME and XDG_DATA_HOME both point into the temporary folder, so deleted files land in its
// freedesktop trash and never in the user's own.
TEST_F(PictureLibrary, DeletingMovesTheSelectedRangeToTheTrashAndTheGridClosesUp) {
    // Qt's trash is the freedesktop one under XDG_DATA_HOME, on the home folder's volume.
    const ScopedEnv data("XDG_DATA_HOME", dir.file("data"));
    const ScopedEnv home("HOME", dir.file("home"));
    fs::create_directories(dir.path() / "home");
    fs::create_directories(dir.path() / "data");
    for (int i = 0; i < 10; ++i)
        picture("p" + std::to_string(i) + ".png", 10, 10);
    open(pictures);
    // The selection arithmetic below relies on six columns: a range of three columns by two rows
    // covers entries 0, 1, 2, 6, 7 and 8.
    ASSERT_EQ(grid()->columnCount(), 6);
    // Names are recorded before deleting, since the entries change afterwards.
    std::vector<std::string> names;
    for (const std::string& path : form->entries())
        names.push_back(fs::path(path).filename().string());

    // Three columns by two rows with Shift and the arrow keys: entries 0, 1, 2, 6, 7 and 8.
    grid()->setFocus();
    grid()->setCurrentCell(0, 0);
    QTest::keyClick(grid(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(grid(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(grid(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(grid()->selectedRange(), QRect(0, 0, 3, 2));
    // The right click that opens the menu leaves the range as it is.
    // Through the window, as the platform delivers it, so that the menu event follows.
    QTest::mouseClick(form->windowHandle(), Qt::RightButton, {},
                      grid()->viewport()->mapTo(form.get(), cellOf(4).center()));
    QMenu* popup = form->findChild<QMenu*>("PopupMenu1");
    ASSERT_TRUE(waitFor([&] { return popup->isVisible(); }));
    EXPECT_EQ(grid()->selectedRange(), QRect(0, 0, 3, 2));
    popup->hide();
    menu("N2")->trigger();

    // The trash's files folder, where each moved file keeps its name.
    const fs::path trash = dir.path() / "data" / "Trash" / "files";
    for (int i : {0, 1, 2, 6, 7, 8}) {
        EXPECT_FALSE(fs::exists(pictures / names[std::size_t(i)])) << names[std::size_t(i)];
        EXPECT_TRUE(fs::exists(trash / names[std::size_t(i)])) << names[std::size_t(i)];
    }
    // Ten minus six leaves four entries, which fit in one row of six; the title count follows.
    EXPECT_EQ(form->entries().size(), 4u);
    EXPECT_EQ(form->windowTitle(), "pictures (4)");
    EXPECT_EQ(grid()->rowCount(), 1);

    // A range dragged with the mouse, reaching past the last entry: only the entries go.
    library::DrawGrid* g = grid();
    // Columns 2 to 5 of row 0 are selected, but only entries 2 and 3 exist, so two files go and
    // two remain.
    testing_support::drag(g->viewport(), {cellOf(2).center(), cellOf(5).center()});
    EXPECT_EQ(grid()->selectedRange(), QRect(2, 0, 4, 1));
    menu("N2")->trigger();
    EXPECT_EQ(form->entries().size(), 2u);
    EXPECT_EQ(form->windowTitle(), "pictures (2)");
}

// The shared cache's file for a picture, named by the MD5 of its URI.
QString sharedThumbnail(const std::string& cacheHome, const std::string& path) {
    const QByteArray uri = QByteArray::fromStdString(library::fileUri(path));
    return QString::fromStdString(cacheHome) + "/thumbnails/normal/" +
           QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex() + ".png";
}

// Stored thumbnails carry the picture's URI and modification time in seconds as PNG text. Their
// larger side is 128, except for the 50x40 picture, which is stored at its own size even though
// the grid enlarges it. They must not be readable by group or others.
TEST_F(PictureLibrary, ThumbnailsAreKeptInTheSharedCacheUntilTheFileChanges) {
    picture("a.jpg", 400, 300);
    picture("b.jpg", 300, 400, QColor(0, 0, 255));
    picture("c.png", 50, 40);
    open(pictures);
    EXPECT_EQ(form->thumbnails().decodedCount(), 3);
    for (const char* name : {"a.jpg", "b.jpg", "c.png"}) {
        const QString stored = sharedThumbnail(dir.file("cache"), file(name));
        QImageReader reader(stored);
        QImage thumbnail;
        ASSERT_TRUE(reader.read(&thumbnail)) << name;
        const QFileInfo info(QString::fromStdString(file(name)));
        EXPECT_EQ(thumbnail.text("Thumb::URI").toStdString(), library::fileUri(file(name)));
        EXPECT_EQ(thumbnail.text("Thumb::MTime"),
                  QString::number(info.lastModified().toSecsSinceEpoch()));
        EXPECT_EQ(std::max(thumbnail.width(), thumbnail.height()),
                  std::string(name) == "c.png" ? 50 : 128)
            << name;
        EXPECT_EQ(QFileInfo(stored).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
    }
    // The same window again: nothing to make.
    form->hide();
    form->show();
    settle();
    EXPECT_EQ(form->thumbnails().decodedCount(), 3);

    // A new window, as after a restart: all from the shared cache, drawn as before.
    form.reset();
    open(pictures);
    // A new window decodes nothing and takes every thumbnail from the shared cache.
    EXPECT_EQ(form->thumbnails().decodedCount(), 0);
    const QImage shot = grid()->viewport()->grab().toImage();
    const auto drawn =
        boundsOf(shot, QRect(cellOf(indexOf("a.jpg")).topLeft(), QSize(120, 120)),
                 shot.pixelColor(cellOf(indexOf("a.jpg")).topLeft() + QPoint(60, 60)));
    ASSERT_TRUE(drawn);
    EXPECT_EQ(*drawn, QRect(0, 15, 120, 90));

    // A file touched while the window is open is decoded again at the next paint, and so is
    // it after a restart; the others still come from the cache.
    const fs::path touched = pictures / "b.jpg";
    // Moving the time by 100 seconds changes the whole seconds stored in Thumb::MTime, so the
    // stored thumbnail no longer matches the file.
    fs::last_write_time(touched, fs::last_write_time(touched) + std::chrono::seconds(100));
    grid()->viewport()->update();
    settle();
    // Only the touched file is decoded again in the open window; the restart after it decodes
    // nothing, because that new thumbnail is already stored.
    EXPECT_EQ(form->thumbnails().decodedCount(), 1);
    form.reset();
    open(pictures);
    EXPECT_EQ(form->thumbnails().decodedCount(), 0);
    fs::last_write_time(touched, fs::last_write_time(touched) + std::chrono::seconds(100));
    form.reset();
    open(pictures);
    EXPECT_EQ(form->thumbnails().decodedCount(), 1);
}

// Pictures anywhere under the cache's thumbnails folder are still shown (200x100 becomes 120x60)
// but not stored; a sibling folder whose name only begins the same way is stored as usual.
TEST_F(PictureLibrary, PicturesInsideTheSharedCacheAreNeverThumbnailedIntoIt) {
    // The cache's own files (thumbnails of any size) would otherwise breed thumbnails of
    // thumbnails; a folder that merely starts with the same name is an ordinary one.
    const fs::path thumbnails = dir.path() / "cache" / "thumbnails";
    struct Case {
        fs::path folder;
        bool stored;
    };
    const Case cases[] = {
        {thumbnails / "large", false},
        {thumbnails / "normal", false},
        {thumbnails / "fail" / "other-program", false},
        {dir.path() / "cache" / "thumbnails-old", true},
        {pictures, true},
    };
    library::ThumbnailLoader loader(QString::fromStdString((thumbnails / "normal").string()));
    for (const Case& c : cases) {
        fs::create_directories(c.folder);
        const std::string path = (c.folder / "p.png").string();
        ASSERT_TRUE(writeFilledPicture(path, 200, 100, kRed));
        const QFileInfo info(QString::fromStdString(path));
        // The first call starts making the thumbnail; after the loader is idle, the second call
        // returns the finished one.
        loader.thumbnail(info);
        ASSERT_TRUE(waitFor([&] { return loader.isIdle(); }));
        const library::ThumbnailLoader::Thumbnail* made = loader.thumbnail(info);
        ASSERT_NE(made, nullptr) << path;
        EXPECT_EQ(made->image.size(), QSize(120, 60)) << "shown all the same: " << path;
        EXPECT_EQ(QFileInfo::exists(sharedThumbnail(dir.file("cache"), path)), c.stored) << path;
    }
}

// Loose colour tests, since JPEG decoding does not give back the exact colours written.
bool bluish(QColor c) {
    return c.blue() > 200 && c.red() < 60;
}
bool reddish(QColor c) {
    return c.red() > 200 && c.blue() < 60;
}

// Thumbnails (in the cell and in the shared cache), the status texts, the preview and the size
// written into the attribute cell are those of the photo as browsers show it: upright.
TEST_F(PictureLibrary, PhotosStoredOnTheirSideAreMeasuredAndShownUpright) {
    ASSERT_TRUE(testing_support::writeTurnedPhoto(file("phone.jpg"), 6));
    open(pictures);
    const QImage shot = grid()->viewport()->grab().toImage();
    const QPoint square = cellOf(0).topLeft();
    EXPECT_TRUE(bluish(shot.pixelColor(square + QPoint(60, 20))));
    EXPECT_TRUE(reddish(shot.pixelColor(square + QPoint(60, 100))));
    // 60 x 120, centred across the square.
    EXPECT_FALSE(reddish(shot.pixelColor(square + QPoint(25, 100))));
    EXPECT_TRUE(reddish(shot.pixelColor(square + QPoint(35, 100))));

    QImage cached;
    ASSERT_TRUE(QImageReader(sharedThumbnail(dir.file("cache"), file("phone.jpg"))).read(&cached));
    EXPECT_EQ(cached.size(), QSize(64, 128));
    EXPECT_EQ(cached.text("Thumb::Image::Width"), "200");
    EXPECT_EQ(cached.text("Thumb::Image::Height"), "400");
    EXPECT_TRUE(bluish(cached.pixelColor(32, 10)));

    fit()->setChecked(true);
    edit("Edit1")->setText("100");
    edit("Edit2")->setText("100");
    clickCell(0);
    EXPECT_EQ(panels().mid(0, 2), QStringList({"Разрешение: 200x400", "Отношение:   0.5"}));
    EXPECT_EQ(form->shownPictureSize(), QSize(50, 100));
    QTest::mouseClick(form->findChild<QPushButton*>("Button1"), Qt::LeftButton);
    EXPECT_EQ(cell(project::pictureWidth), "50");
    EXPECT_EQ(cell(project::pictureHeight), "100");
}

// A thumbnail left in the shared cache on its side, with the stored size (as made by programs
// that do not turn photos), is made again upright.
TEST_F(PictureLibrary, ASidewaysThumbnailInTheSharedCacheIsMadeAgain) {
    ASSERT_TRUE(testing_support::writeTurnedPhoto(file("phone.jpg"), 6));
    const QString stale = sharedThumbnail(dir.file("cache"), file("phone.jpg"));
    QDir().mkpath(QFileInfo(stale).absolutePath());
    QImage sideways(128, 64, QImage::Format_RGB32);
    sideways.fill(Qt::green);
    sideways.setText("Thumb::URI", QString::fromStdString(library::fileUri(file("phone.jpg"))));
    sideways.setText("Thumb::MTime",
                     QString::number(QFileInfo(QString::fromStdString(file("phone.jpg")))
                                         .lastModified()
                                         .toSecsSinceEpoch()));
    sideways.setText("Thumb::Image::Width", "400");
    sideways.setText("Thumb::Image::Height", "200");
    ASSERT_TRUE(sideways.save(stale, "PNG"));
    open(pictures);
    EXPECT_EQ(form->thumbnails().decodedCount(), 1);
    QImage cached;
    ASSERT_TRUE(QImageReader(stale).read(&cached));
    EXPECT_EQ(cached.size(), QSize(64, 128));
}

// 300x150 becomes 120x60 placed 30 down, so the centre is red and a point 10 below the top is not.
TEST_F(PictureLibrary, WebPPicturesAreListedThumbnailedAndPreviewed) {
    picture("web.webp", 300, 150);
    picture("b.png", 10, 10);
    open(pictures);
    ASSERT_EQ(form->entries().size(), 2u);
    const int index = indexOf("web.webp");
    ASSERT_GE(index, 0);
    const QImage shot = grid()->viewport()->grab().toImage();
    const QPoint square = cellOf(index).topLeft();
    EXPECT_TRUE(reddish(shot.pixelColor(square + QPoint(60, 60))));
    EXPECT_FALSE(reddish(shot.pixelColor(square + QPoint(60, 10)))); // 120 x 60, 30 below the top
    clickCell(index);
    EXPECT_EQ(panels().at(0), "Разрешение: 300x150");
}

// Eight 400x300 pictures each give a 120x90 thumbnail at 4 bytes a pixel, 43,200 bytes. With a
// limit of three of them, the loader keeps usage within that limit and exactly three thumbnails
// remain.
TEST_F(PictureLibrary, TheMemoryCacheStaysWithinItsLimit) {
    library::ThumbnailLoader loader(QString::fromStdString(dir.file("cache/thumbnails/normal")));
    constexpr qint64 oneThumbnail = 120 * 90 * 4;
    loader.setMemoryLimit(3 * oneThumbnail);
    for (int i = 0; i < 8; ++i)
        picture("p" + std::to_string(i) + ".png", 400, 300);
    for (int i = 0; i < 8; ++i)
        loader.thumbnail(QFileInfo(QString::fromStdString(file("p" + std::to_string(i) + ".png"))));
    ASSERT_TRUE(waitFor([&] { return loader.isIdle(); }));
    EXPECT_GT(loader.memoryUsed(), 0);
    EXPECT_LE(loader.memoryUsed(), 3 * oneThumbnail);
    // The last made are still there.
    int kept = 0;
    for (int i = 0; i < 8; ++i)
        kept += loader.thumbnail(QFileInfo(
                    QString::fromStdString(file("p" + std::to_string(i) + ".png")))) != nullptr;
    EXPECT_EQ(kept, 3);
}

// The attribute window's Button6 shows the registered library window modally and blocks until it
// closes. The timer, armed before the click, therefore runs inside that modal loop: it checks
// modality, picks cell 0, presses OK, and closes the window itself if it is still open so the loop
// can end.
TEST_F(PictureLibrary, TheAttributeWindowsPictureButtonOpensItModally) {
    picture("a.png", 300, 200);
    open(pictures);
    form->hide();
    // Removes the fixture's connection from open(), so the attribute window's own handling is the
    // only thing that writes the choice.
    QObject::disconnect(form.get(), &QDialog::accepted, attributes.get(), nullptr);
    // Registers the library window so the attribute window's button opens this one.
    app::windows().Form5 = form.get();
    attributes->show();
    bool wasModal = false;
    QTimer::singleShot(100, form.get(), [&] {
        wasModal = form->isVisible() && form->isModal();
        clickCell(0);
        QTest::mouseClick(form->findChild<QPushButton*>("Button1"), Qt::LeftButton);
        if (form->isVisible()) form->done(0);
    });
    QTest::mouseClick(attributes->findChild<QPushButton*>("Button6"), Qt::LeftButton);
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(attributes->findChild<QLineEdit*>("Edit3")->text().toStdString(), file("a.png"));
    EXPECT_EQ(cell(project::picture), file("a.png"));
    // The attribute window's own preview shows the chosen picture.
    EXPECT_FALSE(attributes->findChild<QLabel*>("Image1")->pixmap().isNull());
}

} // namespace
