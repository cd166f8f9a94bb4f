// Small files the program keeps for itself between runs (what it learnt once and need not learn
// again), in a folder of the user's, and the state of a file that such a file depends on.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace inkveil::platform {

// The folder of the kept files, without a trailing separator: on Windows
// %LOCALAPPDATA%\inkveil, elsewhere $XDG_CACHE_HOME/inkveil or ~/.cache/inkveil. Empty when the
// user's folder is not known (or not an absolute path).
std::string KeptFilesFolder();

// The bytes of the kept file at path; nothing when it is missing, larger than maxSize or not to
// be trusted: not a plain file, a link (on Windows any reparse point), or (POSIX) a file of
// another user or one that others may write.
std::optional<std::string> ReadKeptFile(const std::string& path, std::size_t maxSize);

// Replaces the kept file at path by bytes, whole: written into a new temporary file beside it,
// then renamed over it. The file's folder is made when it is not there (outside Windows its
// parent too, the user's cache folder); on Windows a folder that is a reparse point is not
// written into (the file takes the permissions of %LOCALAPPDATA%, the user's alone), elsewhere a
// folder of another user neither, and the file is readable by its owner alone. False when the
// file could not be replaced (it is then as it was).
bool ReplaceKeptFile(const std::string& path, std::string_view bytes);

// The state of a plain file, as a text that changes when the file is written or replaced: on
// Windows its size, last-write and creation times, elsewhere its device, inode, size,
// modification and change times. Nothing when path is no plain file (or, on Windows, is a
// reparse point).
std::optional<std::string> FileState(const std::string& path);

}  // namespace inkveil::platform
