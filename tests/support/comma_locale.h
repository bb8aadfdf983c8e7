#pragma once
// A C library locale whose decimal separator is a comma, for tests of texts that must not
// follow the system's locale. The locale is compiled with localedef into a folder the object
// owns and found through LOCPATH, so no generated locale of the machine is needed; only the
// locale sources (Debian's package locales).

#include "support/test_files.h"

#include <clocale>
#include <cstdlib>
#include <string>

namespace testing_support {

// Sets LC_NUMERIC to a Russian UTF-8 locale for the life of the object and restores "C" and
// LOCPATH afterwards. When it cannot, active() is false and error() says why.
class ScopedCommaLocale {
  public:
    ScopedCommaLocale() {
        const std::string compiled = m_dir.file("ru_RU.UTF-8");
        const ProgramRun run =
            runProgram("/usr/bin/localedef", {"-c", "-i", "ru_RU", "-f", "UTF-8", compiled},
                       m_dir.path().string());
        const char* old = std::getenv("LOCPATH");
        if (old) m_oldPath = old;
        m_hadPath = old != nullptr;
        ::setenv("LOCPATH", m_dir.path().c_str(), 1);
        if (std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") &&
            std::string(std::localeconv()->decimal_point) == ",") {
            m_active = true;
            return;
        }
        m_error = "no locale with a decimal comma: localedef -i ru_RU (package locales) gave " +
                  std::to_string(run.exitCode) + ": " + run.err;
    }
    ~ScopedCommaLocale() {
        std::setlocale(LC_NUMERIC, "C");
        if (m_hadPath)
            ::setenv("LOCPATH", m_oldPath.c_str(), 1);
        else
            ::unsetenv("LOCPATH");
    }
    ScopedCommaLocale(const ScopedCommaLocale&) = delete;
    ScopedCommaLocale& operator=(const ScopedCommaLocale&) = delete;

    bool active() const { return m_active; }
    const std::string& error() const { return m_error; }

  private:
    TempDir m_dir;
    bool m_active = false;
    bool m_hadPath = false;
    std::string m_oldPath;
    std::string m_error;
};

} // namespace testing_support
