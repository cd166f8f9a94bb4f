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

// Whether the text already is what AbsolutePathText makes of it: absolute, without "." or ".."
// and without doubled separators (one at the end stays). Such paths are most of a large list,
// and taking them apart and together again costs more than the rest of collecting them.
inline bool IsAbsoluteAndNormal(std::string_view path) {
#ifdef _WIN32
    (void)path;
    return false;  // drive letters, UNC names and two kinds of separator: left to the library
#else
    if (path.empty() || path.front() != '/') {
        return false;
    }
    for (std::size_t start = 1; start < path.size();) {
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
#endif
}

// The path made absolute against the working folder, with "." and ".." taken out; as given when
// the working folder cannot be read.
inline std::string AbsolutePathText(const std::string& path) {
    if (IsAbsoluteAndNormal(path)) {
        return path;
    }
    std::error_code error;
    const auto absolute = std::filesystem::absolute(PathFromUtf8(path), error);
    return error ? path : Utf8FromPath(absolute.lexically_normal());
}

}  // namespace inkveil::cli
