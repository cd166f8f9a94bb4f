/*
 * Answers questions about paths: which entry fits a pattern, whether something exists and how its
 * content begins, where a path leads, whether it is too long, and where the running program lies.
 * No state is kept between calls. FileStartsWith and LookAtPath share one helper that opens and
 * one that reads; LookAtPath also checks the file type on both sides of the open.
 */
#include "platform/paths.h"
#include "platform/utf8.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include <string>
#include <string_view>

namespace inkveil::platform {

namespace {

// Length of the UTF-8 sequence that starts with byte c (1 for a stray byte).
std::size_t SequenceLength(unsigned char c) {
    if (c >= 0xF0 && c < 0xF8)
        return 4;
    // 0xE4 leads a three-byte character and gives 3; 0xF8 and above failed the first test and give
    // 1 here.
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
    // Both sides must be used up. A name that breaks off inside a character moves n past its end
    // and fails here: "?" against the single byte 0xE4 leaves n at 3 with a size of 1.
    return p == pattern.size() && n == name.size();
}

}  // namespace

// Gives the first match in directory order, as a bare name without its folder. The split relies on
// GetFileFolder returning a leading part of the pattern.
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

namespace {

// Opened for a look at its first bytes: never waiting (a pipe without a writer, a file under
// another program's lease) and never becoming the terminal of the process.
int OpenForLook(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

// A read may deliver less than asked for, so it is repeated until the head is full. With no bytes
// to compare, nothing is read and the answer is true.
bool StartsWith(int fd, std::string_view bytes) {
    std::string head(bytes.size(), '\0');
    std::size_t got = 0;
    while (got < head.size()) {
        const ssize_t n = ::read(fd, head.data() + got, head.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // The end of the file stops the loop, and so does EAGAIN from a pipe that has no data yet;
        // got then stays short and the answer is false.
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    return got == bytes.size() && head == bytes;
}

}  // namespace

bool FileStartsWith(const std::string& path, std::string_view bytes) {
    const int fd = OpenForLook(path);
    if (fd < 0) {
        return false;
    }
    const bool starts = StartsWith(fd, bytes);
    ::close(fd);
    return starts;
}

PathLook LookAtPath(const std::string& path, std::string_view bytes) {
    PathLook look;
    // Only a regular file is opened: opening a pipe would release a writer waiting for a reader,
    // and opening a device may do whatever its driver does on an open and a close.
    struct stat named {};
    if (bytes.empty() || ::stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) {
        // This path also serves callers that pass no bytes. It fills Error when the status cannot
        // be read, and the content is not looked at.
        look.Status = std::filesystem::status(PathFromUtf8(path), look.Error);
        return look;
    }
    // The status is built from the stat just made, which saves a second lookup of the same path.
    look.Status =
        std::filesystem::file_status(std::filesystem::file_type::regular,
                                     static_cast<std::filesystem::perms>(named.st_mode & 07777));
    const int fd = OpenForLook(path);
    struct stat opened {};
    // The path may name something else by the time it is opened, so the type is asked again of the
    // descriptor before anything is read.
    if (fd >= 0 && ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) {
        look.StartsWith = StartsWith(fd, bytes);
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return look;
}

// A path that cannot be resolved comes back unchanged, so the result does not prove that the file
// exists.
std::string RealPath(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return path;
    }
    std::string real = resolved;
    // realpath allocates the buffer itself when given a null pointer, and it has to be freed here.
    std::free(resolved);
    return real;
}

std::optional<std::string> PathLengthProblem(const std::string& path) {
    // PATH_MAX counts the terminating null and NAME_MAX does not, hence >= here and > below. With
    // the Linux values, 4095 bytes pass for a path and 255 for a name.
    if (path.size() >= PATH_MAX) {
        return "路径过长（" + std::to_string(path.size()) + " 字节，系统上限为 " +
               std::to_string(PATH_MAX - 1) + " 字节），无法处理。";
    }
    std::size_t start = 0;
    // The start may equal the size after a trailing slash; the last name is then empty and passes.
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        if (end - start > NAME_MAX) {
            return "路径中的名称过长（" + std::to_string(end - start) + " 字节，系统上限为 " +
                   std::to_string(NAME_MAX) + " 字节），无法处理：" +
                   path.substr(start, end - start);
        }
        start = end + 1;
    }
    return std::nullopt;
}

std::string ApplicationFolder() {
    std::string buffer(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0) {
        return ".";
    }
    // readlink writes no terminating null, so the returned length alone marks the end of the path.
    buffer.resize(static_cast<std::size_t>(length));
    const auto slash = buffer.find_last_of('/');
    // For a program directly under the root the slash itself is the folder; cutting before it
    // would leave an empty string.
    return slash == 0 ? "/" : buffer.substr(0, slash);
}

}  // namespace inkveil::platform
