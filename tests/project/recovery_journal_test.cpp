#include "project/recovery_journal.h"

#include "project/palette.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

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
    Raster r(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            r.setPixel(x, y, (x < w / 2 ? 0x204080 : 0xC0A020) + (y < h / 3 ? 0x101010 : 0));
    return r;
}

// The editor and its journal, driven as the main window drives them.
struct Session {
    explicit Session(RecoveryJournal& journal, int w = 48, int h = 36)
        : picture(testPicture(w, h)), map(w, h), journal(journal) {
        editor.reset(map);
    }
    void stroke(int color, int width, std::vector<project::PixelPoint> points) {
        editor.beginStroke(color, width, points[0].x, points[0].y);
        journal.stroke(color, width, points[0].x, points[0].y);
        for (std::size_t i = 1; i < points.size(); ++i) {
            editor.lineTo(map, points[i].x, points[i].y);
            journal.strokePoint(points[i].x, points[i].y);
        }
    }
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
    const auto step = [&s] {
        s.changed();
        s.journal.flush();
    };
    s.stroke(3, 5, {{2, 2}, {10, 4}, {20, 12}});
    step();
    s.fill(7, 40, 30);
    s.attrs.set(project::hint, 7, project::onClick, "Озеро\tи \"лес\"\r\n#1 50%");
    step();
    s.wand(12, 20, 5, 30);
    s.polygon(19, {{1, 1}, {30, 3}, {25, 20}, {4, 15}});
    step();
    s.undo();
    s.stroke(150, 1, {{47, 0}, {0, 35}});
    step();
    s.clear();
    s.attrs.backgroundMusic = "sounds/волна.ogg";
    s.attrs.backgroundLoop = "1";
    step();
    s.undo();
    s.redo();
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
void rebuild(const JournalContent& c, const Raster& picture, Rebuilt& out) {
    out.map = Raster(c.head.width, c.head.height);
    out.editor.reset(out.map);
    project::replayOperations(c.operations, out.editor, out.map, picture);
    if (c.table) {
        ASSERT_TRUE(project::readJournalTable(*c.table, out.attrs));
    }
}

JournalHead headFor(const std::string& picturePath, int w = 48, int h = 36) {
    return {picturePath, w, h, std::nullopt};
}

// The journal file at `path` as recovery reads it.
JournalContent onDisk(const std::string& path) {
    JournalContent c;
    const common::Status read = project::parseJournal(readFile(path), c);
    if (!read) ADD_FAILURE() << path << ": " << read.message();
    return c;
}

// A journal of one picture in a folder of its own.
class JournalOfAPicture : public ::testing::Test {
  protected:
    void SetUp() override { journal.start(headFor("/p/a.png")); }
    TempDir dir;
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
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the folder is the user's alone";
    ASSERT_EQ(::stat(journal.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(RecoveryJournal, GivesBackTheMapTheUndoListAndTheTableExactly) {
    TempDir dir;
    RecoveryJournal journal(dir.file("recovery"));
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

    journal.remove();
    EXPECT_FALSE(fs::exists(journal.path())) << "gone when remove() returns";
    journal.flush();
    EXPECT_FALSE(fs::exists(journal.path()));

    // After a save, undo still reaches back to the opening: the new journal starts there too.
    s.polygon(9, {{0, 0}, {20, 0}, {0, 20}});
    s.changed();
    journal.flush();
    const JournalContent c = onDisk(journal.path());
    EXPECT_EQ(c.operations, "F 5 1 1 P 9 3 0 0 20 0 0 20 ");
    Rebuilt r;
    rebuild(c, s.picture, r);
    EXPECT_TRUE(r.map == s.map);
}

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
    for (int i = 0; i < 200 && c.operations.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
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
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        JournalContent c;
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
    flipped[flipped.size() - 6] ^= 0x10;
    JournalContent c;
    ASSERT_TRUE(project::parseJournal(flipped, c).ok());
    EXPECT_EQ(c.operations, "F 1 2 3 ");
    EXPECT_FALSE(c.table);
    flipped = bytes;
    flipped[16] ^= 0x01;
    EXPECT_FALSE(project::parseJournal(flipped, c).ok());
    EXPECT_FALSE(project::parseJournal("", c).ok());
    EXPECT_FALSE(project::parseJournal("QZJOURNAL 2\n", c).ok());
}

TEST(RecoveryJournal, OperationsThatDoNotParseEndTheRecoveredPrefix) {
    struct Case {
        const char* text;
        const char* kept;
    };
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
    attrs.set(project::link, 100, 1, std::string("nul\0inside", 10));
    attrs.backgroundMusic = "m.ogg";
    attrs.backgroundVolume = "";
    attrs.backgroundLoop = "0";
    RegionAttributes back;
    back.set(project::video, 5, 0, "left from before");
    ASSERT_TRUE(project::readJournalTable(project::journalTableBytes(attrs), back));
    EXPECT_EQ(back.fields, attrs.fields);
    EXPECT_EQ(back.backgroundMusic, "m.ogg");
    EXPECT_EQ(back.backgroundVolume, "");
    EXPECT_EQ(back.backgroundLoop, "0");

    const std::string bytes = project::journalTableBytes(attrs);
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
    EXPECT_LT(fs::file_size(journal.path()), 3u * 800'000 + (1u << 20));
    const JournalContent c = onDisk(journal.path());
    RegionAttributes back;
    ASSERT_TRUE(project::readJournalTable(*c.table, back));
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
    EXPECT_NE(journal.lastError().message().find("recovery"), std::string::npos);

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
        const testing_support::FileSizeLimit full(before.size() + 10);
        for (int i = 0; i < 50; ++i) {
            journal.fill(2, i, 1);
            fills += "F 2 " + std::to_string(i) + " 1 ";
        }
        journal.changed(RegionAttributes());
        journal.flush();
        EXPECT_FALSE(journal.lastError().ok());
    }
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
    EXPECT_EQ(a.rfind(folder + "/photo.jpg-", 0), 0u);
    EXPECT_NE(a, project::journalPathFor(folder, "/q/photo.jpg"));
    // A long name is cut at a character's start.
    const std::string longName = "/p/" + std::string(63, 'a') + "жжж.jpg";
    const std::string cut =
        fs::u8path(project::journalPathFor(folder, longName)).filename().string();
    EXPECT_EQ(cut.substr(0, 64), std::string(63, 'a') + "-");

    writeFile(a, "x");
    const std::string b = project::journalPathFor(folder, "/q/photo.jpg");
    writeFile(b, "y");
    writeFile(folder + "/other.journal.unreadable", "z");
    writeFile(folder + "/other.journal.AbC123", "half written");
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(a, now - std::chrono::hours(2));
    fs::last_write_time(b, now - std::chrono::hours(1));
    const auto listed = project::listJournals(folder);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].path, b);
    EXPECT_EQ(listed[1].path, a);
    EXPECT_TRUE(project::listJournals(folder + "/missing").empty());

    std::string kept;
    ASSERT_TRUE(project::setJournalAside(a, kept).ok());
    EXPECT_EQ(kept, a + ".unreadable");
    writeFile(a, "again");
    ASSERT_TRUE(project::setJournalAside(a, kept).ok());
    EXPECT_EQ(kept, a + ".unreadable.2");
    EXPECT_EQ(readFile(kept), "again");
    EXPECT_FALSE(project::setJournalAside(a, kept).ok()) << "nothing left to set aside";
}
