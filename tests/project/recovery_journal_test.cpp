/*
 * Tests the crash-recovery journal by feeding a RecoveryJournal the same operations as a live
 * MapEditor through Session. Each test flushes, parses the file back with parseJournal and replays
 * it onto a fresh map, then compares the result with the live map, undo list and region table.
 * Other tests cover truncated and damaged files, the per-file lock that keeps one writer per
 * journal, and naming, listing, setting aside and clearing out files in the journal folder. They
 * also check that special files and planted links are refused, and what survives when a write
 * fails. A journal is used in a fixed order: start (after claim, where a lock is wanted), then
 * operations, then changed() to mark the work as unsaved. After that come flush() or destruction
 * to write, and remove() once the work is saved.
 */
#include "project/recovery_journal.h"

#include "project/palette.h"
#include "project/tool_state.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using common::Raster;
using project::JournalContent;
using project::JournalHead;
using project::MapEditor;
using project::RecoveryJournal;
using project::RegionAttributes;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

namespace fs = std::filesystem;

// A picture with a few areas of flat colour, so that the wand has edges to stop at.
Raster testPicture(int w, int h) {
    // Four flat areas: the left and right halves differ in colour, and the top third is brighter
    // by 0x10 in each channel; for 48×36, a pixel with x < 24 and y < 12 gets 0x204080 + 0x101010
    // = 0x305090.
    Raster r(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            r.setPixel(x, y, (x < w / 2 ? 0x204080 : 0xC0A020) + (y < h / 3 ? 0x101010 : 0));
    return r;
}

// The editor and its journal, driven as the main window drives them.
struct Session {
    // The default 48×36 matches headFor's default head, so rebuilt maps have the size of the live
    // one; the journal is only referenced and must outlive the session.
    explicit Session(RecoveryJournal& journal, int w = 48, int h = 36)
        : picture(testPicture(w, h)), map(w, h), journal(journal) {
        editor.reset(map);
    }
    // The journal gets `stroke` for the first point and `strokePoint` for each later one, which it
    // records as one `* colour width x y x y ...` operation; `points` must not be empty.
    void stroke(int color, int width, std::vector<project::PixelPoint> points) {
        editor.beginStroke(color, width, points[0].x, points[0].y);
        journal.stroke(color, width, points[0].x, points[0].y);
        for (std::size_t i = 1; i < points.size(); ++i) {
            editor.lineTo(map, points[i].x, points[i].y);
            journal.strokePoint(points[i].x, points[i].y);
        }
    }
    // Like every helper here, it runs the editor first and then the journal call with the same
    // arguments, which keeps the journal's operation text equal to editor.strokes(), as the
    // round-trip test checks.
    void fill(int color, int x, int y) {
        editor.fill(map, color, x, y);
        journal.fill(color, x, y);
    }
    void wand(int color, int tolerance, int x, int y) {
        editor.wand(map, picture, color, tolerance, x, y);
        journal.wand(color, tolerance, x, y);
    }
    void polygon(int color, const std::vector<project::PixelPoint>& corners) {
        editor.polygon(map, color, corners);
        journal.polygon(color, corners);
    }
    void undo() {
        editor.undo(map);
        journal.undo();
    }
    void redo() {
        editor.redo(map);
        journal.redo();
    }
    void clear() {
        editor.clear(map);
        journal.clear();
    }
    // Hands the current table to the journal; until this is called, logged operations are not
    // written (see WritesNothingUntilTheFirstChange).
    void changed() { journal.changed(attrs); }

    Raster picture;
    Raster map;
    MapEditor editor;
    RegionAttributes attrs;
    RecoveryJournal& journal;
};

// A session of every kind of operation, the table changed on the way; flushed after each step
// so that the file holds many records.
void paintALittleOfEverything(Session& s) {
    // Passing the table before each flush means every flushed record carries the table as it then
    // stood.
    const auto step = [&s] {
        s.changed();
        s.journal.flush();
    };
    s.stroke(3, 5, {{2, 2}, {10, 4}, {20, 12}});
    step();
    s.fill(7, 40, 30);
    // A value with a tab, quotes, CR LF, a percent sign and Cyrillic letters, to show the table
    // keeps bytes as they are.
    s.attrs.set(project::hint, 7, project::onClick, "Озеро\tи \"лес\"\r\n#1 50%");
    step();
    s.wand(12, 20, 5, 30);
    s.polygon(19, {{1, 1}, {30, 3}, {25, 20}, {4, 15}});
    step();
    // Undoes the polygon; the journal records a U, so replay must undo it too.
    s.undo();
    s.stroke(150, 1, {{47, 0}, {0, 35}});
    step();
    // Clear, then undo and redo of that clear below, so the replayed undo list must hold the clear
    // as one step.
    s.clear();
    s.attrs.backgroundMusic = "sounds/волна.ogg";
    s.attrs.backgroundLoop = "1";
    step();
    s.undo();
    s.redo();
    // The first point lies far outside the 48×36 map with a width-100 pen, so coordinates outside
    // the map must survive the round trip.
    s.stroke(199, 100, {{-500, -500}, {24, 18}});
    s.attrs.set(project::link, 199, project::onDblClick, "https://example.org/?a=1&b=2");
    step();
}

// Rebuilds what a journal holds on `picture`, as recovery does.
struct Rebuilt {
    Raster map;
    MapEditor editor;
    RegionAttributes attrs;
};
// The map is sized from the head, and the editor is reset on it before replay, as Session does.
// The table is optional and read only when a record held one. An ASSERT failure here returns from
// rebuild only, not from the calling test.
void rebuild(const JournalContent& c, const Raster& picture, Rebuilt& out) {
    out.map = Raster(c.head.width, c.head.height);
    out.editor.reset(out.map);
    project::replayOperations(c.operations, out.editor, out.map, picture);
    if (c.table) {
        ASSERT_TRUE(project::readJournalTable(*c.table, out.attrs));
    }
}

// No map file in the head; the default size matches Session's picture.
JournalHead headFor(const std::string& picturePath, int w = 48, int h = 36) {
    return {picturePath, w, h, std::nullopt};
}

// The journal file at `path` as recovery reads it.
JournalContent onDisk(const std::string& path) {
    // A parse failure is recorded but does not stop the test; the caller gets whatever was read up
    // to the failure.
    JournalContent c;
    const common::Status read = project::parseJournal(readFile(path), c);
    if (!read) ADD_FAILURE() << path << ": " << read.message();
    return c;
}

// A journal of one picture in a folder of its own.
class JournalOfAPicture : public ::testing::Test {
  protected:
    // Every fixture test starts from a journal whose head names /p/a.png at 48×36.
    void SetUp() override { journal.start(headFor("/p/a.png")); }
    TempDir dir;
    // Declared after `dir`, so the journal is destroyed first and any write it makes on closing
    // lands before the folder is deleted.
    RecoveryJournal journal{dir.file("recovery")};
};

} // namespace

TEST(RecoveryJournal, WritesNothingUntilTheFirstChange) {
    TempDir dir;
    const std::string folder = dir.file("state/recovery");
    RecoveryJournal journal(folder);
    journal.start(headFor("/pictures/a.jpg"));
    journal.stroke(1, 3, 4, 4); // logged by a press, but the project is not changed yet
    journal.flush();
    EXPECT_FALSE(fs::exists(journal.path()));
    journal.changed(RegionAttributes());
    journal.flush();
    ASSERT_TRUE(fs::exists(journal.path()));
    // Only the permission bits are compared; the mask drops the file-type bits of st_mode.
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the folder is the user's alone";
    ASSERT_EQ(::stat(journal.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(RecoveryJournal, GivesBackTheMapTheUndoListAndTheTableExactly) {
    TempDir dir;
    RecoveryJournal journal(dir.file("recovery"));
    // Built with an explicit length so the embedded NUL is kept; the head must carry binary map
    // bytes unchanged.
    std::string mapFile = std::string("GIF89a\0\x01", 8) + "more bytes";
    journal.start({"/p/my photo #1 50%.jpg", 48, 36, mapFile});
    Session s(journal);
    paintALittleOfEverything(s);

    const JournalContent c = onDisk(journal.path());
    EXPECT_EQ(c.head.picturePath, "/p/my photo #1 50%.jpg");
    EXPECT_EQ(c.head.width, 48);
    EXPECT_EQ(c.head.height, 36);
    EXPECT_EQ(c.head.mapFile, mapFile);
    Rebuilt r;
    rebuild(c, s.picture, r);
    EXPECT_TRUE(r.map == s.map);
    // Comparing the operation text, not only the pixels, shows that the undo history was recovered
    // too.
    EXPECT_EQ(r.editor.strokes(), s.editor.strokes());
    EXPECT_EQ(r.attrs.fields, s.attrs.fields);
    EXPECT_EQ(r.attrs.backgroundMusic, "sounds/волна.ogg");
    EXPECT_EQ(r.attrs.backgroundLoop, "1");
    EXPECT_EQ(r.attrs.backgroundVolume, "1");
    // Undo goes on through the recovered operations as it would have.
    for (int i = 0; i < 4; ++i) {
        s.editor.undo(s.map);
        r.editor.undo(r.map);
        EXPECT_TRUE(r.map == s.map) << "undo " << i + 1;
    }
}

TEST_F(JournalOfAPicture, RemovedBySavingAndWrittenWholeAtTheNextChange) {
    Session s(journal);
    s.fill(5, 1, 1);
    s.changed();
    journal.flush();
    ASSERT_TRUE(fs::exists(journal.path()));

    // Stands for a save: the file must be gone at once, not at the next flush.
    journal.remove();
    EXPECT_FALSE(fs::exists(journal.path())) << "gone when remove() returns";
    // No change since the removal, so a flush must not bring the file back.
    journal.flush();
    EXPECT_FALSE(fs::exists(journal.path()));

    // After a save, undo still reaches back to the opening: the new journal starts there too.
    s.polygon(9, {{0, 0}, {20, 0}, {0, 20}});
    s.changed();
    journal.flush();
    const JournalContent c = onDisk(journal.path());
    // The fill from before the save is still there: the rewritten journal holds the whole history
    // from the opening. A polygon is written as its colour, corner count and corners.
    EXPECT_EQ(c.operations, "F 5 1 1 P 9 3 0 0 20 0 0 20 ");
    Rebuilt r;
    rebuild(c, s.picture, r);
    EXPECT_TRUE(r.map == s.map);
}

// The change after remove() must not be lost to the removal, and the rewritten file holds both
// fills.
TEST_F(JournalOfAPicture, AChangeRightAfterARemovalKeepsTheFile) {
    Session s(journal);
    s.fill(5, 1, 1);
    s.changed();
    journal.remove();
    s.fill(6, 40, 30);
    s.changed();
    journal.flush();
    const JournalContent c = onDisk(journal.path());
    EXPECT_EQ(c.operations, "F 5 1 1 F 6 40 30 ");
}

// No flush is called: leaving the scope destroys the journal, which must write what is pending.
TEST(RecoveryJournal, PendingWorkIsWrittenWhenTheJournalCloses) {
    TempDir dir;
    std::string path;
    {
        RecoveryJournal journal(dir.file("recovery"));
        journal.start(headFor("/p/a.png"));
        journal.fill(2, 3, 4);
        journal.changed(RegionAttributes());
        path = journal.path();
    }
    const JournalContent c = onDisk(path);
    EXPECT_EQ(c.operations, "F 2 3 4 ");
}

TEST_F(JournalOfAPicture, WritesOnItsOwnWithinASecond) {
    journal.fill(2, 3, 4);
    journal.changed(RegionAttributes());
    // No flush: the writer's own pace. Polled, so a slow machine only makes the test slower.
    JournalContent c;
    // Up to 200 polls of 50 ms, about 10 seconds, ending as soon as the operations appear.
    for (int i = 0; i < 200 && c.operations.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // A half-written or unreadable file is ignored here and polled again.
        if (fs::exists(journal.path())) (void)project::parseJournal(readFile(journal.path()), c);
    }
    EXPECT_EQ(c.operations, "F 2 3 4 ");
}

TEST_F(JournalOfAPicture, ATruncatedJournalGivesAPrefixOrIsNotAJournal) {
    Session s(journal);
    paintALittleOfEverything(s);
    const std::string whole = readFile(journal.path());
    JournalContent full;
    ASSERT_TRUE(project::parseJournal(whole, full).ok());

    std::size_t lastOps = 0;
    bool headSeen = false;
    // Every prefix of the file, from empty to whole, is parsed.
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        JournalContent c;
        // Prefixes that fail to parse must all come before the head is complete. After that, each
        // prefix gives operations that extend the previous ones, that start the full text, and
        // that replay without error.
        const bool read = project::parseJournal(whole.substr(0, cut), c).ok();
        if (!read) {
            ASSERT_FALSE(headSeen) << "once the head is whole, every longer prefix reads";
            continue;
        }
        headSeen = true;
        ASSERT_EQ(full.operations.compare(0, c.operations.size(), c.operations), 0);
        ASSERT_GE(c.operations.size(), lastOps);
        lastOps = c.operations.size();
        Rebuilt r;
        rebuild(c, s.picture, r);
    }
    // The whole file gives every operation, so no record is lost at the end.
    EXPECT_EQ(lastOps, full.operations.size());
}

TEST(RecoveryJournal, ReadingStopsAtADamagedRecord) {
    JournalContent good;
    good.head = headFor("/p/a.png");
    good.operations = "F 1 2 3 ";
    good.table = project::journalTableBytes(RegionAttributes());
    const std::string bytes = project::journalBytes(good);

    // A flipped byte inside the last record fails its CRC; one in the head fails the journal.
    std::string flipped = bytes;
    // Six bytes from the end falls inside the last record, which holds the table: the operations
    // before it are kept, and the table is dropped as if never written.
    flipped[flipped.size() - 6] ^= 0x10;
    JournalContent c;
    ASSERT_TRUE(project::parseJournal(flipped, c).ok());
    EXPECT_EQ(c.operations, "F 1 2 3 ");
    EXPECT_FALSE(c.table);
    flipped = bytes;
    // Byte 16 lies inside the head, and a damaged head makes the whole file unreadable.
    flipped[16] ^= 0x01;
    EXPECT_FALSE(project::parseJournal(flipped, c).ok());
    // Neither empty input nor a first line with nothing after it counts as a journal.
    EXPECT_FALSE(project::parseJournal("", c).ok());
    EXPECT_FALSE(project::parseJournal("QZJOURNAL 2\n", c).ok());
}

TEST(RecoveryJournal, OperationsThatDoNotParseEndTheRecoveredPrefix) {
    struct Case {
        const char* text;
        const char* kept;
    };
    // Each case is written as a whole journal, and parsing still succeeds; only the longest run of
    // whole, valid operations from the start is kept. For example, in "F 1 2 3 5 5 " the stray "5
    // 5" is not an operation, so "F 1 2 3 " remains.
    const Case cases[] = {
        {"* 1 3 0 0 5 5 F 2 1 1 U R C ", "* 1 3 0 0 5 5 F 2 1 1 U R C "},
        {"F 1 2 3 5 5 ", "F 1 2 3 "},           // a point outside a stroke
        {"F 200 2 3 ", ""},                     // no such colour
        {"* 1 0 2 3 ", ""},                     // no pen of width 0
        {"W 1 256 2 3 ", ""},                   // tolerance beyond 255
        {"F 1 2 3 P 4 3 0 0 9 9 ", "F 1 2 3 "}, // a polygon cut short
        {"F 1 2 3 Z ", "F 1 2 3 "},             // no such operation
        {"F 1 2 3 F 1 2 3", "F 1 2 3 "},        // a token without its space
        {"F 1 99999999999999 3 ", ""},          // beyond any pointer
        {"F 1 2 -3 F 1 --2 3 ", "F 1 2 -3 "},   // a malformed number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        JournalContent in;
        in.head = headFor("/p/a.png");
        in.operations = c.text;
        const std::string bytes = project::journalBytes(in);
        JournalContent out;
        ASSERT_TRUE(project::parseJournal(bytes, out).ok());
        EXPECT_EQ(out.operations, c.kept);
    }
}

TEST(RecoveryJournal, TheTableKeepsEveryValueAsItIs) {
    RegionAttributes attrs;
    attrs.set(project::hint, 0, 0, "две\nстроки\tи таб");
    attrs.set(project::soundVolume, 199, 2, "0,5");
    // Ten bytes with a NUL in the middle, to show values are not cut at a NUL.
    attrs.set(project::link, 100, 1, std::string("nul\0inside", 10));
    attrs.backgroundMusic = "m.ogg";
    attrs.backgroundVolume = "";
    attrs.backgroundLoop = "0";
    RegionAttributes back;
    // An entry that `attrs` lacks; since `back.fields` must equal `attrs.fields` afterwards,
    // reading replaces the whole table rather than merging into it.
    back.set(project::video, 5, 0, "left from before");
    ASSERT_TRUE(project::readJournalTable(project::journalTableBytes(attrs), back));
    EXPECT_EQ(back.fields, attrs.fields);
    EXPECT_EQ(back.backgroundMusic, "m.ogg");
    EXPECT_EQ(back.backgroundVolume, "");
    EXPECT_EQ(back.backgroundLoop, "0");

    const std::string bytes = project::journalTableBytes(attrs);
    // Every strict prefix of the table bytes is refused, and the target is left exactly as it was.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        RegionAttributes untouched;
        ASSERT_FALSE(project::readJournalTable(bytes.substr(0, cut), untouched)) << cut;
        EXPECT_EQ(untouched.fields, RegionAttributes().fields);
    }
}

TEST_F(JournalOfAPicture, ManyTableChangesDoNotGrowTheFileWithoutBound) {
    RegionAttributes attrs;
    const std::string longText(4000, 'x');
    for (int c = 0; c < 200; ++c)
        attrs.set(project::hint, c, 0, longText); // a table of 800 kB
    for (int i = 0; i < 12; ++i) {
        attrs.set(project::link, 0, 0, std::to_string(i));
        journal.changed(attrs);
        journal.flush();
    }
    // Twelve changes, each flushed, stay under three tables' worth plus 1 MiB, so earlier copies
    // of the table cannot all pile up in the file.
    EXPECT_LT(fs::file_size(journal.path()), 3u * 800'000 + (1u << 20));
    const JournalContent c = onDisk(journal.path());
    RegionAttributes back;
    ASSERT_TRUE(project::readJournalTable(*c.table, back));
    // "11" is the value set on the last of the twelve passes, so the newest table is the one
    // recovered.
    EXPECT_EQ(back.get(project::link, 0, 0), "11");
}

TEST(RecoveryJournal, AFailedWriteIsReportedAndTriedAgain) {
    TempDir dir;
    // The journal folder cannot be made while a file has its name.
    writeFile(dir.file("state"), "in the way");
    RecoveryJournal journal(dir.file("state/recovery"));
    journal.start(headFor("/p/a.png"));
    journal.fill(1, 1, 1);
    journal.changed(RegionAttributes());
    journal.flush();
    EXPECT_FALSE(journal.lastError().ok());
    // The error message must name the journal's place so that the user can tell what failed.
    EXPECT_NE(journal.lastError().message().find("recovery"), std::string::npos);

    // With the obstacle gone, a plain flush retries the same pending work; nothing needs to be
    // logged again.
    fs::remove(dir.file("state"));
    journal.flush();
    EXPECT_TRUE(journal.lastError().ok());
    const JournalContent c = onDisk(journal.path());
    EXPECT_EQ(c.operations, "F 1 1 1 ");
}

TEST_F(JournalOfAPicture, AFullDiskLeavesTheLastWholeJournal) {
    journal.fill(1, 1, 1);
    journal.changed(RegionAttributes());
    journal.flush();
    const std::string before = readFile(journal.path());
    std::string fills;
    {
        // While this guard is alive, files may grow to only ten bytes more than the current
        // journal, too little for fifty more fills.
        const testing_support::FileSizeLimit full(before.size() + 10);
        for (int i = 0; i < 50; ++i) {
            journal.fill(2, i, 1);
            fills += "F 2 " + std::to_string(i) + " 1 ";
        }
        journal.changed(RegionAttributes());
        journal.flush();
        EXPECT_FALSE(journal.lastError().ok());
    }
    // The earlier complete journal is still readable, so a failed write does not destroy the old
    // file.
    EXPECT_EQ(onDisk(journal.path()).operations, "F 1 1 1 ");
    // Written whole again once the disk has room.
    journal.flush();
    EXPECT_TRUE(journal.lastError().ok());
    EXPECT_EQ(onDisk(journal.path()).operations, "F 1 1 1 " + fills);
}

TEST(RecoveryJournalFiles, NamesListsAndSetsAside) {
    TempDir dir;
    const std::string folder = dir.path().string();
    const std::string a = project::journalPathFor(folder, "/p/photo.jpg");
    // The name begins with the folder and the picture's file name followed by a dash; two pictures
    // with the same name in different folders get different journals.
    EXPECT_EQ(a.rfind(folder + "/photo.jpg-", 0), 0u);
    EXPECT_NE(a, project::journalPathFor(folder, "/q/photo.jpg"));
    // A long name is cut at a character's start.
    const std::string longName = "/p/" + std::string(63, 'a') + "жжж.jpg";
    const std::string cut =
        fs::u8path(project::journalPathFor(folder, longName)).filename().string();
    // 63 ASCII letters plus the first two-byte letter would make 65 bytes, so the name keeps the
    // 63 letters and goes straight to the dash rather than splitting a character.
    EXPECT_EQ(cut.substr(0, 64), std::string(63, 'a') + "-");

    writeFile(a, "x");
    const std::string b = project::journalPathFor(folder, "/q/photo.jpg");
    writeFile(b, "y");
    writeFile(folder + "/other.journal.unreadable", "z");
    // Neither a set-aside file nor a leftover with a random suffix is listed, which leaves only
    // `a` and `b`.
    writeFile(folder + "/other.journal.AbC123", "half written");
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(a, now - std::chrono::hours(2));
    fs::last_write_time(b, now - std::chrono::hours(1));
    const auto listed = project::listJournals(folder);
    ASSERT_EQ(listed.size(), 2u);
    // Newest first: `b`, changed an hour ago, comes before `a`, changed two hours ago.
    EXPECT_EQ(listed[0].path, b);
    EXPECT_EQ(listed[1].path, a);
    EXPECT_TRUE(project::listJournals(folder + "/missing").empty());

    std::string kept;
    ASSERT_TRUE(project::setJournalAside(a, kept).ok());
    EXPECT_EQ(kept, a + ".unreadable");
    writeFile(a, "again");
    ASSERT_TRUE(project::setJournalAside(a, kept).ok());
    // The `.unreadable` name is taken by the first set-aside, so the second gets a `.2` suffix and
    // keeps the second file's contents.
    EXPECT_EQ(kept, a + ".unreadable.2");
    EXPECT_EQ(readFile(kept), "again");
    // After two set-asides no file remains at `a`, so there is nothing left to rename.
    EXPECT_FALSE(project::setJournalAside(a, kept).ok()) << "nothing left to set aside";
}

TEST(JournalLock, OneHolderAtATimeAndFreeOnceItsProcessIsGone) {
    TempDir dir;
    const std::string journal = dir.file("a.journal");
    project::JournalLock first, second;
    EXPECT_EQ(first.take(journal), project::JournalLock::Outcome::Taken);
    // Taking the same journal again through the same lock is not an error.
    EXPECT_EQ(first.take(journal), project::JournalLock::Outcome::Taken) << "taken again: kept";
    EXPECT_EQ(second.take(journal), project::JournalLock::Outcome::Busy);
    EXPECT_TRUE(project::journalHeld(journal));
    EXPECT_EQ(second.take(dir.file("b.journal")), project::JournalLock::Outcome::Taken);
    first.release();
    EXPECT_FALSE(project::journalHeld(journal));
    // A lock that takes a second journal lets go of the one it held before, as the next line
    // checks.
    EXPECT_EQ(second.take(journal), project::JournalLock::Outcome::Taken);
    EXPECT_FALSE(project::journalHeld(dir.file("b.journal"))) << "its previous lock let go";
    second.release();

    // Held by a process that is then killed: free again, with no one to let go of it.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child takes the lock, reports through the pipe whether it succeeded, and then waits
    // until killed; it never returns into the test body.
    if (child == 0) {
        project::JournalLock held;
        const char byte = held.take(journal) == project::JournalLock::Outcome::Taken ? 1 : 0;
        [[maybe_unused]] const ssize_t n = ::write(ready[1], &byte, 1);
        for (;;)
            ::pause();
    }
    char byte = 0;
    // Blocks until the child has tried, so the check below cannot run before the lock is taken.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 1);
    EXPECT_TRUE(project::journalHeld(journal));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_FALSE(project::journalHeld(journal));
    EXPECT_EQ(first.take(journal), project::JournalLock::Outcome::Taken);
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(RecoveryJournal, TwoEditorsOnOnePictureWriteAJournalEach) {
    TempDir dir;
    const std::string folder = dir.file("recovery");
    RecoveryJournal first(folder), second(folder);
    // A claim on a picture whose journal is held fails, unless the second argument asks for
    // another journal; the second editor then gets the journal numbered 2.
    ASSERT_EQ(first.claim("/p/a.png"), project::JournalLock::Outcome::Taken);
    EXPECT_EQ(second.claim("/p/a.png"), project::JournalLock::Outcome::Busy);
    ASSERT_EQ(second.claim("/p/a.png", true), project::JournalLock::Outcome::Taken);
    first.start(headFor("/p/a.png"));
    second.start(headFor("/p/a.png"));
    EXPECT_EQ(first.path(), project::journalPathFor(folder, "/p/a.png"));
    EXPECT_EQ(second.path(), project::journalPathFor(folder, "/p/a.png", 2));

    Session one(first), two(second);
    one.stroke(3, 5, {{2, 2}, {20, 12}});
    two.fill(9, 40, 30);
    one.changed();
    two.attrs.set(project::link, 9, 0, "two.html");
    two.changed();
    first.flush();
    second.flush();
    one.fill(4, 1, 30);
    one.changed();
    first.flush();
    // Each editor's operations appear only in its own file: the stroke and the later fill in the
    // first, the fill alone in the second.
    EXPECT_EQ(onDisk(first.path()).operations, "* 3 5 2 2 20 12 F 4 1 30 ");
    EXPECT_EQ(onDisk(second.path()).operations, "F 9 40 30 ");
    EXPECT_EQ(project::journalsOfPicture(folder, "/p/a.png").size(), 2u);

    // One saves: the other's journal is untouched and goes on.
    first.remove();
    EXPECT_FALSE(fs::exists(project::journalPathFor(folder, "/p/a.png")));
    two.undo();
    two.changed();
    second.flush();
    const JournalContent c = onDisk(second.path());
    EXPECT_EQ(c.operations, "F 9 40 30 U ");
    RegionAttributes back;
    ASSERT_TRUE(c.table && project::readJournalTable(*c.table, back));
    EXPECT_EQ(back.get(project::link, 9, 0), "two.html");
}

TEST(RecoveryJournal, ReleasedItWritesNothingUntilClaimedAgain) {
    TempDir dir;
    RecoveryJournal journal(dir.file("recovery"));
    ASSERT_EQ(journal.claim("/p/a.png"), project::JournalLock::Outcome::Taken);
    // After release, the journal writes nothing and reports an empty path, even though start and
    // changes follow.
    journal.release();
    EXPECT_FALSE(project::journalHeld(project::journalPathFor(dir.file("recovery"), "/p/a.png")));
    journal.start(headFor("/p/a.png"));
    journal.fill(1, 1, 1);
    journal.changed(RegionAttributes());
    journal.flush();
    EXPECT_EQ(journal.path(), "");
    EXPECT_TRUE(project::listJournals(dir.file("recovery")).empty());
}

TEST(RecoveryJournal, HostileFilesWhereAJournalLivesAreNeitherFollowedNorWaitedFor) {
    TempDir dir;
    const std::string folder = dir.file("recovery");
    fs::create_directories(folder);
    JournalContent content;
    content.head = headFor("/p/a.png");
    content.operations = "F 1 2 3 ";
    const std::string real = dir.file("real.journal");
    writeFile(real, project::journalBytes(content));
    // The real journal reads fine, so each failure below comes from the kind of file, not its
    // contents.
    ASSERT_TRUE(project::readJournalFile(real, *std::make_unique<std::string>()).ok());

    const std::string fifo = folder + "/fifo.journal";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string toJournal = folder + "/link.journal";
    fs::create_symlink(real, toJournal);
    const std::string toZero = folder + "/zero.journal";
    fs::create_symlink("/dev/zero", toZero);
    const std::string huge = folder + "/huge.journal";
    writeFile(huge, project::journalBytes(content));
    // One byte over the size limit; the file is sparse, so this uses almost no disk.
    fs::resize_file(huge, project::kMaxJournalBytes + 1); // sparse: costs no disk
    const std::string device = folder + "/device.journal";
    // Making a character device needs privileges, so it is tested only when mknod succeeds.
    const bool haveDevice = ::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0;

    std::vector<std::string> hostile{fifo, toJournal, toZero, huge};
    if (haveDevice) hostile.push_back(device);
    for (const std::string& path : hostile) {
        SCOPED_TRACE(path);
        // Starts non-empty to show that a refused read empties the output.
        std::string bytes = "left over";
        auto reading =
            std::async(std::launch::async, [&] { return project::readJournalFile(path, bytes); });
        if (reading.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            // Blocked in open: a writer lets it through, so that the test can end.
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
            ADD_FAILURE() << "reading waited";
        }
        EXPECT_FALSE(reading.get().ok());
        EXPECT_TRUE(bytes.empty());
    }

    // Listed without being opened, each marked as what it is.
    const auto listed = project::listJournals(folder);
    ASSERT_EQ(listed.size(), hostile.size());
    // All five kinds are listed, but only the oversized file is a regular file; links, the FIFO
    // and the device are marked as not regular.
    for (const project::JournalFile& file : listed)
        EXPECT_EQ(file.regular, file.path == huge) << file.path;
}

TEST(RecoveryJournal, AppendsNeverFollowALinkPlantedInTheJournalsPlace) {
    TempDir dir;
    RecoveryJournal journal(dir.file("recovery"));
    journal.start(headFor("/p/a.png"));
    journal.fill(1, 1, 1);
    journal.changed(RegionAttributes());
    journal.flush();
    const std::string victim = dir.file("victim");
    writeFile(victim, "mine");
    fs::remove(journal.path());
    // A link to another file now stands where the journal was.
    fs::create_symlink(victim, journal.path());
    journal.fill(2, 2, 2);
    journal.changed(RegionAttributes());
    journal.flush();
    // The append after the link was planted wrote nothing into the link's target.
    EXPECT_EQ(readFile(victim), "mine");
    journal.flush(); // after the failed append the journal is written whole, in place of the link
    EXPECT_FALSE(fs::is_symlink(journal.path()));
    EXPECT_EQ(onDisk(journal.path()).operations, "F 1 1 1 F 2 2 2 ");
    EXPECT_EQ(readFile(victim), "mine");
    // The folder still grants only the owner's permissions.
    EXPECT_EQ(fs::status(dir.file("recovery")).permissions() & fs::perms::all,
              fs::perms::owner_all);
}

TEST(RecoveryJournal, SaveAsKeepsTheOldJournalUntilTheNewOneIsWritten) {
    TempDir dir;
    const std::string folder = dir.file("recovery");
    RecoveryJournal journal(folder);
    journal.start(headFor("/p/a.png"));
    Session s(journal);
    s.stroke(3, 5, {{2, 2}, {20, 12}});
    s.changed();
    journal.flush();
    const std::string old = journal.path();
    {
        // Nothing can be written: the old journal is the work's only safety.
        const testing_support::FileSizeLimit full(0);
        // Under a zero size limit the new journal cannot be written, and the old file must not be
        // removed before it is.
        journal.moveTo("/p/b.jpg");
        journal.flush();
        EXPECT_FALSE(journal.lastError().ok());
        EXPECT_EQ(onDisk(old).operations, "* 3 5 2 2 20 12 ");
    }
    journal.flush();
    ASSERT_TRUE(journal.lastError().ok());
    // Once writes succeed, the journal lives under the new picture's name with the head updated
    // and all operations kept, and the old file is removed and its lock released.
    EXPECT_EQ(journal.path(), project::journalPathFor(folder, "/p/b.jpg"));
    const JournalContent moved = onDisk(journal.path());
    EXPECT_EQ(moved.head.picturePath, "/p/b.jpg");
    EXPECT_EQ(moved.operations, "* 3 5 2 2 20 12 ");
    EXPECT_FALSE(fs::exists(old)) << "gone once the new one is written";
    EXPECT_FALSE(project::journalHeld(old));
}

TEST(RecoveryJournalFiles, LeftoversOfKilledWritesGoUnlessTheirJournalIsHeld) {
    TempDir dir;
    const std::string folder = dir.path().string();
    // The journal for b.png is numbered 2, so the held name differs from the free one.
    const std::string free = project::journalPathFor(folder, "/p/a.png");
    const std::string held = project::journalPathFor(folder, "/p/b.png", 2);
    for (const std::string& name : {free, free + ".AbC123", held + ".XyZ789", free + ".unreadable",
                                    folder + "/notes.txt.AbC123"})
        writeFile(name, "x");
    project::JournalLock lock;
    ASSERT_EQ(lock.take(held), project::JournalLock::Outcome::Taken);
    // Only files with a random suffix that belong to a journal no one holds are removed. The
    // journal itself, a set-aside `.unreadable` file and files that are not journal names are
    // kept.
    project::removeLeftovers(folder);
    EXPECT_FALSE(fs::exists(free + ".AbC123"));
    EXPECT_TRUE(fs::exists(held + ".XyZ789")) << "its editor may be writing it";
    EXPECT_TRUE(fs::exists(free));
    EXPECT_TRUE(fs::exists(free + ".unreadable"));
    EXPECT_TRUE(fs::exists(folder + "/notes.txt.AbC123"));
}

TEST(RecoveryJournal, APolygonBeyondTheCornerLimitEndsTheRecoveredPrefix) {
    // Builds a polygon operation of `n` corners in colour 5, with corners cycling inside the 48×36
    // map.
    const auto polygon = [](int n) {
        std::string text = "P 5 " + std::to_string(n) + " ";
        for (int i = 0; i < n; ++i)
            text += std::to_string(i % 40) + " " + std::to_string(i % 30) + " ";
        return text;
    };
    for (const int n : {project::kMaxPolygonCorners, project::kMaxPolygonCorners + 1, 1000000}) {
        SCOPED_TRACE(n);
        JournalContent content;
        content.head = headFor("/p/a.png");
        content.operations = "F 1 2 3 " + polygon(n) + "U ";
        JournalContent read;
        ASSERT_TRUE(project::parseJournal(project::journalBytes(content), read).ok());
        // At the limit the polygon and the undo after it are kept; one corner more, or a million,
        // cuts the prefix just before the polygon.
        EXPECT_EQ(read.operations,
                  n <= project::kMaxPolygonCorners ? content.operations : "F 1 2 3 ");
    }
    // The tool itself takes no more corners than a journal may hold.
    project::ToolState tools;
    tools.setTool(project::Tool::Polygon);
    for (int i = 0; i < project::kMaxPolygonCorners; ++i)
        ASSERT_TRUE(tools.addCorner({i, i}));
    // The polygon tool refuses a corner beyond the limit, so it cannot build a polygon that a
    // journal would drop.
    EXPECT_FALSE(tools.addCorner({1, 1}));
    EXPECT_EQ(int(tools.closePolygon().size()), project::kMaxPolygonCorners);
}
