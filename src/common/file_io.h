#pragma once
// Whole-file reading and crash-safe writing.

#include "common/status.h"

#include <string>

namespace common {

// Reads the whole file into `bytes`.
Status readFileBytes(const std::string& path, std::string& bytes);

// Who may read a file written: everyone the user's umask lets (published files), or the user
// alone.
enum class FileAccess { Shared, Private };

// Writes `bytes` to a temporary file in the same folder, flushes it to disk and renames it over
// `path`, so a failure never leaves a half-written file: the old file stays whole. The rename is
// flushed to disk with the folder too.
Status writeFileAtomically(const std::string& path, const std::string& bytes,
                           FileAccess access = FileAccess::Shared);

// Byte copy of `from` to `to`, replacing `to`; written atomically.
Status copyFileBytes(const std::string& from, const std::string& to);

bool fileExists(const std::string& path);

// Writes all of `bytes` to the open file `fd`, going on after partial writes and interruptions;
// 0, or the errno of the failure.
int writeAll(int fd, const std::string& bytes);

} // namespace common
