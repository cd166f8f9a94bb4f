#include "platform/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace inkveil::platform {

namespace {

// Length of the UTF-8 sequence that starts with byte c (1 for a stray byte).
std::size_t SequenceLength(unsigned char c) {
    if (c >= 0xF0 && c < 0xF8)
        return 4;
    if (c >= 0xE0)
        return c < 0xF0 ? 3 : 1;
    if (c >= 0xC0)
        return 2;
    return 1;
}

// "?" matches exactly one character; everything else matches itself.
bool MatchesPattern(std::string_view pattern, std::string_view name) {
    std::size_t p = 0;
    std::size_t n = 0;
    while (p < pattern.size() && n < name.size()) {
        if (pattern[p] == '?') {
            n += SequenceLength(static_cast<unsigned char>(name[n]));
            ++p;
        } else if (pattern[p] == name[n]) {
            ++p;
            ++n;
        } else {
            return false;
        }
    }
    return p == pattern.size() && n == name.size();
}

}  // namespace

std::string FindFileName(const std::string& pattern) {
    const std::string folder = GetFileFolder(pattern);
    const std::string namePattern = pattern.substr(folder.size());
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) {
        return {};
    }
    std::string found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (MatchesPattern(namePattern, name)) {
            if (name != "." && name != "..") {
                found = name;
            }
            break;
        }
    }
    ::closedir(dir);
    return found;
}

bool FileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

std::string ApplicationFolder() {
    std::string buffer(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0) {
        return ".";
    }
    buffer.resize(static_cast<std::size_t>(length));
    const auto slash = buffer.find_last_of('/');
    return slash == 0 ? "/" : buffer.substr(0, slash);
}

}  // namespace inkveil::platform
