// The recovery journal as the main window keeps and offers it: written after a change, removed
// by a save or "Не сохранять", offered when the picture is opened or the program starts bare,
// and set aside when it cannot be read.
#include "app/main_window.h"
#include "app/window_hooks_qt.h"
#include "app/window_registry.h"
#include "common/file_io.h"
#include "editors/attribute_window.h"
#include "editors/background_music_window.h"
#include "project/image_area_widget.h"
#include "project/map_file.h"
#include "project/recovery_journal.h"
#include "support/test_files.h"
#include "support/widget_events.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using app::TForm1;
using testing_support::MessageBoxCatcher;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

namespace fs = std::filesystem;

// Fixture for the recovery tests. Each test gets a temporary folder holding a 60x40 grey picture
// and minimal templates, portable paths whose recovery folder lies inside that folder, and a fresh
// main window with no picture open. The pair stop() then start() stands for a kill and a restart:
// the journal is left as last written, nothing is saved and no question is asked.
class Recovery : public ::testing::Test {
  public:
    void SetUp() override {
        picture = dir.file("scene one.png");
        ASSERT_TRUE(testing_support::writeFilledPicture(picture, 60, 40, QColor(200, 200, 200)));
        testing_support::writeMinimalTemplates(dir.path().string());
        paths = common::AppPaths::portable(dir.path().string());
        // Journals are written under the temporary folder, so journalPath() and the listings below
        // only ever see what the tests made.
        paths.recoveryDir = dir.file("state/recovery");
        // Every test begins as the program does at start-up: windows made, no picture open.
        start();
    }
    void TearDown() override { stop(); }
    // The program started anew (its windows made, no picture open).
    void start() {
        // The attribute and background music windows are built on this window's project and with
        // it as parent. They are then entered in the global registry, which stop() resets.
        form = std::make_unique<TForm1>(paths);
        form8 = std::make_unique<editors::TForm8>(form->project(), form.get());
        form9 = std::make_unique<editors::TForm9>(form->project(), form.get());
        app::windows().Form1 = form.get();
        app::windows().Form8 = form8.get();
        app::windows().Form9 = form9.get();
    }
    // The program gone without a word (what a kill leaves: the journal as last written).
    void stop() {
        // The last write a killed program would have made; after it the windows are destroyed
        // without any save or close question.
        if (form) form->saveJournal();
        // The registry is emptied first so it holds no pointers to the windows destroyed next. The
        // two child windows go before the main window because they were made on its project and
        // with it as parent.
        app::windows() = app::Windows{};
        form9.reset();
        form8.reset();
        form.reset();
    }
    void paint(std::initializer_list<QPoint> points) {
        // Drags the left button through the points in order, with whatever tool and colour are
        // current.
        testing_support::drag(form->imageArea(), points);
    }
    void setLink(const char* text) {
        // Sets the link of the current colour and commits it, as typing into the attribute window
        // and confirming would.
        form8->findChild<QLineEdit*>("Edit1")->setText(text);
        app::hooks::commitAttributes();
    }
    std::string journalPath() const {
        // The path the tests expect, made from the recovery folder and the picture's absolute
        // path. Tests compare it with form->journal().path() to see which journal a window writes.
        return project::journalPathFor(paths.recoveryDir, fs::absolute(picture).string());
    }
    // Some work: two strokes, a fill and a link, with the journal on the disk.
    void work() {
        // Colour 5 is the one whose link the recovery tests read back with
        // myAttrs.get(project::link, 5, 0).
        form->project().currentColor = 5;
        paint({{2, 2}, {50, 30}});
        form->Fill1->trigger();
        // Only a press is sent with the fill tool chosen; the brush is chosen again before the
        // second stroke.
        testing_support::mousePress(form->imageArea(), {55, 5}, Qt::LeftButton);
        form->Brush1->trigger();
        paint({{0, 39}, {59, 0}});
        // A link with '#', a space and '%' must come back from the journal unchanged.
        setLink("https://example.org/#1 50%");
        // Written here so a following stop() finds the journal already on disk.
        form->saveJournal();
    }

    TempDir dir;
    std::string picture;
    common::AppPaths paths;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<editors::TForm8> form8;
    std::unique_ptr<editors::TForm9> form9;
};

} // namespace

TEST_F(Recovery, NoJournalUntilTheWorkChangesAndNoneAfterASave) {
    ASSERT_TRUE(form->openImage(picture));
    // Opening alone changes nothing, so even an explicit journal write must leave no file.
    form->saveJournal();
    EXPECT_FALSE(fs::exists(journalPath())) << "opening is no change";
    work();
    EXPECT_TRUE(fs::exists(journalPath()));
    EXPECT_EQ(form->journal().path(), journalPath());
    {
        // Scoped so the catcher answering the save's box is gone before the painting that follows.
        MessageBoxCatcher ok; // "Данные сохранены!"
        form->Save1Click();
    }
    EXPECT_FALSE(fs::exists(journalPath()));
    paint({{10, 10}, {12, 30}});
    form->saveJournal();
    // A save removes the journal, but the next change must start one again at the same path.
    EXPECT_TRUE(fs::exists(journalPath())) << "work after a save is journaled again";
}

TEST_F(Recovery, TheAnswersToTheQuestionOnLeaving) {
    // Cancel on the leaving question keeps the window and its journal; Discard ("Не сохранять")
    // removes the journal.
    const struct {
        QMessageBox::StandardButton answer;
        bool kept;
    } cases[] = {{QMessageBox::Cancel, true}, {QMessageBox::Discard, false}};
    for (const auto& c : cases) {
        {
            // Any question raised by opening again, including the one about the journal left by
            // the Cancel round, is answered with Discard.
            MessageBoxCatcher discard(QMessageBox::Discard);
            ASSERT_TRUE(form->openImage(picture));
        }
        work();
        MessageBoxCatcher answer(c.answer);
        form->close();
        EXPECT_EQ(fs::exists(journalPath()), c.kept) << int(c.answer);
        // A further write must not bring back a journal that Discard removed, nor drop one that
        // Cancel kept.
        form->saveJournal();
        EXPECT_EQ(fs::exists(journalPath()), c.kept) << "and stays so";
    }
}

TEST_F(Recovery, OpeningThePictureOffersTheWorkBack) {
    ASSERT_TRUE(form->openImage(picture));
    work();
    // The map and the stroke list as they stood before the kill, to compare with what recovery
    // rebuilds.
    const common::Raster map = form->project().colorMap;
    const std::string strokes = form->mapEditor().strokes();
    stop(); // killed

    start();
    form->project().currentColor = 5; // the attribute window shows the recovered link
    {
        MessageBoxCatcher yes(QMessageBox::Yes);
        ASSERT_TRUE(form->openImage(picture));
        // Exactly one question, with the journal's time between the fixed beginning and end of the
        // text.
        ASSERT_EQ(yes.texts.size(), 1);
        EXPECT_TRUE(yes.texts[0].startsWith("Найдены несохранённые изменения от "));
        EXPECT_TRUE(yes.texts[0].endsWith(". Восстановить?"));
        EXPECT_EQ(yes.titles[0], "Qiv Zarim Editor");
    }
    EXPECT_TRUE(form->project().colorMap == map);
    EXPECT_EQ(form->mapEditor().strokes(), strokes);
    EXPECT_EQ(form->project().myAttrs.get(project::link, 5, 0), "https://example.org/#1 50%");
    EXPECT_EQ(form8->findChild<QLineEdit*>("Edit1")->text(), "https://example.org/#1 50%");
    EXPECT_TRUE(form->project().changes.any()) << "recovered work is unsaved work";
    // Undo goes back through the recovered operations.
    form->Undo1Click();
    form->Undo1Click();
    EXPECT_EQ(form->mapEditor().strokes().rfind("* ", 0), 0u);
    EXPECT_FALSE(form->project().colorMap == map);
    // The journal now records the undone state, and the window is killed again.
    form->saveJournal();
    stop();

    // Killed again after the undo, then the work is refused: the journal goes.
    start();
    {
        // "Нет" refuses the work: the journal is deleted and the picture opens clean, with no link
        // and no strokes.
        MessageBoxCatcher no(QMessageBox::No);
        ASSERT_TRUE(form->openImage(picture));
        EXPECT_EQ(no.texts.size(), 1);
    }
    EXPECT_FALSE(fs::exists(journalPath()));
    EXPECT_FALSE(form->project().changes.any());
    EXPECT_EQ(form->project().myAttrs.get(project::link, 5, 0), "");
    EXPECT_TRUE(form->mapEditor().strokes().empty());
}

TEST_F(Recovery, RecoveryStartsFromTheMapAsItWasOpened) {
    // A map file on the disk that the work started from, and another one written since by
    // something else: the journal's copy counts.
    common::Raster start(60, 40);
    // One marked pixel makes the starting map differ from the blank map written later in its
    // place.
    start.setPixel(0, 0, 0x123456);
    ASSERT_TRUE(project::writeMapFile(dir.file("scene one.map"), start).ok());
    ASSERT_TRUE(form->openImage(picture));
    work();
    const common::Raster map = form->project().colorMap;
    stop();
    // A blank map replaces the file after the kill. Recovery must still equal the map of the work,
    // so it must not begin from the file on disk.
    ASSERT_TRUE(project::writeMapFile(dir.file("scene one.map"), common::Raster(60, 40)).ok());

    // this-> is needed because the local Raster named start hides the fixture's start().
    this->start();
    MessageBoxCatcher yes(QMessageBox::Yes);
    ASSERT_TRUE(form->openImage(picture));
    EXPECT_TRUE(form->project().colorMap == map);
}

TEST_F(Recovery, StartedBareTheNewestJournalIsOffered) {
    ASSERT_TRUE(form->openImage(picture));
    work();
    stop();
    // An older journal of another picture.
    const std::string older = dir.file("older.png");
    ASSERT_TRUE(testing_support::writeFilledPicture(older, 20, 20, QColor(1, 2, 3)));
    start();
    ASSERT_TRUE(form->openImage(older));
    // One stroke on older.png gives it a journal of its own.
    paint({{1, 1}, {5, 5}});
    const std::string olderJournal = form->journal().path();
    stop();
    // Backdates older.png's journal one hour before scene one's, so scene one's journal is the
    // newest.
    fs::last_write_time(olderJournal, fs::last_write_time(journalPath()) - std::chrono::hours(1));

    start();
    {
        MessageBoxCatcher yes(QMessageBox::Yes);
        // A bare start offers only the newest journal. "Да" opens its picture, restores its link
        // and leaves the older journal alone.
        form->offerRecovery();
        ASSERT_EQ(yes.texts.size(), 1);
        EXPECT_EQ(
            yes.texts[0],
            "Последняя работа над «scene one.png» не была сохранена. Открыть и восстановить?");
    }
    EXPECT_EQ(form->project().imagePath, fs::absolute(picture).string());
    EXPECT_EQ(form->project().myAttrs.get(project::link, 5, 0), "https://example.org/#1 50%");
    EXPECT_TRUE(fs::exists(olderJournal));
    stop();

    // "Нет" gives the newest up; the next start offers the next one.
    start();
    {
        // "Нет" deletes the newest journal and opens nothing, so the next offer moves on to
        // older.png's.
        MessageBoxCatcher no(QMessageBox::No);
        form->offerRecovery();
        ASSERT_EQ(no.texts.size(), 1);
    }
    EXPECT_FALSE(form->project().imageLoaded);
    EXPECT_FALSE(fs::exists(journalPath()));
    {
        MessageBoxCatcher no(QMessageBox::No);
        form->offerRecovery();
        ASSERT_EQ(no.texts.size(), 1);
        EXPECT_TRUE(no.texts[0].contains("«older.png»"));
    }
    {
        // A plain catcher records any box; none may appear once both journals have been refused.
        MessageBoxCatcher none;
        form->offerRecovery();
        EXPECT_TRUE(none.texts.isEmpty()) << "nothing left to offer";
    }
}

TEST_F(Recovery, AJournalWhosePictureIsGoneIsNamedAndKept) {
    ASSERT_TRUE(form->openImage(picture));
    work();
    stop();
    // The picture is moved away after the kill, so the journal names a path that no longer exists.
    fs::rename(picture, dir.file("moved.png"));
    start();
    MessageBoxCatcher ok;
    form->offerRecovery();
    ASSERT_EQ(ok.texts.size(), 1);
    // One box must name both the missing picture's absolute path and the journal's path. The
    // journal stays on disk and nothing is opened.
    EXPECT_TRUE(ok.texts[0].contains(QString::fromStdString(fs::absolute(picture).string())));
    EXPECT_TRUE(ok.texts[0].contains(QString::fromStdString(journalPath())));
    EXPECT_FALSE(form->project().imageLoaded);
    EXPECT_TRUE(fs::exists(journalPath()));
}

TEST_F(Recovery, AnUnreadableJournalIsSetAsideWithAMessage) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"not a journal", "garbage"},
        {"cut inside its head", "QZJOURNAL 1\nH\x10"},
    };
    // Each broken content is planted at the journal path and the picture is opened.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(paths.recoveryDir);
        writeFile(journalPath(), c.bytes);
        {
            MessageBoxCatcher ok;
            ASSERT_TRUE(form->openImage(picture));
            ASSERT_EQ(ok.texts.size(), 1);
            // The single box names both the old path and the .unreadable path the file was moved
            // to.
            EXPECT_TRUE(ok.texts[0].contains(QString::fromStdString(journalPath())));
            EXPECT_TRUE(
                ok.texts[0].contains(QString::fromStdString(journalPath() + ".unreadable")));
        }
        EXPECT_FALSE(fs::exists(journalPath()));
        // The bytes are moved, not rewritten or deleted.
        EXPECT_EQ(readFile(journalPath() + ".unreadable"), c.bytes) << "never deleted";
        // Cleared so the next case finds neither file.
        fs::remove(journalPath() + ".unreadable");
    }
    // Found at a bare start, the same.
    writeFile(journalPath(), "garbage");
    MessageBoxCatcher ok;
    form->offerRecovery();
    ASSERT_EQ(ok.texts.size(), 1);
    EXPECT_TRUE(ok.texts[0].contains(QString::fromStdString(journalPath() + ".unreadable")));
}

TEST_F(Recovery, AJournalOfAnotherSizeIsSetAside) {
    project::JournalContent content;
    // A journal with a valid layout whose size (61x40) does not match the 60x40 picture.
    content.head = {fs::absolute(picture).string(), 61, 40, std::nullopt};
    content.operations = "F 1 2 3 ";
    fs::create_directories(paths.recoveryDir);
    writeFile(journalPath(), project::journalBytes(content));
    MessageBoxCatcher ok;
    ASSERT_TRUE(form->openImage(picture));
    ASSERT_EQ(ok.texts.size(), 1);
    // The box gives the journal's size, the journal is moved to .unreadable, and the opened
    // picture carries no changes.
    EXPECT_TRUE(ok.texts[0].contains("61x40"));
    EXPECT_TRUE(fs::exists(journalPath() + ".unreadable"));
    EXPECT_FALSE(form->project().changes.any());
}

TEST_F(Recovery, SaveAsTakesTheJournalToTheNewPicture) {
    ASSERT_TRUE(form->openImage(picture));
    work();
    const std::string copy = dir.file("copy.jpg");
    {
        MessageBoxCatcher ok;
        // Saving under a new name clears the journal kept for the old path.
        ASSERT_TRUE(form->saveAs(copy));
    }
    EXPECT_FALSE(fs::exists(journalPath()));
    paint({{3, 3}, {9, 9}});
    form->saveJournal();
    // Work after the save as is journaled under the new picture's path.
    const std::string moved = project::journalPathFor(paths.recoveryDir, copy);
    ASSERT_TRUE(fs::exists(moved));
    project::JournalContent content;
    ASSERT_TRUE(project::parseJournal(readFile(moved), content).ok());
    EXPECT_EQ(content.head.picturePath, copy);
    // The new journal's head names copy.jpg, and its operations equal the whole stroke list,
    // including strokes made before the save as.
    EXPECT_EQ(content.operations, form->mapEditor().strokes())
        << "every operation since opening, for undo to reach back as far";
}

TEST_F(Recovery, AJournalThatCannotBeWrittenIsToldInTheStatusBar) {
    stop();
    // A plain file sits where the recovery folder's parent should be, so the folder can never be
    // created.
    writeFile(dir.file("blocked"), "a file where the folder should be");
    paths.recoveryDir = dir.file("blocked/recovery");
    // The window is rebuilt because it takes its paths when constructed.
    start();
    ASSERT_TRUE(form->openImage(picture));
    paint({{2, 2}, {50, 30}});
    form->saveJournal();
    form->saveJournal(); // the failure is seen once the writer has tried
    EXPECT_TRUE(
        form->statusBar()->currentMessage().startsWith("Журнал восстановления не записывается: "))
        << form->statusBar()->currentMessage().toStdString();
}

TEST_F(Recovery, ASecondWindowOnThePictureAsksAndNeverMixesTheWork) {
    // The first window has work and a journal on the picture before any second window opens it.
    ASSERT_TRUE(form->openImage(picture));
    work();
    const std::string firstJournal = form->journal().path();
    const struct {
        const char* answer;
        bool opened;
        bool journal;
    } cases[] = {
        {"Отмена", false, false},
        {"Открыть без журнала", true, false},
        {"Открыть со своим журналом", true, true},
    };
    // Kept outside the loop; each case's new window replaces and destroys the previous one, and
    // the last one is used after the loop.
    std::unique_ptr<TForm1> other;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        other = std::make_unique<TForm1>(paths);
        {
            MessageBoxCatcher answer;
            answer.setAnswer(QString(c.answer));
            // openImage returns false only for "Отмена"; the question text is the same in each
            // case.
            EXPECT_EQ(other->openImage(picture), c.opened);
            ASSERT_EQ(answer.texts.size(), 1);
            EXPECT_EQ(answer.texts[0], "«scene one.png» уже открыт в другом окне.");
        }
        EXPECT_EQ(other->project().imageLoaded, c.opened);
        if (!c.opened) continue;
        other->project().currentColor = 9;
        testing_support::drag(other->imageArea(), {{30, 1}, {30, 38}, {1, 20}});
        other->saveJournal();
        // Only "Открыть со своим журналом" gives the second window a journal, making two journals
        // for the picture instead of one.
        EXPECT_EQ(other->journal().path().empty(), !c.journal);
        EXPECT_EQ(
            project::journalsOfPicture(paths.recoveryDir, fs::absolute(picture).string()).size(),
            c.journal ? 2u : 1u);
        project::JournalContent mine;
        // Whatever the second window did, the first window's journal still holds exactly its own
        // strokes.
        ASSERT_TRUE(project::parseJournal(readFile(firstJournal), mine).ok());
        EXPECT_EQ(mine.operations, form->mapEditor().strokes()) << "the first window's own";
    }
    // The last case's window, which has its own journal and a map different from the first
    // window's.
    const common::Raster otherMap = other->project().colorMap;
    const std::string otherJournal = other->journal().path();
    ASSERT_NE(otherJournal, firstJournal);
    ASSERT_FALSE(otherMap == form->project().colorMap);

    // The first window saves: the second one's journal stays, and still holds its work alone.
    {
        MessageBoxCatcher ok;
        // Saving in the first window removes only its own journal.
        form->Save1Click();
        EXPECT_EQ(ok.texts, QStringList{"Данные сохранены!"});
    }
    EXPECT_FALSE(fs::exists(firstJournal));
    testing_support::drag(other->imageArea(), {{50, 1}, {50, 38}});
    other->saveJournal();
    project::JournalContent theirs;
    // The second window's journal still holds only its own strokes after its further stroke.
    ASSERT_TRUE(project::parseJournal(readFile(otherJournal), theirs).ok());
    EXPECT_EQ(theirs.operations, other->mapEditor().strokes());
    const common::Raster otherLater = other->project().colorMap;
    ASSERT_FALSE(otherLater == otherMap);
    // The second window is destroyed without a journal write or save, then the first is stopped;
    // only the second's journal remains.
    other.reset(); // killed
    stop();

    start();
    MessageBoxCatcher yes(QMessageBox::Yes);
    ASSERT_TRUE(form->openImage(picture));
    ASSERT_EQ(yes.texts.size(), 1);
    EXPECT_TRUE(yes.texts[0].startsWith("Найдены несохранённые изменения от "));
    // Recovery after restart brings back the second window's map and attribute table, which has no
    // link at colour 5.
    EXPECT_TRUE(form->project().colorMap == otherLater);
    EXPECT_EQ(form->project().myAttrs.get(project::link, 5, 0), "")
        << "the second window's table, without the first one's link";
    form->saveJournal();
    // The first write of the new window replaces the journal it recovered from with one at
    // journalPath().
    EXPECT_FALSE(fs::exists(otherJournal)) << "taken over by this window's journal";
    EXPECT_TRUE(fs::exists(journalPath()));
}

TEST_F(Recovery, AnOperationStartedDuringAStrokeEndsTheStrokeFirst) {
    const struct {
        const char* name;
        void (*act)(TForm1&);
    } actions[] = {
        {"Очистить карту", [](TForm1& f) { f.Clearmap1->trigger(); }},
        {"Отменить", [](TForm1& f) { f.Undo1->trigger(); }},
        {"Повторить", [](TForm1& f) { f.Redo1->trigger(); }},
        {"Заливка", [](TForm1& f) { f.Fill1->trigger(); }},
        {"Многоугольник", [](TForm1& f) { f.Polygon1->trigger(); }},
    };
    // Each action fires mid-stroke, between moves with the button held, as a keyboard shortcut
    // would.
    for (const auto& a : actions) {
        SCOPED_TRACE(a.name);
        {
            // Any question from reopening, such as the previous round's unsaved work, is answered
            // with Discard.
            MessageBoxCatcher discard(QMessageBox::Discard);
            ASSERT_TRUE(form->openImage(picture));
        }
        form->project().currentColor = 5;
        QWidget* image = form->imageArea();
        paint({{2, 2}, {20, 20}});
        testing_support::mousePress(image, {5, 30}, Qt::LeftButton);
        testing_support::mouseMove(image, {25, 30}, Qt::LeftButton);
        a.act(*form); // from the keyboard, the button still held
        testing_support::mouseMove(image, {45, 30}, Qt::LeftButton);
        testing_support::mouseMove(image, {45, 5}, Qt::LeftButton);
        testing_support::mouseRelease(image, {45, 5}, Qt::LeftButton);
        // The brush is chosen again, as fill or polygon may have replaced it.
        form->Brush1->trigger();
        paint({{50, 2}, {55, 38}});
        setLink("after.html");
        form->saveJournal();
        // The live map before the kill. Recovery must rebuild it exactly, so the journal must hold
        // the cut stroke before the action.
        const common::Raster live = form->project().colorMap;
        stop();

        start();
        {
            MessageBoxCatcher yes(QMessageBox::Yes);
            ASSERT_TRUE(form->openImage(picture));
            ASSERT_EQ(yes.texts.size(), 1);
        }
        EXPECT_TRUE(form->project().colorMap == live);
        EXPECT_EQ(form->project().myAttrs.get(project::link, 5, 0), "after.html");
    }
}

TEST_F(Recovery, AFifoOrALinkInTheJournalsPlaceIsNamedAndSetAside) {
    project::JournalContent valid;
    // A well-formed journal for the picture's real size, used as a symlink's target and as what
    // the helper thread may write.
    valid.head = {fs::absolute(picture).string(), 60, 40, std::nullopt};
    valid.operations = "F 7 1 1 ";
    const std::string target = dir.file("target.journal");
    writeFile(target, project::journalBytes(valid));
    fs::create_directories(paths.recoveryDir);
    const struct {
        const char* name;
        // Each case places something other than a regular file at the journal path.
        void (*plant)(const std::string& at, const std::string& target);
    } cases[] = {
        {"fifo", [](const std::string& at, const std::string&) { ::mkfifo(at.c_str(), 0600); }},
        {"link to a journal",
         [](const std::string& at, const std::string& target) { fs::create_symlink(target, at); }},
        {"link to a device",
         [](const std::string& at, const std::string&) { fs::create_symlink("/dev/zero", at); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.plant(journalPath(), target);
        // Should opening wait on the FIFO, a writer comes after a while with a journal in it.
        std::atomic<bool> opened{false};
        // If openImage blocks reading the FIFO, the helper writes a valid journal after about 60 s
        // (600 sleeps of 100 ms) so the test cannot hang. A non-blocking write-only open of a FIFO
        // with no reader fails, so in that case nothing is written.
        std::thread unblock([&] {
            for (int i = 0; i < 600 && !opened; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (opened) return;
            const int fd = ::open(journalPath().c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0) return;
            [[maybe_unused]] const int err = common::writeAll(fd, project::journalBytes(valid));
            ::close(fd);
        });
        {
            // Answered "Нет" in case a recovery question is shown; the test expects exactly one
            // box.
            MessageBoxCatcher ok(QMessageBox::No);
            EXPECT_TRUE(form->openImage(picture));
            // Set before join so the helper stops waiting.
            opened = true;
            unblock.join();
            ASSERT_EQ(ok.texts.size(), 1);
            EXPECT_TRUE(ok.texts[0].contains(QString::fromStdString(journalPath())));
            EXPECT_TRUE(
                ok.texts[0].contains(QString::fromStdString(journalPath() + ".unreadable")));
        }
        EXPECT_TRUE(form->project().imageLoaded);
        EXPECT_FALSE(form->project().changes.any());
        // symlink_status looks at the entry itself, so a dangling or moved link still counts.
        EXPECT_FALSE(fs::exists(fs::symlink_status(journalPath())));
        EXPECT_TRUE(fs::exists(fs::symlink_status(journalPath() + ".unreadable")));
        // The symlink's target file is left byte for byte unchanged.
        EXPECT_EQ(readFile(target), project::journalBytes(valid)) << "the link's target as it was";
        fs::remove(journalPath() + ".unreadable");
        // Work goes on with a journal of its own.
        paint({{1, 1}, {9, 9}});
        form->saveJournal();
        // The next journal is written as a regular file at the path, not through anything planted
        // there.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(journalPath())));
        stop();
        // Removed after the kill so the next case can plant at a free path.
        fs::remove(journalPath());
        start();
    }

    // Found at a bare start, the same.
    const std::string planted = paths.recoveryDir + "/planted-0123456789abcdef.journal";
    ASSERT_EQ(::mkfifo(planted.c_str(), 0600), 0);
    MessageBoxCatcher ok;
    form->offerRecovery();
    ASSERT_EQ(ok.texts.size(), 1);
    EXPECT_TRUE(ok.texts[0].contains(QString::fromStdString(planted + ".unreadable")));
    // It is renamed, still a FIFO, and never opened for its content.
    EXPECT_TRUE(fs::is_fifo(planted + ".unreadable"));
}

TEST_F(Recovery, APictureReachedThroughALinkedFolderFindsItsJournal) {
    const std::string linked = dir.file("linked");
    // A second route to the same picture through a symlinked folder.
    fs::create_directory_symlink(dir.path(), linked);
    const std::string viaLink = linked + "/scene one.png";
    const struct {
        std::string paintedAs, openedAs;
    } cases[] = {{picture, viaLink}, {viaLink, picture}, {viaLink, viaLink}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paintedAs + " then " + c.openedAs);
        {
            MessageBoxCatcher discard(QMessageBox::Discard);
            ASSERT_TRUE(form->openImage(c.paintedAs));
        }
        work();
        // The journal path is the same for both routes, so it does not depend on which route was
        // used to open the picture.
        EXPECT_EQ(form->journal().path(), journalPath());
        stop();
        start();
        {
            MessageBoxCatcher yes(QMessageBox::Yes);
            ASSERT_TRUE(form->openImage(c.openedAs));
            ASSERT_EQ(yes.texts.size(), 1);
            EXPECT_TRUE(yes.texts[0].startsWith("Найдены несохранённые изменения от "));
        }
        EXPECT_EQ(form->project().myAttrs.get(project::link, 5, 0), "https://example.org/#1 50%");
        {
            MessageBoxCatcher ok;
            form->Save1Click();
        }
        // After the save no journal of any route is left in the recovery folder.
        EXPECT_TRUE(project::listJournals(paths.recoveryDir).empty());
    }
    // Painted through the link and ended: a bare start opens it, and once saved it is gone.
    {
        MessageBoxCatcher discard(QMessageBox::Discard);
        ASSERT_TRUE(form->openImage(viaLink));
    }
    work();
    stop();
    start();
    {
        MessageBoxCatcher yes(QMessageBox::Yes);
        // A bare start offers the journal of work done through the link.
        form->offerRecovery();
        ASSERT_EQ(yes.texts.size(), 1);
    }
    {
        MessageBoxCatcher ok;
        form->Save1Click();
    }
    stop();
    start();
    MessageBoxCatcher none;
    form->offerRecovery();
    // Once saved, nothing more is offered; any box text is printed on failure.
    EXPECT_TRUE(none.texts.isEmpty()) << none.texts.join("|").toStdString();
}

TEST_F(Recovery, StartedBareWhatCanBeRestoredIsOfferedAndWhatCannotIsNamed) {
    const std::string older = dir.file("older.png");
    const std::string gone = dir.file("gone.png");
    ASSERT_TRUE(testing_support::writeFilledPicture(older, 20, 20, QColor(1, 2, 3)));
    ASSERT_TRUE(testing_support::writeFilledPicture(gone, 20, 20, QColor(1, 2, 3)));
    std::vector<std::string> journals;
    for (const std::string& p : {older, gone, picture}) {
        ASSERT_TRUE(form->openImage(p));
        // One stroke and a journal for each picture; stop and start between them leave each
        // journal as a kill would.
        paint({{1, 1}, {5, 5}});
        form->saveJournal();
        journals.push_back(form->journal().path());
        stop();
        start();
    }
    // Newest first: the missing pictures, then the one that is there.
    const auto now = fs::file_time_type::clock::now();
    for (std::size_t i = 0; i < journals.size(); ++i)
        fs::last_write_time(journals[i], now - std::chrono::hours(3 - int(i)));
    // The two newest journals now point at missing pictures.
    fs::remove(picture);
    fs::remove(gone);

    MessageBoxCatcher yes(QMessageBox::Yes);
    form->offerRecovery();
    // Two boxes: one naming both missing pictures with their journals, then the offer for the
    // newest picture that still exists.
    ASSERT_EQ(yes.texts.size(), 2);
    for (const std::string& missing :
         {fs::absolute(picture).string(), journals[2], fs::absolute(gone).string(), journals[1]})
        EXPECT_TRUE(yes.texts[0].contains(QString::fromStdString(missing))) << missing;
    EXPECT_EQ(yes.texts[1],
              "Последняя работа над «older.png» не была сохранена. Открыть и восстановить?");
    EXPECT_EQ(form->project().imagePath, fs::absolute(older).string());
    EXPECT_TRUE(form->project().changes.any());
    // Journals whose pictures are missing are not deleted, though the "Да" opened older.png.
    EXPECT_TRUE(fs::exists(journals[1]) && fs::exists(journals[2])) << "kept for later";
}
