/*
 * Keeps files in a cache folder of the user and reads them back only when owner, mode and size
 * pass the checks. A write goes to a temporary file in the same folder and is then renamed over
 * the target, so opening the path gives the old bytes or the new ones, not a half-written mix.
 * Failures come back as false or an empty result. FileState gives a text by which a later call can
 * tell that a file has changed.
 */
#include "platform/kept_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace inkveil::platform {
namespace {

// One number for both fields: 2 seconds and 5 nanoseconds give 2'000'000'005.
std::int64_t Nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

bool IsOwnFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

// Empty when there is no parent to work with: a bare name and an entry directly under the root
// both end up here, and the callers treat that as a failure.
std::string ParentOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

// Makes the folder, and its parent when that is missing too (the user's cache folder itself),
// each only inside a folder of this user's: a run under another user id (sudo keeps HOME) leaves
// nothing in the user's folders that the user could not replace.
bool MakeOwnFolder(const std::string& folder) {
    if (IsOwnFolder(folder))
        return true;
    const std::string parent = ParentOf(folder);
    if (parent.empty())
        return false;
    // At most one missing level is made above the folder; when the grandparent is missing too,
    // nothing is created.
    if (!IsOwnFolder(parent)) {
        const std::string grandparent = ParentOf(parent);
        if (grandparent.empty() || !IsOwnFolder(grandparent) || ::mkdir(parent.c_str(), 0700) != 0)
            return false;
    }
    // EEXIST also covers another process making the folder in the meantime. The check after it
    // still has to show that the entry is a folder of this user.
    return (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) && IsOwnFolder(folder);
}

}  // namespace

std::string KeptFilesFolder() {
    // An XDG folder that is not absolute is to be ignored.
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache != nullptr && cache[0] == '/')
        return std::string(cache) + "/inkveil";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/.cache/inkveil";
    // Without a usable variable there is no folder, and the caller gets an empty string.
    return {};
}

std::optional<std::string> ReadKeptFile(const std::string& path, std::size_t maxSize) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<std::string> bytes;
    struct stat info {};
    // Only a plain file of this user that no one else can write.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        (info.st_mode & (S_IWGRP | S_IWOTH)) == 0 &&
        static_cast<std::uint64_t>(info.st_size) <= maxSize) {
        std::string read(static_cast<std::size_t>(info.st_size), '\0');
        std::size_t done = 0;
        while (done < read.size()) {
            const ssize_t got = ::read(fd, read.data() + done, read.size() - done);
            if (got <= 0)
                break;
            done += static_cast<std::size_t>(got);
        }
        // A file that shrank after fstat ends the loop early and gives nothing rather than a short
        // text. An empty file gives an empty string, which is not the same as nullopt.
        if (done == read.size())
            bytes = std::move(read);
    }
    ::close(fd);
    return bytes;
}

bool ReplaceKeptFile(const std::string& path, std::string_view bytes) {
    const std::string folder = ParentOf(path);
    if (folder.empty() || !MakeOwnFolder(folder))
        return false;
    // The temporary file lies beside the target because rename cannot cross file systems. mkostemp
    // fills in the six X in place, so this string holds the real name afterwards.
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);  // mode 0600
    if (fd < 0)
        return false;
    bool written = true;
    for (std::size_t done = 0; written && done < bytes.size();) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        written = put > 0;
        done += written ? static_cast<std::size_t>(put) : 0;
    }
    // close stands first so that the descriptor is released even after a failed write; an error it
    // reports counts as a failed write too.
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

std::optional<std::string> FileState(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    // Device and inode tell a replaced file from the old one, size and times a file changed in
    // place. The ctime also moves when a program sets the mtime back.
    return std::to_string(info.st_dev) + ' ' + std::to_string(info.st_ino) + ' ' +
           std::to_string(info.st_size) + ' ' + std::to_string(Nanoseconds(info.st_mtim)) + ' ' +
           std::to_string(Nanoseconds(info.st_ctim));
}

}  // namespace inkveil::platform
