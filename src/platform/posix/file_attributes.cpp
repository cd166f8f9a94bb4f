/*
 * Translates between POSIX status data and the attribute bits that callers use. Reading follows
 * links and hands the status, with the last component of the path, to the shared conversion.
 * Writing turns only the read-only bit back into permissions and refuses a link; directory,
 * archive and hidden bits passed in have no effect there.
 */
#include "platform/file_attributes.h"
#include "platform/posix/status_attributes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

namespace inkveil::platform {

std::uint32_t AttributesFromStatus(const struct stat& info, std::string_view name) {
    std::uint32_t attributes = 0;
    if (S_ISDIR(info.st_mode)) {
        attributes |= kAttrDirectory;
    } else {
        attributes |= kAttrArchive;
    }
    if ((info.st_mode & S_IWUSR) == 0) {
        attributes |= kAttrReadOnly;
    }
    if (!name.empty() && name[0] == '.' && name != "." && name != "..") {
        attributes |= kAttrHidden;
    }
    return attributes;
}

std::uint32_t GetFileAttributes(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return kInvalidAttributes;
    }
    const auto slash = path.find_last_of('/');
    return AttributesFromStatus(info, slash == std::string::npos
                                          ? std::string_view(path)
                                          : std::string_view(path).substr(slash + 1));
}

bool SetFileAttributes(const std::string& path, std::uint32_t attributes) {
    struct stat info {};
    // The entry itself, never what a link in its place leads to.
    if (::lstat(path.c_str(), &info) != 0 || S_ISLNK(info.st_mode)) {
        return false;
    }
    mode_t mode = info.st_mode & 07777;
    if ((attributes & kAttrReadOnly) != 0) {
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    } else {
        // Only the owner's write bit comes back: 0664 made read-only is 0444, and made writable
        // again it is 0644.
        mode |= S_IWUSR;
    }
    // A mode that is already right counts as success without a system call.
    return mode == (info.st_mode & 07777) ||
           ::fchmodat(AT_FDCWD, path.c_str(), mode, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace inkveil::platform
