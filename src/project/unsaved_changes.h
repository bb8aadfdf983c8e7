#pragma once
// Whether the open project holds work that is not in its files yet. Every change to the map
// (painting, undo, clearing) and every attribute or background-music value stored with a new
// value calls mark(); opening a project and a save that ran to its end call clear(). This is
// the one place that hears of each change, so whatever must follow the user's work (the
// question before discarding it) hooks in here.

#include <cstdint>

namespace project {

class UnsavedChanges {
  public:
    void mark() {
        ++m_count;
        ++m_marks;
    }
    void clear() { m_count = 0; }
    bool any() const { return m_count != 0; }
    // Changes since opening or the last save.
    std::uint64_t count() const { return m_count; }
    // Changes since the program started; tells a poller that something changed since it looked.
    std::uint64_t marks() const { return m_marks; }

  private:
    std::uint64_t m_count = 0;
    std::uint64_t m_marks = 0;
};

} // namespace project
