// The sound library: listing a folder, previews through the audio layer, and the choice handed
// to the attribute window.
#include "library/sound_library_window.h"

#include "app/window_registry.h"
#include "common/audio_output.h"
#include "common/audio_stream.h"
#include "editors/attribute_window.h"
#include "editors/tone_file.h"
#include "library/folder_tree_widget.h"
#include "project/project_state.h"
#include "support/test_files.h"
#include "support/wait_for.h"
#include "support/widget_events.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

using library::TForm6;
using testing_support::TempDir;
using testing_support::waitFor;
using testing_support::writeFile;
using testing_support::writeToneWav;

namespace {

// Each test gets a temporary "sounds" folder holding two 60 ms tones, plus an attribute window
// bound to the fixture's project and entered in the global window registry.
class SoundLibrary : public ::testing::Test {
  protected:
    void SetUp() override {
        sounds = dir.path() / "sounds";
        std::filesystem::create_directory(sounds);
        writeToneWav(file("a.wav"), 60);
        writeToneWav(file("b.wav"), 60);
        // The attribute window is built before any library window, so that open() always has a
        // receiver to connect the accepted signal to.
        attributes = std::make_unique<editors::TForm8>(project);
        app::windows().Form8 = attributes.get();
    }
    void TearDown() override {
        // done(0) rejects rather than accepts, so closing a leftover window here never hands a
        // choice to the attribute window.
        if (form) form->done(0);
        // TearDown runs before the members are destroyed, so resetting the registry here means it
        // never keeps a pointer to the attribute window after that window is freed.
        app::windows() = app::Windows{};
    }
    std::string file(const std::string& name) const { return (sounds / name).string(); }
    void open(const std::filesystem::path& folder) {
        // Assigning a new window destroys any window a previous call left in the fixture.
        form = std::make_unique<TForm6>(folder.string());
        // The attribute window takes what the library chose; tests that drive the library alone
        // see the choice land where it does in the program.
        QObject::connect(form.get(), &QDialog::accepted, attributes.get(),
                         [this] { attributes->takeSound(form->choice()); });
        // The window is shown and made active so that simulated mouse and keyboard events reach
        // it; a failed ASSERT only returns from open(), and the calling test carries on.
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    QListWidget* list() { return form->findChild<QListWidget*>("ListBox1"); }
    QSlider* slider() { return form->findChild<QSlider*>("TrackBar1"); }
    QCheckBox* loop() { return form->findChild<QCheckBox*>("CheckBox1"); }
    QPushButton* button(const char* name) { return form->findChild<QPushButton*>(name); }
    // Sorted, so that comparisons do not depend on the order in which the folder listing came
    // back.
    QStringList names() {
        QStringList all;
        for (int i = 0; i < list()->count(); ++i)
            all << list()->item(i)->text();
        all.sort();
        return all;
    }
    // A real click on the list's row.
    void clickRow(int row) {
        QListWidget* l = list();
        // The click lands on the centre of the row's visual rectangle, in viewport coordinates, as
        // a user's click would.
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {},
                          l->visualItemRect(l->item(row)).center());
    }
    int rowOf(const QString& name) {
        const auto found = list()->findItems(name, Qt::MatchExactly);
        // An exact name match gives its row; no match gives -1, and with duplicates the first
        // match wins.
        return found.isEmpty() ? -1 : list()->row(found.first());
    }
    const std::string& cell(project::Field f) {
        // Reads the cell for the project's current colour and the attribute window's selected
        // event, which is where a choice from the library is expected to land.
        return project.myAttrs.get(f, project.currentColor, attributes->selectedEvent());
    }

    TempDir dir;
    std::filesystem::path sounds;
    project::ProjectState project;
    std::unique_ptr<editors::TForm8> attributes;
    std::unique_ptr<TForm6> form;
};

// Each case fills a fresh folder and opens the library on it; upper-case extensions must still be
// listed, while ".flac", ".txt" and a directory whose name ends in ".ogg" must be left out.
TEST_F(SoundLibrary, ListsOnlySoundFilesOfTheFolderWithTheirCountInTheCaption) {
    struct Case {
        std::vector<std::string> files;
        QStringList listed;
    };
    const Case cases[] = {
        {{"a.OGG", "b.mp3", "c.Wav", "d.flac", "e.txt", "sub.ogg/"}, {"a.OGG", "b.mp3", "c.Wav"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        TempDir folder;
        for (const std::string& name : c.files) {
            // A trailing slash in a case's name marks a directory, created without the slash.
            if (name.back() == '/')
                std::filesystem::create_directory(folder.path() / name.substr(0, name.size() - 1));
            else
                writeFile(folder.file(name), "x");
        }
        open(folder.path());
        EXPECT_EQ(names(), c.listed);
        // The title is the folder's own name followed by the entry count in parentheses, for
        // example "name (3)" for the first case and "name (0)" for the empty one.
        EXPECT_EQ(form->windowTitle(), QString::fromStdString(folder.path().filename().string()) +
                                           QString(" (%1)").arg(c.listed.size()));
        ASSERT_EQ(form->entries().size(), std::size_t(c.listed.size()));
        // Entries hold full paths, each directly inside the opened folder.
        for (const std::string& path : form->entries())
            EXPECT_EQ(std::filesystem::path(path).parent_path(), folder.path());
        // The window is closed and dropped inside the loop, because this case's TempDir is removed
        // at the end of the iteration.
        form->done(0);
        form.reset();
    }
}

TEST_F(SoundLibrary, ChangingTheFolderRefreshesAndAMissingFolderChangesNothing) {
    open(sounds);
    EXPECT_EQ(names(), QStringList({"a.wav", "b.wav"}));
    TempDir other;
    writeToneWav(other.file("c.wav"), 30);
    ASSERT_TRUE(form->folderTree()->setFolder(QString::fromStdString(other.path().string())));
    EXPECT_EQ(names(), QStringList({"c.wav"}));
    // A path that does not exist is refused with false, and both the listing and folder() keep the
    // previous folder.
    EXPECT_FALSE(form->folderTree()->setFolder(QString::fromStdString(file("none"))));
    EXPECT_EQ(names(), QStringList({"c.wav"}));
    EXPECT_EQ(form->folder(), other.path().string());
}

TEST_F(SoundLibrary, AMissingLibraryFolderShowsTheHomeFolderAndAnEmptyList) {
    open(sounds / "missing");
    EXPECT_EQ(list()->count(), 0);
    // For a missing folder the title is this fixed text, with no count appended.
    EXPECT_EQ(form->windowTitle(), "Звуки");
    EXPECT_EQ(QDir(QString::fromStdString(form->folder())), QDir::home());
}

TEST_F(SoundLibrary, ChoosingWritesPathVolumeAndLoopIntoTheAttributeCell) {
    struct Case {
        int slider;
        bool loop;
        const char* volume;
    };
    const Case cases[] = {
        {57, false, "0.57"}, {100, true, "1"}, {0, false, "0"}, {7, true, "0.07"}};
    for (const Case& c : cases) {
        project.myAttrs.clearAll();
        attributes->N1Click();
        open(sounds);
        slider()->setValue(c.slider);
        loop()->setChecked(c.loop);
        clickRow(rowOf("b.wav"));
        QTest::mouseClick(button("Button3"), Qt::LeftButton);
        EXPECT_FALSE(form->isVisible()) << c.slider;
        EXPECT_EQ(cell(project::sound), file("b.wav"));
        EXPECT_EQ(cell(project::soundVolume), c.volume);
        EXPECT_EQ(attributes->findChild<QCheckBox*>("CheckBox2")->isChecked(), c.loop);
        EXPECT_EQ(cell(project::soundLoop) == "1", c.loop);
        EXPECT_EQ(form->libraryStream(), 0u) << "closing stops the preview";
        form.reset();
    }
    // The slider also set the global output volume, so it is put back for the tests that follow.
    common::setOutputVolume(1.0);
}

TEST_F(SoundLibrary, ADoubleClickChoosesTheEntry) {
    open(sounds);
    QListWidget* l = list();
    const QPoint at = l->visualItemRect(l->item(rowOf("a.wav"))).center();
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, at);
    // The first click selects the row; the double click on that same row then chooses it and
    // closes the window.
    QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, at);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(cell(project::sound), file("a.wav"));
}

TEST_F(SoundLibrary, NothingIsChosenWithoutAnEntryOrWhenItsFileHasGone) {
    open(sounds);
    project.myAttrs.set(project::sound, 0, 0, "kept.ogg");
    // With no row selected, "OK" leaves the window open and the seeded value untouched.
    QTest::mouseClick(button("Button3"), Qt::LeftButton);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(cell(project::sound), "kept.ogg");

    clickRow(rowOf("a.wav"));
    // The selected file is deleted before "OK", so the choice must be refused.
    std::filesystem::remove(file("a.wav"));
    QTest::mouseClick(button("Button3"), Qt::LeftButton);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(cell(project::sound), "kept.ogg");
}

TEST_F(SoundLibrary, SelectingPlaysAPreviewThatTheNextSelectionStopCloseAndStopEnd) {
    ASSERT_TRUE(common::isOutputInitialised()) << "the dummy audio driver always starts";
    open(sounds);
    clickRow(rowOf("a.wav"));
    const common::AudioStreamHandle first = form->libraryStream();
    ASSERT_NE(first, 0u);
    EXPECT_TRUE(common::isStreamPlaying(first));

    // The keyboard moves the selection to the other entry: the first preview is freed.
    QTest::keyClick(list(), rowOf("b.wav") > rowOf("a.wav") ? Qt::Key_Down : Qt::Key_Up);
    const common::AudioStreamHandle second = form->libraryStream();
    EXPECT_NE(second, first);
    EXPECT_FALSE(common::isStreamPlaying(first));
    EXPECT_TRUE(common::isStreamPlaying(second));

    // Button1 stops the current preview.
    QTest::mouseClick(button("Button1"), Qt::LeftButton);
    EXPECT_FALSE(common::isStreamPlaying(second));

    // A click on the entry that is already selected plays it again, looping when ticked.
    loop()->setChecked(true);
    clickRow(list()->currentRow());
    const common::AudioStreamHandle looping = form->libraryStream();
    ASSERT_NE(looping, 0u);
    // Waiting past the tone's length shows that the stream stays alive only because it loops.
    QTest::qWait(200); // longer than the 60 ms tone
    EXPECT_TRUE(common::isStreamPlaying(looping));

    // Closing both hides the window and stops the looping preview.
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(common::isStreamPlaying(looping));
}

TEST_F(SoundLibrary, FocusEnteringTheListNeitherSelectsNorPlays) {
    ASSERT_TRUE(common::isOutputInitialised()) << "the dummy audio driver always starts";
    open(sounds);
    QWidget* tree = form->folderTree()->tree();
    tree->setFocus();
    // Focus changes arrive through events, so the test polls until they have taken effect.
    ASSERT_TRUE(waitFor([&] { return tree->hasFocus(); }));
    QTest::keyClick(tree, Qt::Key_Tab);
    ASSERT_TRUE(waitFor([&] { return list()->hasFocus(); }));
    EXPECT_EQ(form->libraryStream(), 0u) << "nothing plays";
    EXPECT_TRUE(list()->selectedItems().isEmpty());
    // "OK" chooses nothing that does not look selected.
    project.myAttrs.set(project::sound, 0, 0, "kept.ogg");
    attributes->N1Click();
    QTest::mouseClick(button("Button3"), Qt::LeftButton);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(cell(project::sound), "kept.ogg");

    // A selection moved with the keyboard plays, once, and is what "OK" chooses.
    list()->setFocus();
    // From a current row with no selection, Down selects exactly one row and starts its preview.
    QTest::keyClick(list(), Qt::Key_Down);
    ASSERT_EQ(list()->selectedItems().size(), 1);
    const common::AudioStreamHandle playing = form->libraryStream();
    EXPECT_NE(playing, 0u);
    EXPECT_TRUE(common::isStreamPlaying(playing));
    // The expected path is built from the selected item's text, inside the fixture's sounds
    // folder.
    const std::string chosen = file(list()->selectedItems().first()->text().toStdString());
    QTest::mouseClick(button("Button3"), Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(cell(project::sound), chosen);
}

TEST_F(SoundLibrary, AClickPlaysOnceAndAClickOnTheSelectedRowPlaysAgain) {
    ASSERT_TRUE(common::isOutputInitialised());
    open(sounds);
    // Focus first, so that a row is current but not selected, as after Tab.
    QTest::keyClick(form->folderTree()->tree(), Qt::Key_Tab);
    const int row = rowOf("a.wav");
    clickRow(row);
    const common::AudioStreamHandle first = form->libraryStream();
    ASSERT_NE(first, 0u);
    // Freed handles are never given out again, so the next one tells how many streams came.
    clickRow(row);
    const common::AudioStreamHandle second = form->libraryStream();
    // Handles grow by one per stream, so first + 1 shows that each click opened exactly one stream
    // and not two.
    EXPECT_EQ(second, first + 1) << "one stream per click";
    EXPECT_FALSE(common::isStreamPlaying(first));
    EXPECT_TRUE(common::isStreamPlaying(second));
}

TEST_F(SoundLibrary, TheListHasItsSize) {
    open(sounds);
    EXPECT_EQ(list()->size(), QSize(257, 442));
}

TEST_F(SoundLibrary, TheSliderSetsTheWholeOutputVolume) {
    open(sounds);
    // The slider starts at 100, matching a full output volume of 1.0.
    EXPECT_EQ(slider()->value(), 100);
    EXPECT_DOUBLE_EQ(common::outputVolume(), 1.0);
    slider()->setValue(40);
    EXPECT_NEAR(common::outputVolume(), 0.4, 1e-6);
    common::setOutputVolume(1.0);
}

TEST_F(SoundLibrary, TheAttributeWindowsSoundButtonOpensItModally) {
    open(sounds);
    form->hide();
    // The fixture's own hand-over is cut, so the choice can reach the attribute window only
    // through its own path.
    QObject::disconnect(form.get(), &QDialog::accepted, attributes.get(), nullptr);
    app::windows().Form6 = form.get();
    attributes->show();
    bool wasModal = false;
    // Button5's click does not return while the library runs modally, so this timer does the
    // checks and the choice from inside that loop; done(0) ends the loop if "OK" did not, so the
    // test cannot hang.
    QTimer::singleShot(100, form.get(), [&] {
        wasModal = form->isVisible() && form->isModal();
        clickRow(rowOf("b.wav"));
        QTest::mouseClick(button("Button3"), Qt::LeftButton);
        if (form->isVisible()) form->done(0);
    });
    QTest::mouseClick(attributes->findChild<QPushButton*>("Button5"), Qt::LeftButton);
    EXPECT_TRUE(wasModal);
    // The chosen path shows up both in the attribute window's Edit2 field and in the project's
    // cell.
    EXPECT_EQ(attributes->findChild<QLineEdit*>("Edit2")->text().toStdString(), file("b.wav"));
    EXPECT_EQ(cell(project::sound), file("b.wav"));
}

} // namespace
