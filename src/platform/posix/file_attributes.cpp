#include "platform/file_attributes.h"

#include <sys/stat.h>

#include <string>

namespace inkveil::platform {

namespace {

bool NameIsHidden(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return !name.empty() && name[0] == '.' && name != "." && name != "..";
}

}  // namespace

std::uint32_t GetFileAttributes(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return kInvalidAttributes;
    }
    std::uint32_t attributes = 0;
    if (S_ISDIR(info.st_mode)) {
        attributes |= kAttrDirectory;
    } else {
        attributes |= kAttrArchive;
    }
    if ((info.st_mode & S_IWUSR) == 0) {
        attributes |= kAttrReadOnly;
    }
    if (NameIsHidden(path)) {
        attributes |= kAttrHidden;
    }
    return attributes;
}

bool SetFileAttributes(const std::string& path, std::uint32_t attributes) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return false;
    }
    mode_t mode = info.st_mode & 07777;
    if ((attributes & kAttrReadOnly) != 0) {
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    } else {
        mode |= S_IWUSR;
    }
    return mode == (info.st_mode & 07777) || ::chmod(path.c_str(), mode) == 0;
}

}  // namespace inkveil::platform
