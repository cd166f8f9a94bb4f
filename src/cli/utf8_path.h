// Paths as the command line takes them: UTF-8 text, made absolute against the working folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/utf8.h"

namespace inkveil::cli {

using platform::PathFromUtf8;
using platform::Utf8FromPath;

// Whether the names of path from start on are all normal: none empty (but after a separator at
// the end), none "." or "..".
inline bool NamesAreNormal(std::string_view path, std::size_t start) {
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const std::string_view name = path.substr(start, end - start);
        if (name.empty() || name == "." || name == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

// Whether the text already is what AbsolutePathText makes of it: absolute, without "." or ".."
// and without doubled separators (one at the end stays). Such paths are most of a large list,
// and taking them apart and together again costs more than the rest of collecting them.
inline bool IsAbsoluteAndNormal(std::string_view path) {
#ifdef _WIN32
    (void)path;
    return false;  // drive letters, UNC names and two kinds of separator: left to the library
#else
    return !path.empty() && path.front() == '/' && NamesAreNormal(path, 1);
#endif
}

// The working folder's text for AbsolutePathText to join relative paths to, read once for a
// long list: when it is absolute and normal (on Windows never: left to the library); empty
// otherwise, and when it cannot be read.
inline std::string NormalWorkingFolder() {
#ifdef _WIN32
    return {};
#else
    std::error_code error;
    const std::string folder = Utf8FromPath(std::filesystem::current_path(error));
    return !error && IsAbsoluteAndNormal(folder) ? folder : std::string();
#endif
}

// The path made absolute against the working folder, with "." and ".." taken out; as given when
// the working folder cannot be read. A relative path of normal names is joined to
// workingFolder, when given (NormalWorkingFolder), as the library would join it to the folder.
inline std::string AbsolutePathText(const std::string& path,
                                    const std::string& workingFolder = {}) {
    if (IsAbsoluteAndNormal(path)) {
        return path;
    }
    if (!workingFolder.empty() && !path.empty() && path.front() != '/' && NamesAreNormal(path, 0)) {
        return workingFolder.back() == '/' ? workingFolder + path : workingFolder + '/' + path;
    }
    std::error_code error;
    const auto absolute = std::filesystem::absolute(PathFromUtf8(path), error);
    return error ? path : Utf8FromPath(absolute.lexically_normal());
}

}  // namespace inkveil::cli
