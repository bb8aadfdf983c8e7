#pragma once
// The lock that makes a recovery journal one editor's: a file "JOURNAL.lock" beside the journal,
// held with flock for as long as the editor keeps the journal. The system drops the lock when
// the process ends in any way, a kill included, so a journal whose lock is free is work left
// behind. The journal file itself cannot carry the lock: it is replaced by renames.

#include "common/status.h"

#include <string>

namespace project {

class JournalLock {
  public:
    enum class Outcome { Taken, Busy, Failed };

    JournalLock() = default;
    ~JournalLock();
    JournalLock(JournalLock&& other) noexcept;
    JournalLock& operator=(JournalLock&& other) noexcept;
    JournalLock(const JournalLock&) = delete;
    JournalLock& operator=(const JournalLock&) = delete;

    // Takes the lock of the journal at `journalPath` without waiting, releasing what this one
    // held before only when it is taken. Busy: another editor (or another JournalLock of this
    // process) holds it. Failed: the lock file cannot be made; `error` says why.
    Outcome take(const std::string& journalPath, std::string* error = nullptr);
    // Lets go of the lock (and removes its file).
    void release();

    bool held() const { return m_fd >= 0; }
    // The journal whose lock is held; empty when none.
    const std::string& journalPath() const { return m_journal; }

  private:
    int m_fd = -1;
    std::string m_journal;
};

// True when some editor holds the lock of the journal at `journalPath`.
bool journalHeld(const std::string& journalPath);

} // namespace project
