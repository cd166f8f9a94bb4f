// Path helpers of the batch run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace inkveil::platform {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

bool IsPathSeparator(char c);

// The part of path up to and including its last separator; empty when it has none.
std::string GetFileFolder(const std::string& path);

// The name, without folder, of the first entry the directory search finds for pattern, in
// which every "?" stands for one character; empty when nothing matches or the match is "." or
// "..".
std::string FindFileName(const std::string& pattern);

// The name in a directory search's 520-byte name field (260 UTF-16LE code units): up to the
// first code unit that is zero, or the whole field when there is none; as UTF-8.
std::string BytesToString(std::span<const std::uint8_t> field);

bool FileExists(const std::string& path);

// Whether the file's first bytes are these: false when it is shorter or cannot be opened or
// read. Reads only those bytes and never waits (a pipe or device without data gives false).
bool FileStartsWith(const std::string& path, std::string_view bytes);

// A path's status (links followed) as std::filesystem::status gives it, with its error, and for
// a regular file whether FileStartsWith(path, bytes) holds (false when not asked: bytes empty;
// a pipe or a device is never opened: that would release a writer waiting on a pipe, or do what
// a device's driver does on an open and a close). In one pass over the path: its status, then,
// for a regular file, its first bytes; a file that cannot be opened is taken not to begin with
// the bytes, as FileStartsWith takes it.
struct PathLook {
    std::filesystem::file_status Status;
    std::error_code Error;
    bool StartsWith = false;
};
PathLook LookAtPath(const std::string& path, std::string_view bytes);

// The path with every link and "." or ".." resolved (POSIX), or the full path (Windows); the
// path as given when it cannot be resolved.
std::string RealPath(const std::string& path);

// The description of why path cannot be used because of its length on this system (the whole
// path or one of its names too long); nothing when its length is fine.
std::optional<std::string> PathLengthProblem(const std::string& path);

// The folder of the running executable, without a trailing separator.
std::string ApplicationFolder();

}  // namespace inkveil::platform
