// UTF-8 text to and from file-system paths, whatever the system's narrow encoding is.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace inkveil::cli {

inline std::filesystem::path PathFromUtf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string Utf8FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The path made absolute against the working folder, with "." and ".." taken out; as given when
// the working folder cannot be read.
inline std::string AbsolutePathText(const std::string& path) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(PathFromUtf8(path), error);
    return error ? path : Utf8FromPath(absolute.lexically_normal());
}

}  // namespace inkveil::cli
