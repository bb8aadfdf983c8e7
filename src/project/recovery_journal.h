#pragma once
// The recovery journal: the unsaved work on one picture, kept on disk so that a crash, a kill or
// a power cut loses at most the last second or so of it.
//
// One file a picture, "NAME-HASH.journal" in the journal folder (HASH of the picture's absolute
// path), written only while the project holds unsaved changes. Its bytes: the magic line
// "QZJOURNAL 1\n", then records, each
//   kind (1 byte), payload length (4 bytes, little-endian), payload, CRC-32 of the three.
// Kinds:
//   'H' the head, always first: picture path, width, height, and the map file's bytes as they
//       were at opening (or a note that there was none);
//   'O' operations of the map editor, text that continues the previous 'O' record (a stroke may
//       span records): "* color width x y " then "x y " per point, "F color x y ",
//       "W color tolerance x y ", "P color n x1 y1 ... xn yn ", "U " (undo), "R " (redo),
//       "C " ("Очистить карту");
//   'T' the attribute table with the background music, the last one counting.
// Strings inside payloads are a 4-byte length and the bytes.
//
// The file is created whole under a temporary name and renamed into place, and then only
// appended to; a record cut short by a kill fails its length or CRC, and reading stops there. So
// a journal always gives its head and a prefix of the operations, or it is not a journal.
//
// The editor's thread only appends to memory; a writer thread of this class writes what is new
// and flushes it to the disk every half second, and at once when changed() tells it of new work.

#include "common/raster.h"
#include "common/status.h"
#include "project/journal_lock.h"
#include "project/map_editor.h"
#include "project/region_attributes.h"

#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace project {

struct JournalHead {
    std::string picturePath; // absolute
    int width = 0;
    int height = 0;
    std::optional<std::string> mapFile; // the map file's bytes at opening; none: there was none
};

// What a journal holds.
struct JournalContent {
    JournalHead head;
    std::string operations;           // whole operations only, each checked (see replayOperations)
    std::optional<std::string> table; // the last table record's payload
};

// Reads a journal's bytes. Fails when they do not begin with the magic line and a whole head;
// otherwise reads records up to the end or to the first one that is cut short, damaged or holds
// an operation or table that does not parse, and keeps what came before it.
common::Status parseJournal(const std::string& bytes, JournalContent& content);

// The bytes of a journal holding `content` whole, as the writer first writes it.
std::string journalBytes(const JournalContent& content);

// The table record's payload for `attrs` (every value exactly, the background music included),
// and back. Reading fails on a payload that does not parse; `attrs` is then unchanged.
std::string journalTableBytes(const RegionAttributes& attrs);
bool readJournalTable(const std::string& payload, RegionAttributes& attrs);

// Applies `operations` (as parseJournal leaves them) through `editor` to `map`, the map given
// to editor.reset; `picture` is the opened picture the magic wand reads.
void replayOperations(const std::string& operations, MapEditor& editor, common::Raster& map,
                      const common::Raster& picture);

// A journal larger than this is no journal the editor wrote; it is set aside unread.
inline constexpr std::uint64_t kMaxJournalBytes = std::uint64_t(1) << 30;

// Reads the journal at `path`: only a regular file, never through a symbolic link, never
// waiting (a FIFO or a device fails at once), and none larger than kMaxJournalBytes.
common::Status readJournalFile(const std::string& path, std::string& bytes);

// The journal file of the picture at `canonicalPath` in `folder`. Several editors on one picture
// keep a journal each: slot 1 is the picture's first journal, "NAME-HASH.journal"; slot n > 1 is
// "NAME-HASH.n.journal".
inline constexpr int kJournalSlots = 16;
std::string journalPathFor(const std::string& folder, const std::string& canonicalPath,
                           int slot = 1);

// The journals in `folder` ("*.journal", whatever kind of file stands there; none is followed
// or opened), newest first by the time of their last change.
struct JournalFile {
    std::string path;
    std::time_t written = 0;
    long writtenNanoseconds = 0;
    bool regular = true; // a regular file; else something planted there
};
std::vector<JournalFile> listJournals(const std::string& folder);

// The journal files of the picture at `canonicalPath` in `folder` (any slot, any kind of file),
// newest first.
std::vector<JournalFile> journalsOfPicture(const std::string& folder,
                                           const std::string& canonicalPath);

// Removes what writes killed half-way left in `folder`: the temporary files of journals whose
// lock no editor holds.
void removeLeftovers(const std::string& folder);

// Renames an unreadable journal to "PATH.unreadable" (".2", ... when taken); gives the new path.
common::Status setJournalAside(const std::string& path, std::string& keptAs);

class RecoveryJournal {
  public:
    // Journals in `folder` (made, private to the user, when first needed); none when empty.
    explicit RecoveryJournal(std::string folder);
    // Writes what is pending.
    ~RecoveryJournal();
    RecoveryJournal(const RecoveryJournal&) = delete;
    RecoveryJournal& operator=(const RecoveryJournal&) = delete;

    const std::string& folder() const { return m_folder; }
    bool enabled() const { return !m_folder.empty(); }

    // Takes a journal of the picture at `canonicalPath` for the project opened next, locked
    // while it is this one's: the picture's first journal, or, `another`, the first slot no
    // editor holds. Busy: another editor holds the first (with `another`: every slot); what
    // this journal held stays. Failed: no lock can be made now (lastError() says why); the
    // journal is that slot's all the same and is written once its lock can be taken.
    JournalLock::Outcome claim(const std::string& canonicalPath, bool another = false);
    // The project opened next keeps no journal (the user chose so), until the next claim().
    void release();
    // A project was opened: its journal, the one claimed for head.picturePath (claimed now
    // when none is and release() was not asked for; none when busy), holds `head`, then
    // `operations` (a journal's, when the work is recovered) and the table changed() gives.
    // Nothing is written before the first change.
    void start(JournalHead head, std::string operations = {});
    // The project's picture is now the one at `canonicalPath` ("Сохранить как"): the journal
    // moves to a journal of that picture, with everything it holds. The old file goes only
    // once the new one is on the disk.
    void moveTo(const std::string& canonicalPath);
    // The path of the open project's journal; empty before start, when disabled or released.
    std::string path() const;

    // The map editor's operations, in the order the editor carried them out. A stroke is open
    // from stroke() to the next other operation; a point with none open is a bug, left out.
    void stroke(int color, int width, int x, int y);
    void strokePoint(int x, int y);
    void fill(int color, int x, int y);
    void wand(int color, int tolerance, int x, int y);
    void polygon(int color, const std::vector<PixelPoint>& corners);
    void undo();
    void redo();
    void clear();
    // The project holds unsaved changes: the journal is written from now on, with `attrs` as
    // its table when that differs from the last one. The writer writes what is new at once,
    // without waiting for its next turn (the editor calls this twice a second while the work
    // changes).
    void changed(const RegionAttributes& attrs);

    // The work is in the project's files, or the user gave it up: the journal file is removed
    // (this waits until it is); a later change writes it anew, with every operation since
    // opening.
    void remove();
    // Writes what is pending and waits until it is on the disk.
    void flush();
    // The last failure of the writer (success once a write succeeds again).
    common::Status lastError() const;

  private:
    struct Work;
    void append(const std::string& text);
    void writerLoop();
    Work takeWork();
    void perform(Work& work);

    const std::string m_folder;
    bool m_strokeOpen = false; // the editor's thread only
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    // Everything below is guarded by m_mutex.
    JournalLock m_lock;           // of m_claimed; taken again before writing when not held
    std::string m_claimed;        // the journal claimed for the next start()
    std::string m_claimedPicture; // its picture
    bool m_declined = false;      // release(): no journal until the next claim()
    JournalLock m_supersededLock; // the journal "Сохранить как" left, removed once the new one
    std::string m_superseded; // is on the disk (or the work is saved)
    std::string m_path;
    std::uint64_t m_generation = 0; // counts start() and moveTo(): whose journal a write was for
    JournalHead m_head;
    std::shared_ptr<const std::string> m_headRecord;
    std::string m_operations;    // since opening
    std::size_t m_opsOnDisk = 0; // of m_operations, in the file
    std::string m_table;
    bool m_tableOnDisk = false;
    bool m_wanted = false;     // unsaved changes: the file should exist
    bool m_fileExists = false; // as this journal wrote it
    bool m_removeFile = false; // remove() asked, not yet done
    std::uint64_t m_fileBytes = 0;
    std::uint64_t m_requested = 0; // flush tickets
    std::uint64_t m_served = 0;
    bool m_due = false; // changed() asks for a write now
    bool m_stop = false;
    common::Status m_error = common::Status::success();
    std::thread m_writer;
};

} // namespace project
