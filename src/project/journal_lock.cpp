/*
 * Holds a flock on a separate lock file beside a journal, so one editor at a time works on it.
 * take opens or creates the file, locks it without waiting and checks that the path still names
 * the locked file; release unlinks the file before closing it, and the moves hand the descriptor
 * over so only one object releases it.
 */
#include "project/journal_lock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace project {

namespace {

std::string lockPathOf(const std::string& journalPath) {
    return journalPath + ".lock";
}

} // namespace

JournalLock::~JournalLock() {
    release();
}

JournalLock::JournalLock(JournalLock&& other) noexcept
    : m_fd(other.m_fd), m_journal(std::move(other.m_journal)) {
    other.m_fd = -1;
    other.m_journal.clear();
}

JournalLock& JournalLock::operator=(JournalLock&& other) noexcept {
    if (this != &other) {
        release();
        m_fd = other.m_fd;
        m_journal = std::move(other.m_journal);
        other.m_fd = -1;
        other.m_journal.clear();
    }
    return *this;
}

JournalLock::Outcome JournalLock::take(const std::string& journalPath, std::string* error) {
    // Taking the same journal again is a no-op, not Busy: a second flock on a new descriptor would
    // conflict with this one's.
    if (held() && m_journal == journalPath) return Outcome::Taken;
    const std::string path = lockPathOf(journalPath);
    const auto fail = [&](int err) {
        if (error) *error = path + ": " + std::strerror(err);
        return Outcome::Failed;
    };
    // A holder that lets go removes the file: a lock taken on a file no longer at the path
    // locks nothing, so the path is checked again after locking.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd =
            ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0) return fail(errno);
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            return fail(EINVAL);
        }
        // LOCK_NB: a held lock reports EWOULDBLOCK at once, which is Busy rather than an error.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            ::close(fd);
            if (err == EWOULDBLOCK) return Outcome::Busy;
            return fail(err);
        }
        struct stat there {};
        // Same device and inode: the locked file is still the one at the path. Otherwise its
        // holder removed it meanwhile, so close and try again with a fresh file.
        if (::lstat(path.c_str(), &there) == 0 && there.st_dev == opened.st_dev &&
            there.st_ino == opened.st_ino) {
            // Only now is the old lock let go, so a failed take leaves it held.
            release();
            m_fd = fd;
            m_journal = journalPath;
            return Outcome::Taken;
        }
        ::close(fd);
    }
    // Losing that race eight times in a row ends as a failure with EAGAIN.
    return fail(EAGAIN);
}

void JournalLock::release() {
    if (m_fd < 0) return;
    ::unlink(lockPathOf(m_journal).c_str());
    ::close(m_fd);
    m_fd = -1;
    m_journal.clear();
}

bool journalHeld(const std::string& journalPath) {
    JournalLock probe;
    // Taken here means nobody held it; the probe's destructor then releases it and removes the
    // file. Failed also yields false.
    return probe.take(journalPath) == JournalLock::Outcome::Busy;
}

} // namespace project
