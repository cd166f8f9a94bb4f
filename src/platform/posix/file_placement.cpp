#include "platform/file_placement.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace inkveil::platform {

NewNameResult RenameToNewName(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return NewNameResult::Placed;
    }
    if (errno == EEXIST) {
        return NewNameResult::Exists;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        return NewNameResult::Failed;
    }
#endif
    // A second name that fails when one exists, then the first taken away.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return NewNameResult::Placed;
    }
    if (errno == EEXIST) {
        return NewNameResult::Exists;
    }
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP) {
        return NewNameResult::Failed;
    }
    // No links on this file system (FAT, some network shares): the name is claimed first.
    const int claimed = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (claimed < 0) {
        return errno == EEXIST ? NewNameResult::Exists : NewNameResult::Failed;
    }
    ::close(claimed);
    if (::rename(from.c_str(), to.c_str()) != 0) {
        ::unlink(to.c_str());
        return NewNameResult::Failed;
    }
    return NewNameResult::Placed;
}

bool FlushFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool flushed = ::fsync(fd) == 0;
    ::close(fd);
    return flushed;
}

}  // namespace inkveil::platform
