#include "platform/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "platform/file_attributes.h"
#include "platform/posix/status_attributes.h"

namespace inkveil::platform {

bool ListFolder(const std::string& folder, const std::function<bool(const FolderEntry&)>& visit) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) {
        return false;
    }
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + '/';
    bool complete = true;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            complete = errno == 0;
            break;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        // Relative to the folder: an entry whose full path is beyond the system's limit still
        // has its attributes, and fails later with a message instead of dropping out here.
        struct stat info {};
        const std::uint32_t attributes = ::fstatat(::dirfd(dir), entry->d_name, &info, 0) == 0
                                             ? AttributesFromStatus(info, name)
                                             : kInvalidAttributes;
        const FolderEntry found{std::string(name), attributes};
        if (!visit(found)) {
            break;
        }
    }
    ::closedir(dir);
    return complete;
}

std::optional<std::string> FolderIdentity(const std::string& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return std::nullopt;
    }
    return std::to_string(info.st_dev) + ':' + std::to_string(info.st_ino);
}

}  // namespace inkveil::platform
