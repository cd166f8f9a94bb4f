#include "platform/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_attributes.h"
#include "platform/posix/status_attributes.h"

namespace inkveil::platform {
namespace {

// The attributes of a listed entry. Relative to the folder: an entry whose full path is beyond
// the system's limit still has its attributes, and fails later with a message instead of
// dropping out here. A file or a folder the listing names as such is taken as that, without a
// status of its own (one per entry is most of a long listing's time), once a status in the
// folder has shown that its entries can be reached; a link, and an entry of a kind the listing
// does not give, has its status looked up (through the link).
std::uint32_t EntryAttributes(DIR* dir, const dirent& entry, std::optional<bool>& searchable) {
    const std::string_view name = entry.d_name;
    const bool named = entry.d_type == DT_REG || entry.d_type == DT_DIR;
    if (!named || !searchable.has_value() || !*searchable) {
        struct stat info {};
        const bool found = ::fstatat(::dirfd(dir), entry.d_name, &info, 0) == 0;
        if (named && !searchable.has_value()) {
            searchable = found;
        }
        return found ? AttributesFromStatus(info, name) : kInvalidAttributes;
    }
    std::uint32_t attributes = entry.d_type == DT_DIR ? kAttrDirectory : kAttrArchive;
    if (name.front() == '.') {
        attributes |= kAttrHidden;
    }
    return attributes;
}

}  // namespace

bool ListFolder(const std::string& folder, const std::function<bool(const FolderEntry&)>& visit) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) {
        return false;
    }
    bool complete = true;
    std::optional<bool> searchable;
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
        const FolderEntry found{std::string(name), EntryAttributes(dir, *entry, searchable)};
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
