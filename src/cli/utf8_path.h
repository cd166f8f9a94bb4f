// Paths as the command line takes them: UTF-8 text, made absolute against the working folder.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/utf8.h"

namespace inkveil::cli {

using platform::PathFromUtf8;
using platform::Utf8FromPath;

// The path made absolute against the working folder, with "." and ".." taken out; as given when
// the working folder cannot be read.
inline std::string AbsolutePathText(const std::string& path) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(PathFromUtf8(path), error);
    return error ? path : Utf8FromPath(absolute.lexically_normal());
}

}  // namespace inkveil::cli
